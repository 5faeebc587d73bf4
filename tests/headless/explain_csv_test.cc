// The report as CSV, the explanation as text, and the two headless runs that
// write them (--check --csv, --explain), in this process and as the built
// program, on written databases and on the demo database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/explanation_table.h"
#include "app/headless.h"
#include "app/report_csv.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/property_database.h"
#include "tests/support/scoped_locale.h"

namespace arrevance {
namespace {

using test_support::Day;
using test_support::InstalledProgram;
using test_support::ProgramRun;
using test_support::PropertyDatabase;
using test_support::TempFolder;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Works from small hand-filled values up to the whole program: amounts and explanations built in
// memory go straight to the formatting functions, then written databases go through the headless
// runs in this process, and last the built program is started on the demo database. M reads
// amounts with a decimal point whatever the locale, so the test data means the same under a German
// one. The demo's expected text report is turned into CSV once, and that serves as the expected
// output of both the in-process run and the program. In the fixture's tests output gathers in out_
// and err_, so a test that runs more than once must clear them before it compares exact contents.
Money M(const char* text) { return Money::FromText(text, '.'); }

// The demo's expected report as CSV, line by line from its text.
std::string DemoCsvFromExpectedReport() {
  // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
  // need a void function.
  const std::optional<std::string> report = test_support::ReadFile(ARREVANCE_DEMO_EXPECTED);
  EXPECT_TRUE(report.has_value());
  // The three groups are the reference, the recorded and the calculated owing. In this regex
  // syntax the dot matches neither a carriage return nor a line feed, so a reference cannot run
  // over from one report line into the next. Text that does not fit the pattern is passed over.
  const std::regex line(R"((.+) will change from (\S+) owing to (\S+) owing\.\r\n)");
  std::string csv = "reference,recorded,calculated,difference\r\n";
  for (std::sregex_iterator it(report->begin(), report->end(), line), end; it != end; ++it) {
    const Money recorded = M((*it)[2].str().c_str());
    const Money calculated = M((*it)[3].str().c_str());
    std::string reference = (*it)[1];
    // The difference is calculated less recorded: D'AR04 goes from -686.5 to -636.5, which gives
    // 50. The reference is quoted as it stands, without doubling quotes inside it, so this suits
    // only references that hold no double quote.
    csv += "\"" + reference + "\"," + recorded.ToText('.') + "," + calculated.ToText('.') + "," +
           (calculated - recorded).ToText('.') + "\r\n";
  }
  return csv;
}

TEST(VarianceCsvTest, OneQuotedLinePerVarianceInOrder) {
  // T1 agrees at 100 and must leave no line. The second reference holds a comma and double quotes,
  // which need quoting and doubling, and the third a letter beyond ASCII that must pass unchanged.
  // The differences cover a fall (95.5 - 120 = -24.5) and a step in the fourth decimal place (0 -
  // -0.0001 = 0.0001).
  const std::vector<TenancyCheck> checks = {
      {"T1", M("100"), M("100")},
      {"O'Brien, \"Flat 2\"", M("120"), M("95.5")},
      {"Zieliński", M("-0.0001"), M("0")},
      {"T4", M("0"), M("12.3")},
  };
  EXPECT_EQ(VarianceCsv(checks),
            "reference,recorded,calculated,difference\r\n"
            "\"O'Brien, \"\"Flat 2\"\"\",120,95.5,-24.5\r\n"
            "\"Zieliński\",-0.0001,0,0.0001\r\n"
            "\"T4\",0,12.3,12.3\r\n");
  // With nothing but agreeing tenancies the header still comes out, so a reader of the CSV gets
  // its column names even for an empty result.
  EXPECT_EQ(VarianceCsv(std::vector<TenancyCheck>{{"T1", M("5"), M("5")}}),
            "reference,recorded,calculated,difference\r\n");
}

TEST(VarianceCsvTest, SeparatorIsAPointWhateverTheLocale) {
  // German writes a decimal comma, which would also split an unquoted amount into two CSV fields.
  // Without the locale installed the test would prove nothing, so it stops there.
  test_support::ScopedLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.ok()) << "run scripts/setup-deps";
  EXPECT_EQ(VarianceCsv(std::vector<TenancyCheck>{{"T1", M("1.25"), M("0.5")}}),
            "reference,recorded,calculated,difference\r\n\"T1\",1.25,0.5,-0.75\r\n");
}

// A credit period with Nulls on its row beside a settled period, and money
// left over with the rent group paying extra charges.
TenancyExplanation SmallExplanation() {
  TenancyExplanation explanation;
  explanation.reference = "T1";
  explanation.rent_group = "RENT";
  explanation.receipts.rent_receipts = M("145.5");
  explanation.receipts.rent_group_pays_extras = true;
  explanation.receipts.surplus.rent = M("3.5");

  PeriodExplanation settled;
  // The amounts go in as rent due, rent paid, extra charges, extra charges paid, while the printed
  // table puts extra charges before paid. Days 45292 and 45322 are 2024-01-01 and 2024-01-31.
  settled.calculated = RentPeriod{OleDate{45292}, OleDate{45322}, M("100"), M("100"), M("10"), M("10"), false, M("0")};
  settled.recorded = RecordedPeriod{M("100"), M("10"), M("0")};
  PeriodExplanation credit;
  // The half in 45323.5 is noon, so this period's start must be printed with its time. The 3.5
  // left over is already in the paid figure: 40 + 3.5 = 43.5, and the balance is (40 - 5) - (43.5
  // - 5) = -3.5.
  credit.calculated =
      RentPeriod{OleDate{45323.5}, OleDate{45351}, M("40"), M("43.5"), M("-5"), M("-5"), true, M("-3.5")};
  credit.recorded = RecordedPeriod{M("0"), std::nullopt, std::nullopt};
  // No check runs on this data, so the differences are flagged by hand and have to be kept in step
  // with the figures above.
  credit.paid_differs = credit.extra_charges_paid_differs = credit.owing_differs = true;
  explanation.periods = {settled, credit};
  // Equals the sum of the two balances, 0 and -3.5. The recorded owing is 0 because the second
  // row's Null adds nothing to the first row's 0.
  explanation.calculated_owing = M("-3.5");
  explanation.recorded_owing = M("0");
  return explanation;
}

TEST(ExplanationTextTest, FactsTableAndNotes) {
  // The totals add the signed figures: rent due 100 + 40 = 140, extra charges 10 - 5 = 5, paid 100
  // + 43.5 = 143.5. The receipt list and its counts come out empty although rent receipts are
  // 145.5, because they are made from receipt_rows, which this explanation leaves empty.
  EXPECT_EQ(ExplanationText(MakeExplanationTable(SmallExplanation(), '.')),
            "Tenancy:                T1\n"
            "Recorded owing:         0\n"
            "Calculated owing:       -3.5\n"
            "Difference:             -3.5\n"
            "Rent group:             RENT\n"
            "Rent receipts:          145.5\n"
            "Extra-charge receipts:  none apart: the rent group pays extra charges\n"
            "Receipts not counted:   none\n"
            "Left over:              rent 3.5, extra charges 0, added to the last period\n"
            "\n"
            "  From                 To          Rent due  Extra charges   Paid  Extra charges paid  Balance"
            "  Recorded paid  Recorded extra charges paid  Recorded owing\n"
            "  2024-01-01           2024-01-31    100                10    100                  10        0"
            "            100                           10               0\n"
            "* 2024-02-01 12:00:00  2024-02-29     40 CR             -5   43.5                  -5     -3.5"
            "              0                         Null            Null\n"
            "* Total                              140                 5  143.5                   5     -3.5"
            "            100                           10               0\n"
            "\n"
            "Receipts: none\n"
            "Counted as rent: 0; as extra charges: 0; not counted: 0.\n"
            "\n"
            "The rent group also pays extra charges: what the rent receipts leave over pays them, oldest first.\n"
            "CR: the row records the rent due as negative; the calculation charges its amount.\n"
            "Null: the row holds no figure; the row then adds nothing to the recorded owing.\n"
            "*: the row records other paid or owing figures than the calculation gives.\n");
}

// A revenue group or receipt number written with letters beyond ASCII
// takes a column a letter, as a terminal shows it: the amounts after it
// stay in line.
TEST(ExplanationTextTest, ReceiptColumnsStayInLineWithLettersBeyondAscii) {
  TenancyExplanation explanation = SmallExplanation();
  // Both revenue groups are five letters long, but the first takes six bytes. Padding by bytes
  // would push its amount one column to the left of the other's.
  explanation.receipt_rows = {
      ExplainedReceipt{OleDate{45292}, "1", std::string("LOYÉR"), M("12.5"), ReceiptUse::kRent, ""},
      ExplainedReceipt{OleDate{45293}, "2", std::string("RENTS"), M("7"), ReceiptUse::kRent, ""},
  };
  const std::string text = ExplanationText(MakeExplanationTable(explanation, '.'));
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find("LOYÉR") != std::string::npos || line.find("RENTS") != std::string::npos) lines.push_back(line);
  }
  // Exactly two lines may name these groups; the comparison below relies on the first being the
  // LOYÉR row and the second the RENTS row.
  ASSERT_EQ(lines.size(), 2u) << text;
  // Where each amount ends, counted in letters (the É is two bytes).
  auto end_of_amount = [](const std::string& line, std::string_view amount) {
    const std::size_t byte = line.find(amount) + amount.size();
    std::size_t letters = 0;
    for (std::size_t i = 0; i < byte; ++i) {
      // In UTF-8 the second and later bytes of a letter have 10 as their top bits. É is C3 89: C3
      // is counted and 89 is not, so the letter counts once.
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++letters;
    }
    return letters;
  };
  // The amounts differ in width, so their ends are compared, not their starts. The space before
  // the 7 makes the search find a figure at the start of a cell.
  EXPECT_EQ(end_of_amount(lines[0], "12.5"), end_of_amount(lines[1], " 7")) << text;
}

