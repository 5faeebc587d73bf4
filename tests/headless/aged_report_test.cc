// The aged report without the window (arrevance --aged, --check --aged and
// the ageing that ends --explain) on written databases: the text and CSV
// in full, the options on the command line, and the runs that cannot make
// the report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/aged_report.h"
#include "app/command_line.h"
#include "app/headless.h"
#include "app/text_columns.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/property_database.h"
#include "tools/jetwriter/jet_types.h"

namespace arrevance {
namespace {

using test_support::Cur;
using test_support::Day;
using test_support::kNull;
using test_support::PeriodRow;
using test_support::PropertyDatabase;
using ::testing::HasSubstr;

// Parses each argument list and compares the command it yields. For a usage error the message must
// also name the option at fault, or say that it was given twice.
TEST(AgedCommandLineTest, OptionsAndWhatTheyGoWith) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
    std::string error_part;  // for kUsageError: what the error names
  };
  // The refused values mark the limits of each option: a day must be written year first and exist
  // (2023 has no 29 February), and bucket limits must be whole, ascending and fewer than five,
  // while four are accepted. The rest are options that are repeated, lack their value or do not go
  // together.
  const Case cases[] = {
      {{"--aged"}, Command::kAged, ""},
      {{"--aged", "--as-of", "2024-03-31", "--buckets", "7,14,28,56", "a.mdb"}, Command::kAged, ""},
      {{"--aged", "--csv"}, Command::kAged, ""},
      {{"--aged", "--pdf", "out.pdf"}, Command::kAged, ""},
      {{"--check", "--aged", "--summary", "--notes"}, Command::kCheck, ""},
      {{"--explain", "T1", "--as-of", "2024-03-31"}, Command::kExplain, ""},
      {{"--aged", "--as-of", "31/03/2024"}, Command::kUsageError, "--as-of"},
      {{"--aged", "--as-of", "2023-02-29"}, Command::kUsageError, "--as-of"},
      {{"--aged", "--as-of"}, Command::kUsageError, "--as-of"},
      {{"--aged", "--as-of", "2024-01-01", "--as-of", "2024-01-02"}, Command::kUsageError, "twice"},
      {{"--aged", "--buckets", "60,30"}, Command::kUsageError, "--buckets"},
      {{"--aged", "--buckets", "30,60.5"}, Command::kUsageError, "--buckets"},
      {{"--aged", "--buckets", "1,2,3,4,5"}, Command::kUsageError, "--buckets"},
      {{"--aged", "--buckets"}, Command::kUsageError, "--buckets"},
      {{"--check", "--as-of", "2024-01-01"}, Command::kUsageError, "--as-of"},
      {{"--as-of", "2024-01-01"}, Command::kUsageError, "--as-of"},
      {{"--check", "--aged", "--csv"}, Command::kUsageError, "--csv"},
      {{"--explain", "T1", "--aged"}, Command::kUsageError, "--explain"},
      {{"--aged", "--summary"}, Command::kUsageError, "--summary"},
      {{"--aged", "--aged"}, Command::kUsageError, "twice"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    std::string shown;
    // The arguments joined into one text, so that a failure shows which case it belongs to.
    for (std::string_view argument : c.arguments) shown += std::string(argument) + " ";
    EXPECT_EQ(line.command, c.command) << shown << line.error;
    if (c.command == Command::kUsageError) {
      EXPECT_THAT(line.error, HasSubstr(c.error_part)) << shown;
    }
  }
  // The table above checks only which command results; this checks that the day and the limits
  // arrive parsed.
  const CommandLine line =
      ParseCommandLine(std::vector<std::string_view>{"--aged", "--as-of", "2024-03-31", "--buckets", "7,14"});
  EXPECT_EQ(line.as_of, ParseAgeingDay("2024-03-31"));
  EXPECT_EQ(line.limits, *AgeingLimits::Parse("7,14"));
  EXPECT_TRUE(line.aged);
}

// Names in the tenancy table; A1 owes in three buckets, with a period not
// yet due; "=B2" (a name a spreadsheet would take for a formula) owes for
// a period without a first day; C3 is in credit; D4 owes nothing.
PropertyDatabase Portfolio() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false);
  // The table gets three columns in place of its usual ones, so each tenancy row below has exactly
  // three values.
  db.ReplaceColumns("tenancy", {jetwriter::TextColumn("reference", 20), jetwriter::TextColumn("tenant_name", 50),
                                jetwriter::BooleanColumn("closed_yn")});
  db.Row("tenancy", {"A1", "Zoë Ångström", false})
      .Row("tenancy", {"=B2", "+Formula", false})
      .Row("tenancy", {"C3", "Carl Credit", false})
      .Row("tenancy", {"D4", "Dee Settled", false});
  // Day 0 is 2024-01-01; the report is as of 2024-03-31 (day 90).
  db.Period("A1", Day(0), "100", "0", "0", "0")
      .Period("A1", Day(59), "100", "0", "0", "0")
      .Period("A1", Day(60), "100.25", "0", "0", "0")
      .Period("A1", Day(91), "50", "0", "0", "0")
      .Receipt("A1", "RENT", "40");
  // Both leading fields are Null, so the 10 owed has no day to be aged from.
  db.Period("=B2", PeriodRow{kNull, kNull, Cur("10"), Cur("0"), Cur("0"), Cur("0")});
  // 100 charged less 112.5 received leaves -12.5, a credit.
  db.Period("C3", Day(0), "100", "0", "0", "0").Receipt("C3", "RENT", "112.5");
  // Charges and receipts cancel out, so D4 is neither in arrears nor in credit and appears in no
  // list.
  db.Period("D4", Day(0), "100", "0", "0", "0").Receipt("D4", "RENT", "100");
  return db;
}

