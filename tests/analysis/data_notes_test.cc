// The summary of a check and the notes on the data, on databases written
// with the Jet 4 writer: each awkward but realistic kind of data gives its
// note, naming the tenancy, and a tidy database gives none.
#include "analysis/data_notes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/check_summary.h"
#include "analysis/variance_check.h"
#include "tests/support/property_database.h"
#include "tests/support/started_database_test.h"

namespace arrevance {
namespace {

using test_support::Day;
using test_support::kNull;
using test_support::PropertyDatabase;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Parses a literal with a point as the decimal separator, so the expected amounts of the summary
// tests below can be written as plain text.
Money M(const char* text) { return Money::FromText(text, '.'); }

// Fixture for the tests that need a database. Notes() takes a PropertyDatabase through the whole
// path: start the reader on it, run the variance check, then look for notes. Tests that need a
// step in between, or another call at the end, use Start() and the check directly.
class DataNotesTest : public test_support::StartedDatabaseTest {
 protected:
  // Checks db and gives the notes' texts.
  std::vector<std::string> Notes(const PropertyDatabase& db) {
    // Has to come first: database() and context_ are used by the check and by the search for
    // notes, and both must see db.
    Start(db);
    // The check runs before the notes because FindDataNotes takes its list of checked tenancies. A
    // check that did not complete fails the test here, before a wrong list of notes can confuse
    // the result.
    result_ = RunVarianceCheck(database(), context_);
    EXPECT_TRUE(result_.completed());
    const DataNotes notes = FindDataNotes(database(), context_, result_.checks, '.');
    EXPECT_TRUE(notes.complete);
    std::vector<std::string> texts;
    for (const DataNote& note : notes.notes) {
      // A note about a tenancy begins with its reference.
      if (!note.reference.empty()) {
        // rfind with start position 0 can match at the very beginning only, so a result of 0 means
        // "starts with". General notes have an empty reference and skip this test.
        EXPECT_EQ(note.text.rfind(note.reference + ": ", 0), 0u) << note.text;
      }
      texts.push_back(note.text);
    }
    return texts;
  }

  VarianceCheckResult result_;
};

// The setting most tests start from: RENT is the rent group, SVC is flagged as an extra-charge
// group, and DEP is a group that is neither. It holds no tenancies, so each note a test sees comes
// from the rows the test adds.
PropertyDatabase Lettings() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false).Group("SVC", true).Group("DEP", false);
  return db;
}

// Two rows here come close to a note. The 500 under DEP counts towards neither rent nor extra
// charges, but DEP is a known group. T2 has a receipt and no rent periods, which would be noted
// for an open tenancy, but it is closed.
TEST_F(DataNotesTest, TidyDatabaseHasNothingToNote) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "100", "10", "100", "10");
  db.Receipt("T1", "RENT", "100").Receipt("T1", "SVC", "10").Receipt("T1", "DEP", "500");
  db.Tenancy("T2", /*closed=*/true).Receipt("T2", "RENT", "50");
  EXPECT_THAT(Notes(db), IsEmpty());
  EXPECT_THAT(messages(), IsEmpty());
}

// One kind of awkward data. The notes are the complete list in order, since the test compares
// whole vectors: an extra note, a lost one or a changed order fails the case.
struct NoteCase {
  const char* name;
  std::function<void(PropertyDatabase&)> data;
  std::vector<std::string> notes;
};

// Adds the parameter through WithParamInterface, because DataNotesTest already brings the test
// base class; TestWithParam would bring in a second one.
class EachNoteTest : public DataNotesTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(EachNoteTest, GivesItsNote) {
  PropertyDatabase db = Lettings();
  // T1 agrees exactly, 100 recorded and 100 received, so it adds no note of its own and shows that
  // a neighbour's bad data does not spill over to it.
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0").Receipt("T1", "RENT", "100");
  // The case's rows go on top of T1, and DuplicatedOpenReference depends on that: its open 't1'
  // pairs with this T1 to give "2 times", while the closed T1 it also adds is not counted.
  GetParam().data(db);
  EXPECT_EQ(Notes(db), GetParam().notes);
}

