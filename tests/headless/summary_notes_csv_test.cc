// The headless run's summary line, notes and CSV for spreadsheets: the
// command line that asks for them, what follows the report and in what
// order, the explanation's notes and period table, and the guard against
// text a spreadsheet would take for a formula.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/headless.h"
#include "app/report_csv.h"
#include "platform/sha256.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/property_database.h"

namespace arrevance {
namespace {

using test_support::Day;
using test_support::PropertyDatabase;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Amounts are read with '.' as the decimal separator, whatever separator the run's setting uses,
// so "24.5" means the same in each test.
Money M(const char* text) { return Money::FromText(text, '.'); }

// "File: <size> bytes, SHA-256 <hex>" of the file, its bytes read here.
std::string FileLineOf(const std::filesystem::path& file) {
  // Binary mode matters on Windows: text mode would turn CR LF into LF, and both the size and the
  // digest would then be those of other bytes than the file holds.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::Sha256 sha;
  sha.Update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::string hex;
  // Two lower-case digits per byte, high half first: 0xE3 gives "e3". The byte has to be unsigned,
  // since a negative char shifted right would index before the digits.
  for (const unsigned char byte : sha.Finish()) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return "File: " + std::to_string(bytes.size()) + " bytes, SHA-256 " + hex;
}

// The rows fix which flags go together. Under --check, --summary and --notes may be combined and
// may stand on either side of the database name, but --csv excludes both. --explain takes --csv
// and refuses --notes. --summary alone is an error, and --pdf needs a value and may be given once.
TEST(SummaryNotesCommandLineTest, FlagsAndTheirCompanions) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
    bool summary, notes, csv;
    std::optional<std::string> pdf;
  };
  const Case cases[] = {
      {{"--check", "--summary"}, Command::kCheck, true, false, false, std::nullopt},
      {{"--notes", "--check", "a.mdb", "--summary"}, Command::kCheck, true, true, false, std::nullopt},
      {{"--check", "--pdf", "out.pdf", "a.mdb"}, Command::kCheck, false, false, false, "out.pdf"},
      {{"--check", "--csv", "--pdf", "out.pdf"}, Command::kCheck, false, false, true, "out.pdf"},
      {{"--explain", "T1", "--csv"}, Command::kExplain, false, false, true, std::nullopt},
      {{"--check", "--csv", "--summary"}, Command::kUsageError, false, false, false, std::nullopt},
      {{"--check", "--csv", "--notes"}, Command::kUsageError, false, false, false, std::nullopt},
      {{"--explain", "T1", "--notes"}, Command::kUsageError, false, false, false, std::nullopt},
      {{"--summary"}, Command::kUsageError, false, false, false, std::nullopt},
      {{"--check", "--pdf"}, Command::kUsageError, false, false, false, std::nullopt},
      {{"--check", "--pdf", "a", "--pdf", "b"}, Command::kUsageError, false, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The arguments joined by blanks, so that a failed expectation names its row of the table.
    std::string shown;
    for (std::string_view argument : c.arguments) shown += std::string(argument) + " ";
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.command, c.command) << shown;
    // For a usage error only the presence of a message is checked. The flags and the PDF name in
    // those rows are fillers and are not compared, so changing them would test nothing.
    if (c.command == Command::kUsageError) {
      EXPECT_FALSE(line.error.empty()) << shown;
      continue;
    }
    EXPECT_EQ(line.summary, c.summary) << shown;
    EXPECT_EQ(line.notes, c.notes) << shown;
    EXPECT_EQ(line.csv, c.csv) << shown;
    EXPECT_EQ(line.pdf, c.pdf) << shown;
  }
}

