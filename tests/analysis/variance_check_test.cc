// The variance check end to end: databases written with the Jet 4 writer,
// started as the shared database and checked, each showing one behaviour.
#include "analysis/variance_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/schedule.h"
#include "base/program_error.h"
#include "tests/analysis/unread_table.h"
#include "tests/support/property_database.h"
#include "tests/support/retype_column.h"
#include "tests/support/scoped_locale.h"
#include "tests/support/started_database_test.h"

namespace arrevance {
namespace {

using test_support::Cur;
using test_support::Day;
using test_support::kNull;
using test_support::PeriodRow;
using test_support::PropertyDatabase;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class VarianceCheckTest : public test_support::StartedDatabaseTest {
 protected:
  // Writes db, starts it and runs the check on context_.
  VarianceCheckResult Check(const PropertyDatabase& db, ProgressObserver* observer = nullptr) {
    Start(db);
    return RunVarianceCheck(database(), context_, observer);
  }
};

// A rent group and one extra-charge group, the usual setting.
PropertyDatabase Lettings() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false).Group("SVC", true).Group("DEP", false);
  return db;
}

TEST_F(VarianceCheckTest, AgreeingTenanciesGiveTheNoVariancesSentence) {
  PropertyDatabase db = Lettings();
  // Paid in full.
  db.Tenancy("T1").Period("T1", Day(0), "100", "10", "100", "10");
  db.Receipt("T1", "RENT", "100").Receipt("T1", "SVC", "10");
  // Part paid: the rows record 150 of 200 paid, as the receipts say.
  db.Tenancy("T2").Period("T2", Day(0), "100", "0", "100", "0").Period("T2", Day(31), "100", "0", "50", "0");
  db.Receipt("T2", "RENT", "120").Receipt("T2", "RENT", "30").Receipt("T2", "DEP", "500");
  // A closed tenancy is not checked, however wrong its rows.
  db.Tenancy("T3", /*closed=*/true).Period("T3", Day(0), "100", "0", "0", "0");
  db.Receipt("T3", "RENT", "100");

  const VarianceCheckResult result = Check(db);

  EXPECT_EQ(result.report, "No variances found in your database");
  EXPECT_TRUE(result.completed());
  EXPECT_EQ(result.variance_count, 0u);
  ASSERT_THAT(result.checks, SizeIs(2));
  EXPECT_EQ(result.checks[1].reference, "T2");
  EXPECT_EQ(result.checks[1].stored, Money::FromInteger(50));
  EXPECT_EQ(result.checks[1].calculated, Money::FromInteger(50));
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(VarianceCheckTest, NoOpenTenanciesGiveTheNoVariancesSentence) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1", /*closed=*/true).Period("T1", Day(0), "100", "0", "0", "0");
  EXPECT_EQ(Check(db).report, "No variances found in your database");
}

TEST_F(VarianceCheckTest, DifferingTenancyGivesItsLine) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "120", "0", "0", "0");
  db.Receipt("T1", "RENT", "24.5");

  const VarianceCheckResult result = Check(db);

  EXPECT_EQ(result.report, "T1 will change from 120 owing to 95.5 owing.\r\n");
  EXPECT_EQ(result.variance_count, 1u);
  EXPECT_TRUE(result.completed());
}

// Amounts are written with the user's decimal separator, the recorded owing
// included, which comes back from the database as text in the same form.
TEST_F(VarianceCheckTest, AmountsUseTheLocaleDecimalSeparator) {
  test_support::ScopedLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.ok()) << "run scripts/setup-deps";
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "120.25", "0", "0", "0");
  db.Receipt("T1", "RENT", "24.5");

  EXPECT_EQ(Check(db).report, "T1 will change from 120,25 owing to 95,75 owing.\r\n");
}