TEST(ExplanationTextTest, CellsCarryTheMarksAndTheLocaleSeparator) {
  // The separator is an argument, so no locale needs to be set for the decimal comma to appear.
  const ExplanationTable table = MakeExplanationTable(SmallExplanation(), ',');
  ASSERT_EQ(table.periods.size(), 2u);
  EXPECT_FALSE(table.periods[0].marked);
  EXPECT_TRUE(table.periods[1].marked);
  EXPECT_TRUE(table.periods[1].differs[kRecordedPaidColumn]);
  EXPECT_FALSE(table.periods[1].differs[kPaidColumn]) << "only the row's own figures are marked";
  EXPECT_EQ(table.periods[1].cells[kPaidColumn], "43,5");
  EXPECT_EQ(table.totals.cells[kBalanceColumn], "-3,5");
  // The total is compared in its own right: recorded 0 against calculated -3.5.
  EXPECT_TRUE(table.totals.differs[kRecordedOwingColumn]);
}

TEST(ExplanationTextTest, NothingLeftOverAndNoPeriods) {
  TenancyExplanation none;
  none.reference = "T2";
  none.receipts.rent_receipts = M("20");
  none.receipts.extra_receipts = M("3");
  none.receipts.surplus = AllocationSurplus{M("20"), M("3")};
  // The facts stand in the order of the printed lines, from 0 for the tenancy: 4 is the rent
  // group, 6 the extra-charge receipts, 7 the receipts not counted and 8 what is left over. A fact
  // added in between shifts these indexes.
  const ExplanationTable table = MakeExplanationTable(none, '.');
  EXPECT_EQ(table.facts[4].value, "(none)");
  EXPECT_EQ(table.facts[6].value, "3");
  EXPECT_EQ(table.facts[7].name, "NotCounted");
  EXPECT_EQ(table.facts[7].value, "none");
  EXPECT_EQ(table.facts[8].value, "rent 20, extra charges 3; there is no period to add it to");
  EXPECT_TRUE(table.notes.empty());
  EXPECT_FALSE(table.totals.marked);

  // A zero surplus reads as nothing, even though there is still no period to add it to.
  none.receipts.surplus = AllocationSurplus{};
  EXPECT_EQ(MakeExplanationTable(none, '.').facts[8].value, "nothing");
}