// Each kind of awkward data, on top of one tidy tenancy T1.
const NoteCase kNoteCases[] = {
    {"RentGroupSpelledWithTrailingBlank",
     [](PropertyDatabase& db) {
       // The two spellings differ in case as well as in the blank, and each gets its own note with
       // its own total. The notes list 'RENT ' first although its receipt is written second, so
       // they do not follow the order of writing here.
       db.Tenancy("T2").Period("T2", Day(0), "100", "0", "100", "0");
       db.Receipt("T2", "rent ", "60").Receipt("T2", "RENT ", "40");
     },
     // Each spelling as the rows hold it.
     {"T2: 1 receipt (total 40) has revenue group 'RENT ', which matches the rent group 'RENT' only if "
      "trailing blanks are ignored: it counts nowhere.",
      "T2: 1 receipt (total 60) has revenue group 'rent ', which matches the rent group 'RENT' only if "
      "trailing blanks are ignored: it counts nowhere."}},
    {"ExtraChargeGroupSpelledWithTrailingBlank",
     [](PropertyDatabase& db) {
       // The rent is paid under the exact code, so the extra-charge receipt is the single thing to
       // note. Its code ends in two blanks, and the note must quote both.
       db.Tenancy("T2").Period("T2", Day(0), "100", "10", "100", "10").Receipt("T2", "RENT", "100");
       db.Receipt("T2", "SVC  ", "10");
     },
     {"T2: 1 receipt (total 10) has revenue group 'SVC  ', which matches the extra-charge group 'SVC' only if "
      "trailing blanks are ignored: it counts nowhere."}},
    {"ReceiptsWithoutRentPeriods",
     [](PropertyDatabase& db) { db.Tenancy("T2").Receipt("T2", "RENT", "70").Receipt("T2", "SVC", "5"); },
     {"T2: 2 receipts but no rent periods: its receipts count towards no period, and its calculated owing is 0."}},
    {"RentPeriodsUnderACodeWithTrailingBlank",
     [](PropertyDatabase& db) {
       // Here the blank is on the rent period's code, not the receipt's. The receipt matches T2,
       // but no period does, so the usual note on missing periods gains the hint in brackets about
       // 'T2 '.
       db.Tenancy("T2").Receipt("T2", "RENT", "70").Period("T2 ", Day(0), "70", "0", "70", "0");
     },
     {"T2: 1 receipt but no rent periods: its receipts count towards no period, and its calculated owing is 0 "
      "(rent periods with tenant code 'T2 ' would match only if trailing blanks were ignored)."}},
    {"ReceiptsOfNoTenancy",
     [](PropertyDatabase& db) {
       // Receipts under one unknown code share a note: 30 and 20 give "2 receipts (total 50)". The
       // receipt with a Null code has a note without a total, and it comes first although it is
       // written last.
       db.Receipt("X9", "RENT", "30").Receipt("X9", "RENT", "20").Receipt(kNull, "RENT", "5");
     },
     {"1 receipt has no tenant code (Null): counted towards no tenancy.",
      "2 receipts (total 50) have tenant code 'X9', which belongs to no tenancy: they count nowhere."}},
    {"ReceiptsUnderATenantCodeWithTrailingBlank",
     [](PropertyDatabase& db) {
       // The code differs from T2 in case and by a trailing blank. The note is filed under the
       // tenancy's own spelling, T2, and quotes the receipt's spelling, 't2 '.
       db.Tenancy("T2").Period("T2", Day(0), "100", "0", "0", "0").Receipt("t2 ", "RENT", "100");
     },
     {"T2: 1 receipt (total 100) has tenant code 't2 ', which matches this tenancy only if trailing blanks are "
      "ignored: it counts nowhere."}},
    {"DuplicatedOpenReference",
     [](PropertyDatabase& db) { db.Tenancy("t1").Tenancy("T1", /*closed=*/true); },
     {"T1: the reference appears 2 times among the open tenancies (as T1, t1): each is checked, and listed, "
      "with all of the reference's rows."}},
    {"NegativeRentDue",
     [](PropertyDatabase& db) {
       // The calculation charges the credit by its size. Charging 25.5 where crediting would give
       // -25.5 makes a difference of 25.5 + 25.5 = 51, twice the credit, which is the figure in
       // the note.
       db.Tenancy("T2").Period("T2", Day(0), "100", "0", "100", "0").Period("T2", Day(31), "-25.5", "0", "0", "0");
       db.Receipt("T2", "RENT", "100");
     },
     {"T2: the rent period from 2024-02-01 has a rent due of -25.5 (a credit); the calculation charges it as "
      "25.5, which makes the calculated owing 51 more than crediting it would."}},
    {"NullFigures",
     [](PropertyDatabase& db) {
       // PeriodRow takes rent due, extra charges, paid and extra charges paid after the two dates.
       // This row lacks a charge and a payment, so its note tells both effects: the rent due is
       // calculated as 0, and the recorded owing drops the whole row.
       db.Tenancy("T2").Period("T2", test_support::PeriodRow{Day(0), Day(30), kNull, test_support::Cur("0"), kNull,
                                                             test_support::Cur("0")});
       // Just a paid figure is Null here. The note therefore has no clause about the calculation
       // and tells of the recorded owing alone.
       db.Period("T2", test_support::PeriodRow{Day(31), Day(61), test_support::Cur("5"), test_support::Cur("0"),
                                               test_support::Cur("0"), kNull});
       // Two different gaps: an amount missing under a good group, and a group missing on a good
       // amount. The note on the group comes first, whatever the order of the rows.
       db.Receipt("T2", "RENT", kNull).Receipt("T2", kNull, "3");
     },
     {"T2: 1 receipt (total 3) has no revenue group (Null): it counts nowhere.",
      "T2: 1 receipt has no amount (Null), counted as 0.",
      "T2: the rent period from 2024-01-01 has no rent due and paid (Null); the calculation counts its rent due "
      "as 0; the recorded owing leaves the whole row out.",
      "T2: the rent period from 2024-02-01 has no extra charges paid (Null); the recorded owing leaves the whole "
      "row out."}},
    {"NullOpenReference",
     [](PropertyDatabase& db) { db.Tenancy(kNull); },
     {"1 open tenancy has no reference (Null): not checked."}},
};