// Runs the report on a written database, with the day fixed to 2024-03-31 unless a test chooses
// otherwise.
class AgedRunTest : public test_support::HeadlessFixture {
 protected:
  int Aged(const std::filesystem::path& file, ReportFormat format, const char* as_of = "2024-03-31") {
    AgedOptions options;
    // Null leaves the day unset, and the run then takes it from the fixture's clock.
    if (as_of != nullptr) options.as_of = ParseAgeingDay(as_of);
    return RunHeadlessAged(file.string(), Streams(), Setting(), format, options);
  }
};

// Compares the whole text, so spacing counts as much as the figures. The names with two-byte
// letters must line up by the width shown, not by their bytes. The totals cover the arrears alone,
// 310.25 + 10 = 320.25, with the credit kept apart. The undated period has neither a day nor a
// number of days, and its 10 stands in the last bucket.
TEST_F(AgedRunTest, TextReportAlignsEveryColumnAndAddsUp) {
  const std::filesystem::path file = Write(Portfolio());
  EXPECT_EQ(Aged(file, ReportFormat::kText), kExitNoVariances) << err_.str();
  // A1: 350.25 owing less 40 received, set against its oldest period: 60
  // of day 0 (90 days: 61-90), 100 of day 59 (31 days), 100.25 of day 60
  // (30 days), 50 not yet due (day 91).
  EXPECT_EQ(out_.str(),
            "Reference  Tenant         Owing  Oldest unpaid  Days    0-30  31-60  61-90  91+  Not yet due\n"
            "A1         Zoë Ångström  310.25  2024-01-01       90  100.25    100     60    0           50\n"
            "=B2        +Formula          10                            0      0      0   10            0\n"
            "Total                    320.25                       100.25    100     60   10           50\n"
            "\n"
            "In credit:\n"
            "  C3  Carl Credit  12.5\n"
            "\n"
            "=B2: a rent period without a period_from (Null) is unpaid; it is counted in the oldest bucket (91+ "
            "days).\n"
            "\n"
            "Aged 2 tenancies in arrears as of 2024-03-31: total 320.25; 1 in credit: total 12.5.\n");
  EXPECT_EQ(err_.str(), "");
}