// Only the first character decides: =, +, -, @, tab or carriage return puts an apostrophe inside
// the quotes, while "a=b" is left alone. Text that already starts with an apostrophe gets no
// second one, and quotes within the text are doubled.
TEST(SpreadsheetGuardTest, TextThatLooksLikeAFormulaGetsAnApostropheAmountsStayNumbers) {
  const struct {
    std::string_view text;
    std::string field;
  } cases[] = {
      {"=1+1", "\"'=1+1\""}, {"+44", "\"'+44\""},        {"-T1", "\"'-T1\""}, {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tX", "\"'\tX\""},   {"\rX", "\"'\rX\""},        {"T1", "\"T1\""},    {"a=b", "\"a=b\""},
      {"", "\"\""},          {"\"q\"", "\"\"\"q\"\"\""}, {"'x", "\"'x\""},    {"D'AR04", "\"D'AR04\""},
  };
  for (const auto& c : cases) EXPECT_EQ(SpreadsheetTextField(c.text), c.field) << c.text;

  // The difference is calculated less recorded: -2.5 - 10 = -12.5, written bare although it starts
  // with a minus, because it is an amount and not text. T2 agrees at 5 and so gets no row. The
  // reference shows both rules at once, the apostrophe and the doubled quotes.
  const std::vector<TenancyCheck> checks = {{"=HYPERLINK(\"x\")", M("10"), M("-2.5"), 1}, {"T2", M("5"), M("5"), 1}};
  EXPECT_EQ(VarianceCsv(checks),
            "reference,recorded,calculated,difference\r\n"
            "\"'=HYPERLINK(\"\"x\"\")\",10,-2.5,-12.5\r\n");
}

class SummaryNotesRunTest : public test_support::HeadlessFixture {
 protected:
  // Runs the check as a text report and returns its exit code. Output is added to what the
  // fixture's streams already hold, so a test that runs twice must empty out_ in between.
  int Check(const std::filesystem::path& database, CheckExtras extras) {
    return RunHeadlessCheck(database.string(), Streams(), Setting(), ReportFormat::kText, extras);
  }
};

// Three open tenancies, one for each outcome. T1 is due 120 with nothing recorded as paid, but has
// a receipt of 24.5, so it is recorded as owing 120 and calculated as owing 95.5. T2 agrees at 0.
// T3 has receipts and no period, and one of its receipts has a trailing blank in its revenue
// group; it yields notes but no variance.
PropertyDatabase Awkward() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false).Group("SVC", true);
  db.Tenancy("T1").Period("T1", Day(0), "120", "0", "0", "0").Receipt("T1", "RENT", "24.5");
  db.Tenancy("T2").Period("T2", Day(0), "100", "0", "100", "0").Receipt("T2", "RENT", "100");
  db.Tenancy("T3").Receipt("T3", "RENT ", "10").Receipt("T3", "RENT", "30");
  return db;
}