TEST(ExplainCommandLineTest, ExplainAndCsv) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
    std::string reference;
    bool csv;
    std::optional<std::string> database;
  };
  // The argument after --explain is taken as the reference even if it begins with a dash, as -T1
  // does. --explain and --check exclude each other in either order, and --csv goes with either of
  // them but is an error alone. In the usage error rows only the command is compared, plus that
  // some error text is given.
  const Case cases[] = {
      {{"--explain", "T1"}, Command::kExplain, "T1", false, std::nullopt},
      {{"--explain", "T1", "a.mdb"}, Command::kExplain, "T1", false, "a.mdb"},
      {{"a.mdb", "--explain", "-T1"}, Command::kExplain, "-T1", false, "a.mdb"},
      {{"--check", "--csv"}, Command::kCheck, "", true, std::nullopt},
      {{"--csv", "--check", "a.mdb"}, Command::kCheck, "", true, "a.mdb"},
      {{"--explain"}, Command::kUsageError, "", false, std::nullopt},
      {{"--explain", "T1", "--check"}, Command::kUsageError, "", false, std::nullopt},
      {{"--check", "--explain", "T1"}, Command::kUsageError, "", false, std::nullopt},
      {{"--explain", "T1", "--csv"}, Command::kExplain, "T1", true, std::nullopt},
      {{"--csv"}, Command::kUsageError, "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    std::string shown;
    for (std::string_view argument : c.arguments) shown += std::string(argument) + " ";
    EXPECT_EQ(line.command, c.command) << shown;
    if (c.command == Command::kUsageError) {
      EXPECT_FALSE(line.error.empty()) << shown;
    } else {
      EXPECT_EQ(line.reference, c.reference) << shown;
      EXPECT_EQ(line.csv, c.csv) << shown;
      EXPECT_EQ(line.database, c.database) << shown;
    }
  }
}

