// The aged report as PDF (arrevance --aged --pdf FILE), read back with
// poppler's pdftotext and pdfinfo: the header the check's PDF has, every
// tenancy in arrears in order with the heading row on every page it
// continues on, the totals under the last row, the tenancies in credit and
// the summary line, landscape, "Page N of M" under every page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/aged_pdf.h"
#include "app/command_line.h"
#include "app/headless.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/pdf_text.h"
#include "tests/support/program_run.h"
#include "tests/support/property_database.h"

namespace arrevance {
namespace {

using test_support::Day;
using test_support::FileContents;
using test_support::Lines;
using test_support::PropertyDatabase;
using ::testing::HasSubstr;
using ::testing::Not;

// Enough rows to need a second page, which the test asserts. The expected totals and the count of
// 89 tenancies below are worked out from this number and must change with it.
constexpr int kCount = 90;

// Pads to three digits, so 5 gives T005 and 90 gives T090, and the order of the texts is the order
// of the numbers. i must stay below 1000: with four digits the unsigned subtraction would wrap.
std::string Reference(int i) {
  std::string digits = std::to_string(i);
  return "T" + std::string(3 - digits.size(), '0') + digits;
}

// kCount tenancies owing 100 from day 0 and 50 from day 45, as of day 60;
// T005 has paid 200 and is in credit by 50 instead.
PropertyDatabase ManyInArrears() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false);
  for (int i = 1; i <= kCount; ++i) {
    const std::string reference = Reference(i);
    db.Tenancy(reference)
        .Period(reference, Day(0), "100", "0", "0", "0")
        .Period(reference, Day(45), "50", "0", "0", "0");
  }
  db.Receipt("T005", "RENT", "200");
  return db;
}

// Runs the aged report with a PDF target and reads the result back page by page with the poppler
// tools.
class AgedPdfTest : public test_support::HeadlessFixture {
 protected:
  void SetUp() override {
    // A skip raised in SetUp also keeps the test body from running, so a machine without the tools
    // reports a skip and not a failure.
    if (!test_support::PopplerInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) are not installed";
  }
  int Pages(const std::filesystem::path& pdf) const { return reader_.Pages(pdf); }
  std::string Text(const std::filesystem::path& pdf, int page) const { return reader_.Text(pdf, page); }
  int Aged(const std::filesystem::path& database, const std::filesystem::path& pdf) {
    AgedOptions options;
    // 45292 is 2024-01-01 counted in days from 1899-12-30. Sixty days later is 2024-03-01, as 2024
    // is a leap year (31 + 29).
    options.as_of = AgeingDay{45292 + 60};
    options.pdf = pdf.string();
    // The run receives the PDF writer as a callback. The paper is fixed to A4 here because the
    // page size is matched below.
    options.pdf_writer = [](const AgedPdfReport& report, const std::string& path) {
      return WriteAgedPdf(report, path, PaperSize::kA4);
    };
    return RunHeadlessAged(database.string(), Streams(), Setting(), ReportFormat::kText, options);
  }

  // Built from data_, a member of the base fixture and therefore already constructed.
  test_support::PdfReader reader_{data_.path()};
};