// Two limits give three buckets, whose column names are built from 30 and 60; the 60 that A1 owes
// for 90 days now falls in the open-ended one. Unlike the text report, the CSV puts an apostrophe
// before names starting with = or +, so that a spreadsheet does not run them as formulas. A credit
// is a negative amount with the remaining cells empty, and D4, which owes nothing, has no line.
TEST_F(AgedRunTest, CsvHasEveryTenancyGuardedAndBucketsNamedByTheirLimits) {
  PropertyDatabase db = Portfolio();
  const std::filesystem::path file = Write(db);
  AgedOptions options;
  options.as_of = ParseAgeingDay("2024-03-31");
  options.limits = *AgeingLimits::Parse("30,60");
  EXPECT_EQ(RunHeadlessAged(file.string(), Streams(), Setting(), ReportFormat::kCsv, options), kExitNoVariances);
  EXPECT_EQ(out_.str(),
            "reference,tenant_name,calculated_owing,oldest_unpaid_from,days_in_arrears,days_0_30,days_31_60,"
            "days_61_plus,not_yet_due\r\n"
            "\"A1\",\"Zoë Ångström\",310.25,2024-01-01,90,100.25,100,60,50\r\n"
            "\"'=B2\",\"'+Formula\",10,,,0,0,10,0\r\n"
            "\"C3\",\"Carl Credit\",-12.5,,,,,,\r\n");
}

// The database keeps its usual tenancy columns, which give the report no names. With nobody in
// credit the heading "In credit:" is still printed, with nothing under it.
TEST_F(AgedRunTest, WithoutNamesTheNameColumnIsLeftOutAndTodayIsTheClocks) {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false).Tenancy("T1").Period("T1", Day(100), "75.5", "0", "0", "0");
  const std::filesystem::path file = Write(db);
  // The fixture's clock stands at 2024-06-03 (day 154): 54 days.
  EXPECT_EQ(Aged(file, ReportFormat::kText, nullptr), kExitNoVariances);
  EXPECT_EQ(out_.str(),
            "Reference  Owing  Oldest unpaid  Days  0-30  31-60  61-90  91+  Not yet due\n"
            "T1          75.5  2024-04-10       54     0   75.5      0    0            0\n"
            "Total       75.5                          0   75.5      0    0            0\n"
            "\n"
            "In credit:\n"
            "\n"
            "Aged 1 tenancies in arrears as of 2024-06-03: total 75.5; 0 in credit: total 0.\n");
}

// The same database ends with kExitNoVariances when only the aged report is made. Here the check
// found variances, and its status must not be replaced by that of the report following it.
TEST_F(AgedRunTest, CheckThenAgedFromOneRunKeepsTheChecksStatus) {
  const std::filesystem::path file = Write(Portfolio());
  AgedOptions options;
  options.as_of = ParseAgeingDay("2024-03-31");
  const int status = RunHeadlessCheck(file.string(), Streams(), Setting(), ReportFormat::kText, {}, nullptr, options);
  EXPECT_EQ(status, kExitVariancesListed);
  const std::string out = out_.str();
  // The stored figure of 350.25 leaves out the receipt of 40, hence the change to 310.25.
  const std::string check = "A1 will change from 350.25 owing to 310.25 owing.\n";
  ASSERT_EQ(out.substr(0, check.size()), check) << out;
  // The match starts at the newline before the heading. The character in front of it must be a
  // newline too, which makes one blank line. Going back one is in range, because the check's line
  // has just been found at the start.
  const std::size_t aged = out.find("\nReference  Tenant");
  ASSERT_NE(aged, std::string::npos) << out;
  // The check's lines, then one blank line, then the aged report.
  EXPECT_EQ(out.substr(aged - 1, 2), "\n\n");
  EXPECT_THAT(out, HasSubstr("Aged 2 tenancies in arrears as of 2024-03-31: total 320.25; 1 in credit: total 12.5."));
}

// Covers a missing table and a missing file. Both end with the same status and leave the output
// empty, so a redirected CSV never holds half a report.
TEST_F(AgedRunTest, AReportThatCannotBeMadeSaysWhyAndWritesNothing) {
  PropertyDatabase db = Portfolio();
  db.Without("rent_periods");
  const std::filesystem::path file = Write(db);
  EXPECT_EQ(Aged(file, ReportFormat::kCsv), kExitNotChecked);
  EXPECT_EQ(out_.str(), "");
  EXPECT_THAT(err_.str(), HasSubstr("The aged report could not be made: the table 'rent_periods' could not be read."));

  out_.str("");
  EXPECT_EQ(Aged(data_.path() / "missing.mdb", ReportFormat::kText), kExitNotChecked);
  EXPECT_EQ(out_.str(), "");
}