TEST_F(SummaryNotesRunTest, ReportThenSummaryThenNotesEachAfterABlankLine) {
  const std::filesystem::path file = Write(Awkward());
  // The first two extras are the summary and the notes. T3 counts among the 3 tenancies checked,
  // yet adds 0 to both totals, which are therefore T1's figures alone. The notes leave the exit
  // code as the variances set it.
  EXPECT_EQ(Check(file, CheckExtras{true, true, std::nullopt, {}}), kExitVariancesListed);
  EXPECT_EQ(out_.str(),
            "T1 will change from 120 owing to 95.5 owing.\n"
            "\n"
            "Checked 3 open tenancies: 1 differ. Recorded owing 120, calculated owing 95.5.\n"
            "Program: arrevance " ARREVANCE_VERSION "\n" +
                FileLineOf(file) +
                "\n"
                "\n"
                "Notes on the data:\n"
                "T3: 2 receipts but no rent periods: its receipts count towards no period, and its calculated owing "
                "is 0.\n"
                "T3: 1 receipt (total 10) has revenue group 'RENT ', which matches the rent group 'RENT' only if "
                "trailing blanks are ignored: it counts nowhere.\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(SummaryNotesRunTest, WithoutTheFlagsTheReportIsAsBefore) {
  const std::filesystem::path file = Write(Awkward());
  EXPECT_EQ(Check(file, CheckExtras{}), kExitVariancesListed);
  EXPECT_EQ(out_.str(), "T1 will change from 120 owing to 95.5 owing.\n");
  // Without this the first run's report would still stand at the front, and the StartsWith below
  // would look at the wrong run.
  out_.str("");
  EXPECT_EQ(Check(file, CheckExtras{false, true, std::nullopt, {}}), kExitVariancesListed);
  EXPECT_THAT(out_.str(), StartsWith("T1 will change from 120 owing to 95.5 owing.\n\nNotes on the data:\nT3: "));
}

TEST_F(SummaryNotesRunTest, ExplanationShowsItsTenancysNotesAndClosedMark) {
  PropertyDatabase db = Awkward();
  db.Tenancy("C1", /*closed=*/true).Period("C1", Day(0), "-50", "0", "0", "0");
  const std::filesystem::path file = Write(db);
  // Notes alone do not make a variance: T3 owes 0 both as recorded and as calculated, so the exit
  // code says there are none.
  EXPECT_EQ(RunHeadlessExplain("T3", file.string(), Streams(), Setting()), kExitNoVariances);
  EXPECT_THAT(out_.str(), HasSubstr("\nNotes on the data:\nT3: 2 receipts but no rent periods"));
  EXPECT_THAT(out_.str(), HasSubstr("\nT3: 1 receipt (total 10) has revenue group 'RENT '"));

  out_.str("");
  // T3's notes must not leak into the explanation of T2, which says instead that there is nothing
  // to note.
  EXPECT_EQ(RunHeadlessExplain("T2", file.string(), Streams(), Setting()), kExitNoVariances);
  EXPECT_THAT(out_.str(), HasSubstr("\nNotes on the data:\nNothing to note.\n"));

  out_.str("");
  // The reference is found in another letter case and printed as stored. A closed tenancy is still
  // explained, and its variance still sets the exit code.
  EXPECT_EQ(RunHeadlessExplain("c1", file.string(), Streams(), Setting()), kExitVariancesListed);
  EXPECT_THAT(out_.str(), StartsWith("Tenancy:                C1 (closed: not part of the check)\n"));
}

TEST_F(SummaryNotesRunTest, ExplanationPeriodTableAsCsv) {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false);
  // Day(31) is 2024-02-01, as January has 31 days. The second period has a negative rent due, the
  // case that fills the Credit and Differs columns.
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0").Period("T1", Day(31), "-20", "0", "0", "0");
  db.Receipt("T1", "RENT", "100");
  const std::filesystem::path file = Write(db);
  // The first period agrees at 0. In the second, -20 is recorded as owing, while the calculation
  // takes the rent due as 20 and reaches a balance of 20, so the row is marked. The total row adds
  // up the rent due, 100 + 20 = 120, and is marked too, but its Credit field stays empty. Missing
  // values, such as the receipt number, are empty fields without quotes.
  EXPECT_EQ(RunHeadlessExplain("T1", file.string(), Streams(), Setting(), ReportFormat::kCsv), kExitVariancesListed);
  EXPECT_EQ(out_.str(),
            "\"From\",\"To\",\"Rent due\",\"Extra charges\",\"Paid\",\"Extra charges paid\",\"Balance\","
            "\"Recorded paid\",\"Recorded extra charges paid\",\"Recorded owing\",\"Credit\",\"Differs\"\r\n"
            "\"2024-01-01\",\"2024-01-31\",100,0,100,0,0,100,0,0,,\r\n"
            "\"2024-02-01\",\"2024-03-02\",20,0,0,0,20,0,0,-20,\"CR\",\"*\"\r\n"
            "\"Total\",\"\",120,0,100,0,20,100,0,-20,,\"*\"\r\n"
            // After a blank line, the receipts, each as it is counted.
            "\r\n"
            "\"Date\",\"Receipt no.\",\"Revenue group\",\"Amount\",\"Counted as\"\r\n"
            "\"2024-01-01\",,\"RENT\",100,\"rent\"\r\n");
}

}  // namespace
}  // namespace arrevance