// The lambda makes each case's name part of the test's name, so the names must be unique and hold
// no blanks or punctuation. The same goes for the rent group cases below.
INSTANTIATE_TEST_SUITE_P(Data, EachNoteTest, ::testing::ValuesIn(kNoteCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// One state of the options row and the single note it must give. Here data sets the rent group, or
// leaves the row out.
struct RentGroupCase {
  const char* name;
  std::function<void(PropertyDatabase&)> data;
  std::string note;
};

class RentGroupNoteTest : public DataNotesTest, public ::testing::WithParamInterface<RentGroupCase> {};

TEST_P(RentGroupNoteTest, SaysWhatIsWrongWithTheRentGroup) {
  // Built without Lettings(), which would already write a rent group: each case decides that for
  // itself, and one needs there to be none.
  PropertyDatabase db;
  db.Group("RENT", false).Group("SVC", true);
  GetParam().data(db);
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0").Receipt("T1", "RENT", "100");
  const std::vector<std::string> notes = Notes(db);
  ASSERT_FALSE(notes.empty());
  // Compares the first note alone, because T1's RENT receipt sits under a group that is not the
  // rent group in these cases and other notes may follow. The assertion before it keeps front()
  // off an empty vector.
  EXPECT_EQ(notes.front(), GetParam().note);
}

const RentGroupCase kRentGroupCases[] = {
    {"NoOptionsRow", [](PropertyDatabase&) {},
     "No rent group: options has no row, so only receipts whose revenue group is empty count as rent."},
    {"NullRentGroup", [](PropertyDatabase& db) { db.RentGroup(kNull); },
     "No rent group: the rent_group of options is Null, so only receipts whose revenue group is empty count as "
     "rent."},
    {"EmptyRentGroup", [](PropertyDatabase& db) { db.RentGroup(""); },
     "No rent group: the rent_group of options is empty, so only receipts whose revenue group is empty count as "
     "rent."},
    {"UnusedRentGroup", [](PropertyDatabase& db) { db.RentGroup("RNT"); },
     "The rent group 'RNT' is named by no glcodes row and used by no receipt: no receipt counts as rent."},
};

INSTANTIATE_TEST_SUITE_P(Data, RentGroupNoteTest, ::testing::ValuesIn(kRentGroupCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The counterpart of UnusedRentGroup. No glcodes row names LET, but a receipt under 'let' uses it,
// and the difference in case does not matter, so the rent group is in use and nothing is noted.
TEST_F(DataNotesTest, RentGroupUsedByReceiptsOnlyOrNamedInAnyCaseIsNoNote) {
  PropertyDatabase db;
  db.RentGroup("LET").Group("rent", false).Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0");
  db.Receipt("T1", "let", "100");
  EXPECT_THAT(Notes(db), IsEmpty());
}

TEST_F(DataNotesTest, GeneralNotesComeFirstThenEachTenancysInTheOrderOfTheRows) {
  PropertyDatabase db = Lettings();
  // B is written before A and the unknown code last, so the expected order (ZZ, B, A) can come
  // neither from sorting by reference nor from the order of writing across kinds. The tenancy
  // notes are matched by their beginnings, as their full texts are covered by the cases above.
  db.Tenancy("B").Period("B", Day(0), "-10", "0", "0", "0");
  db.Tenancy("A").Receipt("A", "RENT", "1");
  db.Receipt("ZZ", "RENT", "2");
  EXPECT_THAT(Notes(db),
              ElementsAre("1 receipt (total 2) has tenant code 'ZZ', which belongs to no tenancy: it counts nowhere.",
                          ::testing::StartsWith("B: the rent period from 2024-01-01 has a rent due of -10"),
                          ::testing::StartsWith("A: 1 receipt but no rent periods")));
}

// Every kind of note at once, on two tenancies and none: the general notes
// first, then each tenancy's in one fixed order (the reference repeated,
// receipts under a near code, receipts by revenue group (Null first),
// Null amounts, credits, Null figures), each kind in the order of its rows.
TEST_F(DataNotesTest, EveryKindOfNoteAtOnceKeepsItsOrder) {
  PropertyDatabase db = Lettings();
  // T2 and t2 are one reference to the engine. Their rows are noted once, at the place of the
  // first spelling, not once for each of the two tenancies.
  db.Tenancy("T2").Tenancy("T1").Tenancy("t2").Tenancy("T3");
  db.Period("T1",
            test_support::PeriodRow{Day(0), Day(30), kNull, test_support::Cur("0"), test_support::Cur("0"), kNull});
  db.Period("T1", Day(31), "-7", "0", "0", "0").Period("T2", Day(31), "-3", "0", "0", "0");
  // The earliest period of T2 is written between its two credits. Its note still comes after both,
  // because credits are listed before Null figures whatever the dates.
  db.Period("T2", test_support::PeriodRow{Day(0), Day(30), test_support::Cur("1"), kNull, test_support::Cur("0"),
                                          test_support::Cur("0")});
  // Day(n) counts from 2024-01-01, so Day(62) is 2024-03-03 in a leap year: 31 days of January, 29
  // of February and 2 more.
  db.Period("T2", Day(62), "-4", "0", "0", "0");
  // Q1 is written before A0, yet A0 is noted first, and the Null code comes before both. The
  // unknown codes are thus not listed in the order of writing.
  db.Receipt("Q1", "RENT", "1").Receipt("T1 ", "RENT", "2").Receipt("T1", kNull, "3").Receipt(kNull, "SVC", "4");
  // T1's receipt of 5 under 'SVC ' is joined by the 8 on the next line, giving one note with a
  // total of 13, although other receipts lie between them.
  db.Receipt("T1", "SVC ", "5").Receipt("T1", "RENT", kNull).Receipt("T2", "RENT ", "6").Receipt("A0", "RENT", "7");
  // T2's receipt lacks both its group and its amount, so it appears in two notes: once as a
  // receipt without a group, with total 0, and once as a receipt without an amount.
  db.Receipt("T1", "SVC ", "8").Receipt("T2", kNull, kNull).Receipt("T3", "RENT", "9").Receipt("t1 ", "DEP", "10");
  EXPECT_THAT(
      Notes(db),
      ElementsAre(
          "1 receipt has no tenant code (Null): counted towards no tenancy.",
          "1 receipt (total 7) has tenant code 'A0', which belongs to no tenancy: it counts nowhere.",
          "1 receipt (total 1) has tenant code 'Q1', which belongs to no tenancy: it counts nowhere.",
          "T2: the reference appears 2 times among the open tenancies (as T2, t2): each is checked, and listed, "
          "with all of the reference's rows.",
          "T2: 1 receipt (total 0) has no revenue group (Null): it counts nowhere.",
          "T2: 1 receipt (total 6) has revenue group 'RENT ', which matches the rent group 'RENT' only if trailing "
          "blanks are ignored: it counts nowhere.",
          "T2: 1 receipt has no amount (Null), counted as 0.",
          "T2: the rent period from 2024-02-01 has a rent due of -3 (a credit); the calculation charges it as 3, "
          "which makes the calculated owing 6 more than crediting it would.",
          "T2: the rent period from 2024-03-03 has a rent due of -4 (a credit); the calculation charges it as 4, "
          "which makes the calculated owing 8 more than crediting it would.",
          "T2: the rent period from 2024-01-01 has no extra charges (Null); the calculation counts its extra "
          "charges as 0; the recorded owing leaves the whole row out.",
          "T1: 1 receipt (total 2) has tenant code 'T1 ', which matches this tenancy only if trailing blanks are "
          "ignored: it counts nowhere.",
          "T1: 1 receipt (total 10) has tenant code 't1 ', which matches this tenancy only if trailing blanks are "
          "ignored: it counts nowhere.",
          "T1: 1 receipt (total 3) has no revenue group (Null): it counts nowhere.",
          "T1: 2 receipts (total 13) have revenue group 'SVC ', which matches the extra-charge group 'SVC' only if "
          "trailing blanks are ignored: they count nowhere.",
          "T1: 1 receipt has no amount (Null), counted as 0.",
          "T1: the rent period from 2024-02-01 has a rent due of -7 (a credit); the calculation charges it as 7, "
          "which makes the calculated owing 14 more than crediting it would.",
          "T1: the rent period from 2024-01-01 has no rent due and extra charges paid (Null); the calculation "
          "counts its rent due as 0; the recorded owing leaves the whole row out.",
          "T3: 1 receipt but no rent periods: its receipts count towards no period, and its calculated owing is "
          "0."));
}

TEST_F(DataNotesTest, ClosedTenanciesRowsAreNotNoted) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0").Receipt("T1", "RENT", "100");
  // A credit, Null figures and a near-miss revenue group would each be noted on an open tenancy.
  // C1 is closed, so all three stay silent.
  db.Tenancy("C1", /*closed=*/true)
      .Period("C1", Day(0), "-100", "0", "0", "0")
      .Period("C1", test_support::PeriodRow{Day(31), Day(61), kNull, test_support::Cur("0"), kNull, kNull})
      .Receipt("C1", "RENT ", "5");
  EXPECT_THAT(Notes(db), IsEmpty());
}

TEST_F(DataNotesTest, TenancyNotesAreThoseOfThatTenancyAndTheGeneralOnesAreLeftOut) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "-10", "0", "0", "0").Receipt("T1", "RENT ", "4");
  db.Tenancy("T2").Period("T2", Day(0), "-20", "0", "0", "0");
  db.Receipt("ZZ", "RENT", "2");
  Start(db);
  ASSERT_TRUE(RunVarianceCheck(database(), context_).completed());
  // Asks for T1 alone. T2's credit and the receipt under ZZ would both appear in the notes of the
  // whole database, so a result of exactly two shows that they were left out.
  const DataNotes notes = FindTenancyNotes(database(), context_, "T1", 1, ',');
  ASSERT_EQ(notes.notes.size(), 2u);
  EXPECT_EQ(notes.notes[0].reference, "T1");
  EXPECT_EQ(notes.notes[0].text,
            "T1: 1 receipt (total 4) has revenue group 'RENT ', which matches the rent group 'RENT' only if trailing "
            "blanks are ignored: it counts nowhere.");
  EXPECT_EQ(notes.notes[1].text.rfind("T1: the rent period from 2024-01-01 has a rent due of -10", 0), 0u);
}

TEST_F(DataNotesTest, UnreadableTableLeavesTheNotesIncomplete) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0");
  Start(db);
  const VarianceCheckResult result = RunVarianceCheck(database(), context_);
  ASSERT_TRUE(result.completed());
  // Set after the check has completed, so that the failure hits the reading for the notes and not
  // the check. The hook fails the one kind of step whose label it matches; returning nullopt lets
  // the others go ahead.
  database().SetFaultHookForTesting([](std::string_view label) -> std::optional<DataError> {
    if (label == "Data Create Set") return DataError{3078, "DAO.Database", "cannot find the table"};
    return std::nullopt;
  });
  const DataNotes notes = FindDataNotes(database(), context_, result.checks, '.');
  // A failed read gives notes marked as incomplete plus a logged message, not an exception, so a
  // caller must look at complete before taking an empty list to mean tidy data.
  EXPECT_FALSE(notes.complete);
  EXPECT_FALSE(messages().empty());
}