TEST_F(VarianceCheckTest, LinesFollowTheTenancyRows) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T3").Tenancy("T1").Tenancy("T2");
  db.Period("T1", Day(0), "100", "0", "100", "0").Receipt("T1", "RENT", "100");
  db.Period("T2", Day(0), "100", "0", "0", "0").Receipt("T2", "RENT", "60");
  db.Period("T3", Day(0), "80", "0", "0", "0").Receipt("T3", "RENT", "80");

  EXPECT_EQ(Check(db).report,
            "T3 will change from 80 owing to 0 owing.\r\n"
            "T2 will change from 100 owing to 40 owing.\r\n");
}

TEST_F(VarianceCheckTest, RentGroupPayingExtrasMatchesWhateverItsLetterCase) {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("rent", true).Group("SVC", true);
  // What rent leaves over pays the extra charge; the service receipts are
  // then not counted at all.
  db.Tenancy("T1").Period("T1", Day(0), "100", "50", "100", "0");
  db.Receipt("T1", "RENT", "150").Receipt("T1", "SVC", "30");

  const VarianceCheckResult result = Check(db);

  EXPECT_EQ(result.report, "T1 will change from 50 owing to 0 owing.\r\n");
  EXPECT_EQ(context_.RentGroup, "RENT");
  EXPECT_EQ(context_.PECGroups, "('xcvdfgsdfs','rent','SVC')");
}

TEST_F(VarianceCheckTest, OtherExtraChargeGroupsPayExtrasWhenTheRentGroupDoesNot) {
  PropertyDatabase db = Lettings();
  // Rent receipts beyond the rent are surplus on the last period's paid;
  // the service receipts pay the extra charge.
  db.Tenancy("T1").Period("T1", Day(0), "100", "50", "100", "30");
  db.Receipt("T1", "RENT", "150").Receipt("T1", "SVC", "30").Receipt("T1", "DEP", "1000");

  EXPECT_EQ(Check(db).report, "T1 will change from 20 owing to -30 owing.\r\n");
}

TEST_F(VarianceCheckTest, EmptyGlcodesLeaveThePlaceholderAlone) {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("SVC", false);
  db.Tenancy("T1").Period("T1", Day(0), "100", "20", "100", "20");
  db.Receipt("T1", "RENT", "100").Receipt("T1", "SVC", "20");

  const VarianceCheckResult result = Check(db);

  EXPECT_EQ(context_.PECGroups, "('xcvdfgsdfs')");
  EXPECT_EQ(result.report, "T1 will change from 0 owing to 20 owing.\r\n");
}

TEST_F(VarianceCheckTest, EmptyOptionsLeaveTheRentGroupEmpty) {
  PropertyDatabase db;
  db.Group("SVC", true);
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "0", "0");
  // Only receipts whose revenue group is the empty text count as rent.
  db.Receipt("T1", "", "100").Receipt("T1", "RENT", "40");

  const VarianceCheckResult result = Check(db);

  EXPECT_EQ(context_.RentGroup, "");
  EXPECT_EQ(result.report, "T1 will change from 100 owing to 0 owing.\r\n");
}

TEST_F(VarianceCheckTest, EmptyOptionsKeepTheRentGroupOfAnEarlierRun) {
  PropertyDatabase db;
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "0", "0");
  db.Receipt("T1", "RENT", "40");
  context_.RentGroup = "RENT";

  EXPECT_EQ(Check(db).report, "T1 will change from 100 owing to 60 owing.\r\n");
  EXPECT_EQ(context_.RentGroup, "RENT");
}

TEST_F(VarianceCheckTest, ApostrophesInCodesStayInsideTheirLiterals) {
  PropertyDatabase db;
  db.RentGroup("R'NT").Group("R'NT", true);
  db.Tenancy("O'Neil").Period("O'Neil", Day(0), "100", "10", "0", "0");
  db.Receipt("O'Neil", "R'NT", "105");
  // Rows of a tenant whose code only starts the same are not counted.
  db.Tenancy("O").Period("O", Day(0), "7", "0", "7", "0").Receipt("O", "R'NT", "7");

  const VarianceCheckResult result = Check(db);

  EXPECT_EQ(result.report, "O'Neil will change from 110 owing to 5 owing.\r\n");
  EXPECT_EQ(context_.PECGroups, "('xcvdfgsdfs','R''NT')");
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(VarianceCheckTest, DifferenceOfOneTenThousandthIsReported) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "100.0001", "0", "100", "0");
  db.Receipt("T1", "RENT", "100.0001");
  db.Tenancy("T2").Period("T2", Day(0), "100.0001", "0", "100", "0");
  db.Receipt("T2", "RENT", "100");

  EXPECT_EQ(Check(db).report, "T1 will change from 0.0001 owing to 0 owing.\r\n");
}