class HeadlessExplainTest : public test_support::HeadlessFixture {
 protected:
  int Check(const std::filesystem::path& database) {
    return RunHeadlessCheck(database.string(), Streams(), Setting(), ReportFormat::kCsv);
  }
  int Explain(std::string_view reference, const std::filesystem::path& database) {
    return RunHeadlessExplain(reference, database.string(), Streams(), Setting());
  }
};

TEST_F(HeadlessExplainTest, DemoDatabaseAsCsv) {
  // The run itself must also keep to the decimal point, not only the function that makes the CSV.
  test_support::ScopedLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.ok()) << "run scripts/setup-deps";

  EXPECT_EQ(Check(ARREVANCE_DEMO_DATABASE), kExitVariancesListed);

  EXPECT_EQ(out_.str(), DemoCsvFromExpectedReport());
  // A line written out in full backs up the derived expectation, which would shrink to the header
  // alone if the pattern matched nothing in the report.
  EXPECT_THAT(out_.str(), HasSubstr("\"D'AR04\",-686.5,-636.5,50\r\n"));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(HeadlessExplainTest, CsvOfACheckNotCompletedIsNothing) {
  PropertyDatabase db;
  db.RentGroup("RENT").Tenancy("T1");
  db.Without("glcodes");

  EXPECT_EQ(Check(Write(db)), kExitNotChecked);

  // The text run prints this failure on standard output; with CSV it goes to the error stream, so
  // that nothing but CSV can end up in a saved file.
  EXPECT_EQ(out_.str(), "");
  EXPECT_THAT(err_.str(), HasSubstr("The check could not be completed: the table 'glcodes' could not be read.\n\n"));
}

TEST_F(HeadlessExplainTest, CsvWithoutVariancesIsTheHeader) {
  PropertyDatabase db;
  // Charged 100, recorded as paid 100 and one receipt of 100: recorded and calculated owing are
  // both 0.
  db.RentGroup("RENT").Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0").Receipt("T1", "RENT", "100");
  EXPECT_EQ(Check(Write(db)), kExitNoVariances);
  EXPECT_EQ(out_.str(), "reference,recorded,calculated,difference\r\n");
}

// Each variance of the demo: the figures of its report line, and a table
// row per rent period the database holds for the tenancy.
TEST_F(HeadlessExplainTest, DemoVariancesExplained) {
  const std::optional<std::string> report = test_support::ReadFile(ARREVANCE_DEMO_EXPECTED);
  ASSERT_TRUE(report.has_value());
  const std::regex line(R"((.+) will change from (\S+) owing to (\S+) owing\.\r\n)");
  int explained = 0;
  for (std::sregex_iterator it(report->begin(), report->end(), line), end; it != end; ++it) {
    const std::string reference = (*it)[1];
    SCOPED_TRACE(reference);
    // The stream keeps what earlier runs wrote, and the StartsWith below needs this tenancy's text
    // at its beginning. err_ is not cleared in the loop, so the check after it covers every run.
    out_.str("");
    EXPECT_EQ(Explain(reference, ARREVANCE_DEMO_DATABASE), kExitVariancesListed);
    const std::string text = out_.str();
    EXPECT_THAT(text, StartsWith("Tenancy:                " + reference + "\n"));
    EXPECT_THAT(text, HasSubstr("\nRecorded owing:         " + (*it)[2].str() + "\n"));
    EXPECT_THAT(text, HasSubstr("\nCalculated owing:       " + (*it)[3].str() + "\n"));
    // Two years of monthly periods, the credit tenancy one more.
    const std::regex period(R"(\n[ *] \d{4}-\d\d-\d\d )");
    // Counts the lines that begin with a blank or a star, a space and a date. The pattern takes in
    // the line feed before each line, so a date further along the same line is not counted.
    const auto periods = std::distance(std::sregex_iterator(text.begin(), text.end(), period), std::sregex_iterator());
    EXPECT_GE(periods, 24);
    EXPECT_THAT(text, HasSubstr("\n* Total "));
    ++explained;
  }
  // Without this count a report in which no line matched would skip the loop and pass.
  EXPECT_EQ(explained, 6);
  EXPECT_EQ(err_.str(), "");
}