// The summary totals every open tenancy checked, those that agree too.
TEST(CheckSummaryTest, CountsAndTotalsEveryCheck) {
  // T2 agrees but still counts in the totals: 120 + 100 - 0.0001 = 219.9999 recorded and 95.5 +
  // 100 + 0 = 195.5 calculated. T3 differs by 0.0001 alone, which is enough to count as differing.
  const std::vector<TenancyCheck> checks = {
      {"T1", M("120"), M("95.5"), 1}, {"T2", M("100"), M("100"), 1}, {"T3", M("-0.0001"), M("0"), 0}};
  const CheckSummary summary = SummariseChecks(checks);
  EXPECT_EQ(summary.checked, 3u);
  EXPECT_EQ(summary.differ, 2u);
  EXPECT_EQ(SummaryLine(summary, '.'),
            "Checked 3 open tenancies: 2 differ. Recorded owing 219.9999, calculated owing 195.5.");
  // The separator is chosen when the line is written, so one summary serves both forms.
  EXPECT_EQ(SummaryLine(summary, ','),
            "Checked 3 open tenancies: 2 differ. Recorded owing 219,9999, calculated owing 195,5.");
  EXPECT_EQ(SummaryLine(SummariseChecks({}), '.'),
            "Checked 0 open tenancies: 0 differ. Recorded owing 0, calculated owing 0.");
}