TEST_F(VarianceCheckTest, RefundsLowerTheReceipts) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0");
  db.Receipt("T1", "RENT", "100").Receipt("T1", "RENT", "-30");
  // Refunds beyond the receipts leave a negative paid on the first period.
  db.Tenancy("T2").Period("T2", Day(0), "100", "0", "0", "0").Period("T2", Day(31), "100", "0", "0", "0");
  db.Receipt("T2", "RENT", "10").Receipt("T2", "RENT", "-30");

  EXPECT_EQ(Check(db).report,
            "T1 will change from 0 owing to 30 owing.\r\n"
            "T2 will change from 200 owing to 220 owing.\r\n");
}

TEST_F(VarianceCheckTest, NegativeRentDueIsRecalculatedAsOwed) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "-50", "0", "0", "0");

  EXPECT_EQ(Check(db).report, "T1 will change from -50 owing to 50 owing.\r\n");
}

TEST_F(VarianceCheckTest, TenancyWithoutPeriodsOwesNothing) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Receipt("T1", "RENT", "40").Receipt("T1", "SVC", "5");

  const VarianceCheckResult result = Check(db);

  EXPECT_EQ(result.report, "No variances found in your database");
  ASSERT_THAT(result.checks, SizeIs(1));
  EXPECT_EQ(result.checks[0].stored, Money::Zero());
  EXPECT_EQ(result.checks[0].calculated, Money::Zero());
}

// A Null amount counts as 0 in the recalculation, while the database's sum
// leaves the whole row out: the fault shows as a variance.
TEST_F(VarianceCheckTest, NullAmountsCountAsZeroAndShowAsVariances) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1")
      .Period("T1", PeriodRow{Day(0), Day(30), kNull, Cur("20"), Cur("0"), Cur("0")})
      .Period("T1", Day(31), "100", "0", "100", "0");
  db.Receipt("T1", "RENT", "100");
  db.Tenancy("T2").Period("T2", PeriodRow{Day(0), Day(30), Cur("50"), kNull, Cur("0"), Cur("0")});
  // Null paid figures are the database's to sum; a Null receipt is skipped.
  db.Tenancy("T3").Period("T3", PeriodRow{Day(0), Day(30), Cur("50"), Cur("0"), kNull, Cur("0")});
  db.Receipt("T3", "RENT", kNull).Receipt("T3", "RENT", "50");

  const VarianceCheckResult result = Check(db);

  EXPECT_EQ(result.report,
            "T1 will change from 0 owing to 20 owing.\r\n"
            "T2 will change from 0 owing to 50 owing.\r\n");
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(VarianceCheckTest, NullCodesArePassedOverOrEmpty) {
  PropertyDatabase db;
  db.RentGroup(kNull).Group(kNull, true);
  db.Tenancy(kNull).Tenancy("T1");
  db.Period("T1", Day(0), "100", "0", "0", "0").Receipt("T1", "", "30");
  db.Period(kNull, Day(0), "999", "0", "0", "0");
  context_.RentGroup = "OLD";

  const VarianceCheckResult result = Check(db);

  EXPECT_EQ(context_.RentGroup, "");
  EXPECT_EQ(context_.PECGroups, "('xcvdfgsdfs','')");
  ASSERT_THAT(result.checks, SizeIs(1));
  EXPECT_EQ(result.checks[0].reference, "T1");
  // The rent group '' is in the list, so it pays extras too.
  EXPECT_EQ(result.report, "T1 will change from 100 owing to 70 owing.\r\n");
}