TEST_F(HeadlessExplainTest, UnknownAgreeingAndUnreadable) {
  PropertyDatabase db;
  db.RentGroup("RENT").Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0").Receipt("T1", "RENT", "100");
  const std::filesystem::path file = Write(db);

  // An agreeing tenancy is still explained in full; only the exit status tells it from one that
  // differs.
  EXPECT_EQ(Explain("T1", file), kExitNoVariances);
  EXPECT_THAT(out_.str(), HasSubstr("\nDifference:             0\n"));
  EXPECT_EQ(err_.str(), "");

  out_.str("");
  EXPECT_EQ(Explain("T2", file), kExitNoSuchTenancy);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "No open tenancy has the reference 'T2'.\n\n");

  // The tables are taken away from the same db one after the other, so the last file lacks both
  // glcodes and options.
  db.Without("glcodes");
  const std::filesystem::path broken = Write(db);
  // Only err_ needs clearing: the run for T2 left its message there and wrote nothing to out_.
  err_.str("");
  EXPECT_EQ(Explain("T1", broken), kExitNotChecked);
  EXPECT_EQ(out_.str(), "");
  EXPECT_THAT(err_.str(), HasSubstr("The tenancy could not be explained: the table 'glcodes' could not be read.\n\n"));

  // Without options it is no property database at all: it is not started,
  // and that is said in plain words after the engine's message.
  db.Without("options");
  const std::filesystem::path other = Write(db);
  err_.str("");
  EXPECT_EQ(Explain("T1", other), kExitNotChecked);
  EXPECT_EQ(out_.str(), "");
  EXPECT_THAT(err_.str(), HasSubstr("3078 - The database engine cannot find the input table or query 'options'.\n\n" +
                                    other.string() +
                                    " is an Access database, but not an Ostrelle property database: it has no "
                                    "table 'options'.\n\nUnable to start ostrelle database.\n\n"));
}

// The built program, as a user runs it.
TEST(ExplainProgramTest, ExplainAndCsvOnTheDemoDatabase) {
  TempFolder folder;
  const InstalledProgram program(folder.path());
  const ProgramRun csv = program.Run({"--check", "--csv", ARREVANCE_DEMO_DATABASE});
  EXPECT_EQ(csv.status, kExitVariancesListed);
  EXPECT_EQ(csv.out, DemoCsvFromExpectedReport());
  EXPECT_EQ(csv.err, "");

  // The reference is given in small letters and found all the same; the explanation shows it as
  // YOUN25.
  const ProgramRun explain = program.Run({"--explain", "youn25", ARREVANCE_DEMO_DATABASE});
  EXPECT_EQ(explain.status, kExitVariancesListed);
  EXPECT_THAT(explain.out, StartsWith("Tenancy:                YOUN25\nRecorded owing:         875\n"
                                      "Calculated owing:       0\n"));
  EXPECT_EQ(explain.err, "");

  const ProgramRun unknown = program.Run({"--explain", "NOBODY", ARREVANCE_DEMO_DATABASE});
  EXPECT_EQ(unknown.status, kExitNoSuchTenancy);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "No open tenancy has the reference 'NOBODY'.\n\n");

  const ProgramRun usage = program.Run({"--explain"});
  EXPECT_EQ(usage.status, kExitUsageError);
  // Only the beginning is compared, so whatever follows the first line is left open here.
  EXPECT_THAT(usage.err, StartsWith("arrevance: --explain needs the reference of a tenancy\n"));
}

}  // namespace
}  // namespace arrevance