TEST_F(AgedPdfTest, HoldsTheHeaderEveryRowTheTotalsAndPageNumbers) {
  const std::filesystem::path database = Write(ManyInArrears());
  const std::filesystem::path pdf = data_.path() / "aged.pdf";
  ASSERT_EQ(Aged(database, pdf), kExitNoVariances) << err_.str();

  // A4 landscape: wider than high.
  std::smatch size;
  const std::string info = reader_.Info(pdf);
  ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size:\\s+([\\d.]+) x ([\\d.]+) pts \\(A4\\)"))) << info;
  EXPECT_GT(std::stod(size[1]), std::stod(size[2]));

  const int pages = Pages(pdf);
  ASSERT_GE(pages, 2);
  // As of day 60 the 100 from day 0 is 60 days old and falls in 31-60, while the 50 from day 45 is
  // 15 days old and falls in 0-30. Together they make the 150 owing.
  const std::regex row("^\\s*(T\\d{3})\\s+150\\s+2024-01-01\\s+60\\s+50\\s+100\\s+0\\s+0\\s+0\\s*$");
  const std::regex heading(
      "^\\s*Reference\\s+Owing\\s+Oldest unpaid\\s+Days\\s+0-30\\s+31-60\\s+61-90\\s+91\\+\\s+"
      "Not yet due\\s*$");
  // T005 is in credit and left out, so 89 tenancies count: 89 x 150 = 13350, 89 x 50 = 4450 and 89
  // x 100 = 8900.
  const std::regex totals("^\\s*Total\\s+13350\\s+4450\\s+8900\\s+0\\s+0\\s+0\\s*$");
  // Carried from page to page, so a row lost, repeated or out of order at a page break fails the
  // comparison.
  int next = 1;
  int totals_seen = 0;
  for (int page = 1; page <= pages; ++page) {
    const std::string text = Text(pdf, page);
    EXPECT_THAT(text, HasSubstr("Page " + std::to_string(page) + " of " + std::to_string(pages)));
    if (page == 1) {
      EXPECT_THAT(text, HasSubstr(kAgedPdfTitle));
      EXPECT_THAT(text, HasSubstr("Database: " + database.string()));
      EXPECT_THAT(text, HasSubstr("As of: 2024-03-01"));
      // The fixture's clock.
      EXPECT_THAT(text, HasSubstr("Made: 2024-06-03 09:30"));
    }
    bool rows_here = false;
    bool heading_first = false;
    for (const std::string& line : Lines(text)) {
      std::smatch match;
      if (std::regex_match(line, heading)) {
        // True only if no row came before the heading on this page; a heading that turns up after
        // a row sets it back to false and fails the check below.
        heading_first = !rows_here;
      } else if (std::regex_match(line, match, row)) {
        rows_here = true;
        if (next == 5) ++next;  // in credit
        EXPECT_EQ(match[1], Reference(next)) << line;
        ++next;
      } else if (std::regex_match(line, totals)) {
        ++totals_seen;
        EXPECT_EQ(page, pages) << "the totals come under the last row";
        // The row after T090 would be next, which proves that all the rows came before the totals.
        EXPECT_EQ(next, kCount + 1);
      }
    }
    // A page holding only the totals or the credits needs no heading row.
    if (rows_here) {
      EXPECT_TRUE(heading_first) << "page " << page;
    }
  }
  EXPECT_EQ(next, kCount + 1);
  const std::string last = Text(pdf, pages);
  EXPECT_EQ(totals_seen, 1);
  EXPECT_THAT(last, HasSubstr("In credit:"));
  // T005 owes 150 and has paid 200. The credit of 50 is shown without a sign.
  EXPECT_TRUE(std::regex_search(last, std::regex("T005\\s+50")));
  EXPECT_THAT(last, HasSubstr("Aged 89 tenancies in arrears as of 2024-03-01: total 13350; 1 in credit: total 50."));
}

TEST_F(AgedPdfTest, NotWrittenOverTheDatabaseNorWhenTheReportCannotBeMade) {
  const std::filesystem::path database = Write(ManyInArrears());
  const std::string before = FileContents(database);
  // The database is given as its own output file. The run must refuse, and the bytes compared
  // before and after show that nothing was written to it.
  EXPECT_EQ(Aged(database, database), kExitPdfNotWritten);
  EXPECT_THAT(err_.str(), HasSubstr("it is the database the report came from"));
  EXPECT_EQ(FileContents(database), before);

  // With the revenues table gone the report itself fails, so the run must end before any PDF file
  // is created.
  PropertyDatabase without = ManyInArrears();
  without.Without("revenues");
  const std::filesystem::path broken = without.WriteIn(program_folder_.path());
  const std::filesystem::path pdf = data_.path() / "none.pdf";
  EXPECT_EQ(Aged(broken, pdf), kExitNotChecked);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_THAT(err_.str(), HasSubstr("No PDF report was written"));
}

}  // namespace
}  // namespace arrevance