TEST_F(VarianceCheckTest, NullDatesAreCarriedAsTheZeroDateAndSortFirst) {
  PropertyDatabase db = Lettings();
  db.Period("T1", Day(40), "100", "0", "0", "0");
  db.Period("T1", PeriodRow{kNull, kNull, Cur("50"), Cur("0"), Cur("0"), Cur("0")});
  db.Period("T1", Day(10), "70", "0", "0", "0");
  db.Receipt("T1", "RENT", "60");
  Start(db);
  context_ = {"RENT", "('xcvdfgsdfs','SVC')"};
  RentSchedule schedule;

  ASSERT_TRUE(BuildRentSchedule(database(), context_, "T1", schedule).outcome.read());

  ASSERT_EQ(schedule.period_count(), 3u);
  EXPECT_EQ(schedule[1].period_from, OleDate{});
  EXPECT_EQ(schedule[1].period_to, OleDate{});
  EXPECT_EQ(schedule[1].paid, Money::FromInteger(50));
  EXPECT_EQ(schedule[2].period_from, OleDate{45302.0});
  EXPECT_EQ(schedule[2].paid, Money::FromInteger(10));
  EXPECT_EQ(schedule[3].period_from, OleDate{45332.0});
  EXPECT_EQ(schedule[3].paid, Money::Zero());
}

TEST_F(VarianceCheckTest, ScheduleHoldsOneTenancysPeriodsAndReceipts) {
  PropertyDatabase db = Lettings();
  db.Period("T1", Day(31), "-40", "5", "0", "0");
  db.Period("T1", Day(0), "100", "0", "0", "0");
  db.Period("T2", Day(0), "999", "0", "0", "0");
  db.Receipt("T1", "RENT", "70").Receipt("T1", "SVC", "2").Receipt("T1", "DEP", "9").Receipt("T2", "RENT", "1");
  Start(db);
  context_ = {"RENT", "('xcvdfgsdfs','SVC')"};
  RentSchedule schedule;
  schedule.Append().rent_due = Money::FromInteger(1);  // left over from another tenancy

  const ScheduleReceipts receipts = BuildRentSchedule(database(), context_, "T1", schedule);

  EXPECT_EQ(receipts.rent_receipts, Money::FromInteger(70));
  EXPECT_FALSE(receipts.rent_group_pays_extras);
  EXPECT_EQ(receipts.extra_receipts, Money::FromInteger(2));
  ASSERT_EQ(schedule.period_count(), 2u);
  EXPECT_EQ(schedule[1].rent_due, Money::FromInteger(100));
  EXPECT_FALSE(schedule[1].credit);
  EXPECT_EQ(schedule[1].paid, Money::FromInteger(70));
  EXPECT_EQ(schedule[2].rent_due, Money::FromInteger(40));
  EXPECT_TRUE(schedule[2].credit);
  EXPECT_EQ(schedule[2].extra_charges_paid, Money::FromInteger(2));
  EXPECT_EQ(SumBalances(schedule), Money::FromInteger(73));
}