// Follows the ageing through three explanations: a tenancy in arrears, one in credit, and the CSV
// form, which has none.
TEST_F(AgedRunTest, ExplanationEndsWithTheTenancysAgeing) {
  const std::filesystem::path file = Write(Portfolio());
  AgedOptions options;
  options.as_of = ParseAgeingDay("2024-03-31");
  EXPECT_EQ(RunHeadlessExplain("A1", file.string(), Streams(), Setting(), ReportFormat::kText, options),
            kExitVariancesListed);
  // The same split as in the full report: the 40 received goes against the oldest period, leaving
  // 60 of its 100 in 61-90 days.
  const std::string ageing =
      "\nAgeing as of 2024-03-31:\n"
      "  0-30 days: 100.25; 31-60 days: 100; 61-90 days: 60; 91+ days: 0; not yet due: 50.\n"
      "  Oldest unpaid period from 2024-01-01, 90 days.\n";
  const std::string out = out_.str();
  // Must hold before the next line, where the subtraction would wrap around on a shorter output.
  ASSERT_GE(out.size(), ageing.size());
  EXPECT_EQ(out.substr(out.size() - ageing.size()), ageing) << out;

  // The stream collects the output of each run, so it is emptied to keep the first explanation out
  // of this search.
  out_.str("");
  EXPECT_EQ(RunHeadlessExplain("C3", file.string(), Streams(), Setting(), ReportFormat::kText, options),
            kExitVariancesListed);
  EXPECT_THAT(out_.str(), HasSubstr("Ageing as of 2024-03-31:\n  In credit by 12.5: nothing is owed.\n"));
  // The CSV is the period table alone.
  out_.str("");
  EXPECT_EQ(RunHeadlessExplain("A1", file.string(), Streams(), Setting(), ReportFormat::kCsv, options),
            kExitVariancesListed);
  EXPECT_THAT(out_.str(), ::testing::Not(HasSubstr("Ageing")));
}