TEST(CheckSummaryTest, TotalBeyondTheRangeIsSaidNotThrown) {
  // The recorded amounts add up to one more than Money can hold. That total alone is replaced by
  // words; the calculated total, 1 + 1 = 2, and the count of differing tenancies are still given.
  const std::vector<TenancyCheck> checks = {{"T1", Money::Max(), M("1"), 0}, {"T2", M("1"), M("1"), 0}};
  EXPECT_EQ(SummaryLine(SummariseChecks(checks), '.'),
            "Checked 2 open tenancies: 1 differ. Recorded owing beyond the range of amounts, calculated owing 2.");
}

TEST(CheckSummaryTest, NoSummaryForARunNotCompleted) {
  VarianceCheckResult result;
  // The outcome decides, not the list of checks: a run that could not read a table has no summary
  // at all, which keeps it apart from a completed run over 0 tenancies. The same result is then
  // turned into a completed one to show the other side.
  result.outcome = ReadOutcome::Unread(CheckTable::kTenancy);
  EXPECT_FALSE(SummariseCheck(result).has_value());
  result.outcome = ReadOutcome::Read();
  result.checks = {{"T1", M("1"), M("2"), 0}};
  ASSERT_TRUE(SummariseCheck(result).has_value());
  EXPECT_EQ(SummariseCheck(result)->differ, 1u);
}

}  // namespace
}  // namespace arrevance