// Columns the check never names do not stop it, whatever their type: an
// OLE Object (a logo) in options, an attachment in rent_periods.
TEST_F(VarianceCheckTest, ColumnsOfOtherTypesDoNotStopTheCheck) {
  namespace jw = jetwriter;
  PropertyDatabase db = Lettings();
  db.ReplaceColumns("options", {jw::TextColumn("rent_group", 10), jw::MemoColumn("logo")});
  db.Row("options", {"RENT", "GIF89a..."});
  db.ReplaceColumns("rent_periods", {jw::TextColumn("tenant_code", 20), jw::DateTimeColumn("period_from"),
                                     jw::DateTimeColumn("period_to"), jw::CurrencyColumn("rent_due"),
                                     jw::CurrencyColumn("extra_charges"), jw::CurrencyColumn("paid"),
                                     jw::CurrencyColumn("extra_charges_paid"), jw::LongColumn("documents")});
  db.Row("rent_periods", {"T1", Day(0), Day(30), Cur("100"), Cur("0"), Cur("0"), Cur("0"), 7});
  db.Row("rent_periods", {"T2", Day(0), Day(30), Cur("100"), Cur("0"), Cur("100"), Cur("0"), kNull});
  db.Tenancy("T1").Tenancy("T2").Receipt("T1", "RENT", "40").Receipt("T2", "RENT", "100");
  const std::filesystem::path file = db.WriteIn(folder_.path());
  test_support::RetypeColumn(file, "logo", test_support::kOleType);
  test_support::RetypeColumn(file, "documents", test_support::kComplexType);
  ASSERT_NO_FATAL_FAILURE(StartFile(file));

  const VarianceCheckResult result = RunVarianceCheck(database(), context_);

  EXPECT_TRUE(result.completed());
  EXPECT_EQ(result.report, "T1 will change from 100 owing to 60 owing.\r\n");
  EXPECT_EQ(context_.RentGroup, "RENT");
  EXPECT_THAT(messages(), IsEmpty());
}

// The three tables the check reads itself: when one cannot be read the run
// stops and says so, after the engine's error has been reported.
class UnreadableTableTest : public VarianceCheckTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableTableTest, ReportSaysTheCheckCouldNotBeCompleted) {
  const std::string table = GetParam();
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "0", "0");
  db.Without(table);

  const VarianceCheckResult result = Check(db);

  EXPECT_FALSE(result.completed());
  EXPECT_EQ(UnreadTable(result.outcome), table);
  EXPECT_EQ(result.report, "The check could not be completed: the table '" + table + "' could not be read.");
  EXPECT_THAT(result.checks, IsEmpty());
  ASSERT_THAT(messages(), SizeIs(1));
  EXPECT_THAT(messages()[0], HasSubstr("3078"));
  EXPECT_THAT(messages()[0], HasSubstr(table));
}

INSTANTIATE_TEST_SUITE_P(Tables, UnreadableTableTest, ::testing::Values("options", "glcodes", "tenancy"));

// A cursor that fails part-way (the failure reported once, the set then at
// its end) has left rows unread: the nth call of the routine labelled label
// fails.
struct CursorFailure {
  const char* label;
  int nth;
  const char* unread_table;  // nullptr: the run completes
};

class CursorFailureTest : public VarianceCheckTest, public ::testing::WithParamInterface<CursorFailure> {};