// The text report lays its rows out in one buffer; the table the window
// and the PDF show is the plain form of the same cells. Laid out cell by
// cell here, the table must give the text byte for byte, over amounts at
// the edges of Money, names of several bytes a letter, empty cells and
// either separator.
std::string PlainAligned(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
                         const std::vector<bool>& right) {
  std::string line;
  // Cells are joined by two spaces. A last cell that is left-aligned is not padded, and spaces
  // left at the end by an empty last cell are cut off, so no line ends in blanks.
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (c > 0) line += "  ";
    line += c + 1 == cells.size() && !right[c] ? cells[c] : Padded(cells[c], widths[c], right[c]);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

// The plain counterpart of AgedReportText, built in two passes: the first finds the widest cell of
// each column, the second pads to it. It shares MakeAgedTable and the summary line with the
// program, so what the comparison tests is the layout.
std::string PlainText(const AgeingReport& report, char separator) {
  const AgedTable table = MakeAgedTable(report, separator);
  std::vector<std::size_t> widths(table.headings.size(), 0);
  auto widen = [&](std::vector<std::size_t>& into, const std::vector<std::string>& cells) {
    // Indexes the widths by cell, so a line must not have more cells than there are columns.
    for (std::size_t c = 0; c < cells.size(); ++c) into[c] = std::max(into[c], ShownWidth(cells[c]));
  };
  widen(widths, table.headings);
  for (const std::vector<std::string>& row : table.rows) widen(widths, row);
  // The totals count as well, since a sum is often wider than any of its parts.
  widen(widths, table.totals);
  std::string text = PlainAligned(table.headings, widths, table.right_aligned);
  for (const std::vector<std::string>& row : table.rows) text += PlainAligned(row, widths, table.right_aligned);
  text += PlainAligned(table.totals, widths, table.right_aligned);
  text += "\nIn credit:\n";
  // The credits are aligned on their own, apart from the table above: reference, name and amount,
  // or only reference and amount when there are no names.
  std::vector<std::size_t> credit_widths(report.has_tenant_names ? 3 : 2, 0);
  for (const std::vector<std::string>& line : table.credits) widen(credit_widths, line);
  std::vector<bool> credit_right(credit_widths.size(), false);
  // The amount is the last cell in either form.
  credit_right.back() = true;
  for (const std::vector<std::string>& line : table.credits)
    text += "  " + PlainAligned(line, credit_widths, credit_right);
  if (!table.notes.empty()) text += "\n";
  for (const std::string& note : table.notes) text += note + "\n";
  return text + "\n" + AgeingSummaryLine(report, separator) + "\n";
}

// Fills a report by hand with extreme values and compares both layouts for each mix of names and
// separator. The figures need not add up, as they are only laid out here and not computed.
TEST(AgedTextTest, IsTheTablesCellsAlignedWhateverTheirWidths) {
  // One step of the scaled amount, the smallest that can be shown, which needs all the decimals.
  const Money tiny = Money::FromScaled(1);
  auto in_arrears = [&](std::string reference, std::string name, Money owing, std::optional<AgeingDay> from) {
    TenancyAgeing ageing;
    ageing.reference = std::move(reference);
    ageing.tenant_name = std::move(name);
    ageing.calculated_owing = owing;
    // One amount for each bucket of the default limits, 0-30, 31-60, 61-90 and 91+.
    ageing.buckets = {owing, Money::Zero(), tiny, Money::Zero()};
    ageing.not_yet_due = Money::Zero();
    ageing.oldest_unpaid_from = from;
    // Six digits, wider than the heading "Days", so that here a cell and not the heading sets the
    // column's width.
    ageing.days_in_arrears = from ? 123456 : 0;
    ageing.undated_unpaid = !from;
    return ageing;
  };
  AgeingReport report;
  report.as_of = *ParseAgeingDay("2024-03-31");
  report.arrears.push_back(in_arrears("A1", "Zoë Ångström", Money::Max(), ParseAgeingDay("2024-01-01")));
  // Without a day the tenancy is marked as undated, which takes the path of the empty date.
  report.arrears.push_back(in_arrears("Ünïcödé-Réf", "", tiny, std::nullopt));
  report.arrears.push_back(
      in_arrears("B", "A name far wider than any amount", Money::FromScaled(-1), ParseAgeingDay("0100-01-01")));
  report.arrears.push_back(in_arrears("", "", Money::Zero(), ParseAgeingDay("2024-01-01")));
  // Credits are shown without their sign, -12.5 as 12.5. The lowest amount here is therefore one
  // step above Money::Min(), since the lowest value of a two's-complement number has no positive
  // counterpart.
  for (const Money owing : {Money::FromScaled(-1), Money::Min() + Money::FromScaled(1), Money::FromScaled(-12345)}) {
    TenancyAgeing credit;
    // Numbered by the size before the push, giving C0, C1 and C2; only C0 gets a name, so the
    // others leave an empty cell in the middle.
    credit.reference = "C" + std::to_string(report.credits.size());
    credit.tenant_name = report.credits.empty() ? "Çredit" : "";
    credit.calculated_owing = owing;
    report.credits.push_back(credit);
  }
  // Set apart from the rows so that the totals alone can decide a column's width, including a
  // negative amount in a bucket.
  report.totals.calculated_owing = Money::Min();
  report.totals.buckets = {Money::Max(), tiny, Money::Zero(), Money::FromScaled(-5000)};
  report.totals.credit = Money::Max();
  for (const bool names : {true, false}) {
    report.has_tenant_names = names;
    for (const char separator : {'.', ','}) {
      EXPECT_EQ(AgedReportText(report, separator), PlainText(report, separator)) << names << separator;
    }
    // A report without arrears or credits still has its headings and totals. The buckets are
    // filled with one zero per limit range because the totals line needs a cell under each bucket
    // heading.
    AgeingReport empty;
    empty.has_tenant_names = names;
    empty.totals.buckets.assign(empty.limits.bucket_count(), Money::Zero());
    EXPECT_EQ(AgedReportText(empty, '.'), PlainText(empty, '.')) << names;
  }
}

}  // namespace
}  // namespace arrevance