TEST_P(CursorFailureTest, PartReadTableMeansNotCompleted) {
  const CursorFailure failure = GetParam();
  PropertyDatabase db = Lettings();  // one extra-charge group: one move in glcodes
  db.Tenancy("T1").Tenancy("T2").Tenancy("T3");
  db.Period("T2", Day(0), "100", "0", "100", "0").Period("T2", Day(31), "100", "0", "100", "0");
  db.Receipt("T2", "RENT", "200");
  Start(db);
  int calls = 0;
  database().SetFaultHookForTesting([&](std::string_view label) -> std::optional<DataError> {
    if (label != failure.label || ++calls != failure.nth) return std::nullopt;
    return DataError{3021, kEngineSource, "No current record."};
  });

  const VarianceCheckResult result = RunVarianceCheck(database(), context_);

  EXPECT_THAT(messages(), SizeIs(1));
  if (failure.unread_table == nullptr) {
    EXPECT_TRUE(result.completed());
    EXPECT_EQ(result.report, "T2 will change from 0 owing to -100 owing.\r\n");
  } else {
    EXPECT_FALSE(result.completed());
    EXPECT_EQ(UnreadTable(result.outcome), failure.unread_table);
    EXPECT_THAT(result.checks, IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, CursorFailureTest,
                         ::testing::Values(CursorFailure{"Data EOF", 1, "options"},   // options' first row
                                           CursorFailure{"Move Next", 1, "glcodes"},  // after the one group
                                           CursorFailure{"Move Next", 2, "tenancy"},  // after T1
                                           // After the first of T2's periods: a part-read schedule
                                           // is not T2's.
                                           CursorFailure{"Move Next", 3, "rent_periods"},
                                           // T1's rent receipts (options 1, glcodes 2, T1's row and
                                           // its periods 2: the sixth test of a cursor).
                                           CursorFailure{"Data EOF", 6, "revenues"},
                                           // T1's recorded owing, the one sum QueryValue reads.
                                           CursorFailure{"Data Is Empty", 1, "rent_periods"}),
                         [](const ::testing::TestParamInfo<CursorFailure>& param_info) {
                           std::string name = param_info.param.label;
                           std::erase(name, ' ');
                           return name + std::to_string(param_info.param.nth);
                         });

// The statements run per tenancy: when one cannot be run (a table, or a
// column that the statement names, missing) it would fail for every tenancy.
// The run stops at the first failure, reported once, and does not take its
// empty result for a recorded owing or receipts total of 0.
struct PerTenancyFailure {
  const char* name;
  const char* table;                       // the table changed
  std::vector<jetwriter::Column> columns;  // its columns; none: the table is left out
  const char* unread_table;
  const char* number;  // the engine error reported
};

class PerTenancyFailureTest : public VarianceCheckTest, public ::testing::WithParamInterface<PerTenancyFailure> {};

TEST_P(PerTenancyFailureTest, StopsAtTheFirstReport) {
  namespace jw = jetwriter;
  const PerTenancyFailure& failure = GetParam();
  PropertyDatabase db = Lettings();
  for (int i = 1; i <= 5; ++i) {
    const std::string t = "T" + std::to_string(i);
    db.Tenancy(t).Period(t, Day(0), "100", "0", "40", "0").Receipt(t, "RENT", "40");
  }
  if (failure.columns.empty()) {
    db.Without(failure.table);
  } else {
    db.ReplaceColumns(failure.table, failure.columns);
    std::vector<test_support::Cell> row;
    for (const jw::Column& column : failure.columns) {
      if (column.type == jw::ColumnType::kText)
        row.emplace_back("T1");
      else if (column.type == jw::ColumnType::kDateTime)
        row.push_back(Day(0));
      else
        row.push_back(Cur("100"));
    }
    db.Row(failure.table, row);
  }

  const VarianceCheckResult result = Check(db);

  EXPECT_FALSE(result.completed());
  EXPECT_EQ(UnreadTable(result.outcome), failure.unread_table);
  EXPECT_EQ(result.report, "The check could not be completed: the table '" + std::string(failure.unread_table) +
                               "' could not be read.");
  EXPECT_THAT(result.checks, IsEmpty());
  ASSERT_THAT(messages(), SizeIs(1));
  EXPECT_THAT(messages()[0], HasSubstr(failure.number));
}

INSTANTIATE_TEST_SUITE_P(
    Statements, PerTenancyFailureTest,
    ::testing::Values(
        PerTenancyFailure{"NoRentPeriods", "rent_periods", {}, "rent_periods", "3078"},
        PerTenancyFailure{"NoRevenues", "revenues", {}, "revenues", "3078"},
        // The periods read (select *); the recorded owing's sum names the
        // missing column.
        PerTenancyFailure{"NoExtraChargesPaid",
                          "rent_periods",
                          {jetwriter::TextColumn("tenant_code", 20), jetwriter::DateTimeColumn("period_from"),
                           jetwriter::DateTimeColumn("period_to"), jetwriter::CurrencyColumn("rent_due"),
                           jetwriter::CurrencyColumn("extra_charges"), jetwriter::CurrencyColumn("paid")},
                          "rent_periods",
                          "3061"},
        PerTenancyFailure{"NoAmount",
                          "revenues",
                          {jetwriter::TextColumn("tenant_code", 20), jetwriter::TextColumn("revenue group", 10)},
                          "revenues",
                          "3061"}),
    [](const ::testing::TestParamInfo<PerTenancyFailure>& param_info) { return param_info.param.name; });

TEST_F(VarianceCheckTest, UnconvertibleAmountIsNotHandled) {
  PropertyDatabase db = Lettings();
  db.PeriodWithTextRentDue("T1", "ten");
  db.Tenancy("T1");

  EXPECT_THROW(Check(db), ConversionError);
}

class RecordingObserver : public ProgressObserver {
 public:
  void OnProgress(const CheckProgress& progress) override { seen.push_back(progress); }
  std::vector<CheckProgress> seen;
};

TEST_F(VarianceCheckTest, ObserverHearsOfPhasesAndEveryBatchOfTenancies) {
  PropertyDatabase db = Lettings();
  for (int i = 0; i < 130; ++i) db.Tenancy("T" + std::to_string(i));
  db.Period("T5", Day(0), "10", "0", "0", "0");
  RecordingObserver observer;

  const VarianceCheckResult result = Check(db, &observer);

  EXPECT_EQ(result.report, "No variances found in your database");
  using P = CheckPhase;
  EXPECT_THAT(
      observer.seen,
      ElementsAre(CheckProgress{P::kReadingRentGroup, 0, {}}, CheckProgress{P::kReadingExtraChargeGroups, 0, {}},
                  CheckProgress{P::kCheckingTenancies, 0, 130}, CheckProgress{P::kCheckingTenancies, 64, 130},
                  CheckProgress{P::kCheckingTenancies, 128, 130}, CheckProgress{P::kWritingReport, 130, 130},
                  CheckProgress{P::kFinished, 130, 130}));
}

TEST_F(VarianceCheckTest, ObserverHearsOfTheReceiptsBeingRead) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Tenancy("T2").Period("T1", Day(0), "10", "0", "10", "0");
  // More receipts than the engine reads between two notices.
  const std::uint64_t receipts = ReadObserver::kDefaultRowsPerNotice + 100;
  for (std::uint64_t i = 0; i < receipts; ++i) db.Receipt("T2", "DEP", "1");
  db.Receipt("T1", "RENT", "10");
  RecordingObserver observer;

  const VarianceCheckResult result = Check(db, &observer);

  EXPECT_EQ(result.report, "No variances found in your database");
  using P = CheckPhase;
  CheckProgress reading{P::kReadingReceipts, 0, 2};
  reading.rows_read = ReadObserver::kDefaultRowsPerNotice;
  reading.rows_expected = receipts + 1;
  EXPECT_THAT(observer.seen, ElementsAre(CheckProgress{P::kReadingRentGroup, 0, {}},
                                         CheckProgress{P::kReadingExtraChargeGroups, 0, {}},
                                         CheckProgress{P::kCheckingTenancies, 0, 2}, reading,
                                         CheckProgress{P::kWritingReport, 2, 2}, CheckProgress{P::kFinished, 2, 2}));
  EXPECT_EQ(database().read_observer(), nullptr) << "the run's own observer is gone";
}

TEST(RentGroupPaysExtrasTest, RentGroupInTheListWhateverItsLetterCase) {
  struct Case {
    const char* rent_group;
    const char* pec_groups;
    bool pays;
  };
  const Case cases[] = {
      {"RENT", "('xcvdfgsdfs','SVC','rent')", true},
      {"Rent", "('xcvdfgsdfs','RENT')", true},
      {"MÜLL", "('xcvdfgsdfs','müll')", true},
      {"REN", "('xcvdfgsdfs','RENT')", false},
      {"ENT", "('xcvdfgsdfs','RENT')", false},
      {"XCVDFGSDFS", "('xcvdfgsdfs')", true},  // the placeholder is always listed
      {"O'K", "('xcvdfgsdfs','O''K')", true},
      {"", "('xcvdfgsdfs','')", true},
      {"", "('xcvdfgsdfs')", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RentGroupPaysExtras(AnalysisContext{c.rent_group, c.pec_groups}), c.pays)
        << c.rent_group << " in " << c.pec_groups;
  }
}

}  // namespace
}  // namespace arrevance
