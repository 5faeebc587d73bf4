// The report as PDF (arrevance --check --pdf FILE), read back with poppler's
// pdftotext and pdfinfo: the header, every variance in the table's order,
// the notes, a page number on every page and the table's heading on every
// page it continues on; the paper each locale prints on; and a file that
// cannot be written, which leaves nothing behind and says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/report_pdf.h"
#include "platform/system.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/pdf_text.h"
#include "tests/support/program_run.h"
#include "tests/support/property_database.h"

namespace arrevance {
namespace {

using test_support::Day;
using test_support::FileContents;
using test_support::InstalledProgram;
using test_support::Lines;
using test_support::ProgramRun;
using test_support::PropertyDatabase;
using test_support::TempFolder;
using ::testing::HasSubstr;
using ::testing::Not;

// The text with every run of white space made one blank.
std::string Flat(const std::string& text) {
  std::string flat;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
    if (!blank) {
      flat += c;
    } else if (!flat.empty() && flat.back() != ' ') {
      flat += ' ';
    }
  }
  return flat;
}

// kCount open tenancies that each differ (recorded 100, calculated 89.5;
// T007 with a credit besides), and a receipt of no tenancy: several pages.
constexpr int kCount = 130;

std::string Reference(int i) {
  std::string digits = std::to_string(i);
  return "T" + std::string(3 - digits.size(), '0') + digits;
}

PropertyDatabase ManyVariances() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false);
  for (int i = 1; i <= kCount; ++i) {
    const std::string reference = Reference(i);
    db.Tenancy(reference).Period(reference, Day(0), "100", "0", "0", "0").Receipt(reference, "RENT", "10.5");
  }
  db.Period("T007", Day(31), "-20", "0", "0", "0");
  db.Receipt("X99", "RENT", "5");
  return db;
}

class PdfReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::PopplerInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) are not installed";
  }

  std::string Info(const std::filesystem::path& pdf) const { return reader_.Info(pdf); }
  int Pages(const std::filesystem::path& pdf) const { return reader_.Pages(pdf); }
  std::string Text(const std::filesystem::path& pdf, int page = 0) const { return reader_.Text(pdf, page); }

  TempFolder install_;
  TempFolder data_;
  test_support::PdfReader reader_{data_.path()};
  InstalledProgram program_{install_.path()};
};

TEST_F(PdfReportTest, HoldsTheHeaderEveryVarianceTheNotesAndPageNumbers) {
  const std::filesystem::path database = data_.path() / "property.mdb";
  ManyVariances().Write(database);
  const std::filesystem::path pdf = data_.path() / "report.pdf";

  const ProgramRun run = program_.Run({"--check", "--summary", "--notes", "--pdf", pdf.string(), database.string()});
  ASSERT_EQ(run.status, kExitVariancesListed) << run.err;
  EXPECT_EQ(run.err, "");

  const int pages = Pages(pdf);
  ASSERT_GE(pages, 3);
  const std::string text = Text(pdf);
  EXPECT_THAT(text, HasSubstr(kPdfTitle));
  EXPECT_THAT(text, HasSubstr("Database: " + database.string()));
  EXPECT_TRUE(std::regex_search(text, std::regex("Checked: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d")));
  // The summary and the notes as the terminal showed them.
  const std::vector<std::string> out = Lines(run.out);
  const auto summary = std::find_if(
      out.begin(), out.end(), [](const std::string& line) { return line.rfind("Checked 130 open tenancies", 0) == 0; });
  ASSERT_NE(summary, out.end()) << run.out;
  EXPECT_THAT(text, HasSubstr(*summary));
  const auto heading = std::find(out.begin(), out.end(), "Notes on the data:");
  ASSERT_NE(heading, out.end());
  ASSERT_EQ(out.end() - heading, 3) << run.out;  // the credit and the receipt of no tenancy
  const std::string flat = Flat(text);
  for (auto note = heading; note != out.end(); ++note) EXPECT_THAT(flat, HasSubstr(Flat(*note)));
  EXPECT_LT(flat.find("Notes on the data:"), flat.find(Flat(*(heading + 1))));

  // Every variance, whole on one line of one page, in the report's order;
  // the table's heading at the top of each page that holds rows.
  const std::regex row("^\\s*(T\\d{3})\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s*$");
  const std::regex table_heading("^\\s*Reference\\s+Recorded\\s+Calculated\\s+Difference\\s*$");
  int next = 1;
  for (int page = 1; page <= pages; ++page) {
    const std::string page_text = Text(pdf, page);
    EXPECT_THAT(page_text, HasSubstr("Page " + std::to_string(page) + " of " + std::to_string(pages)));
    bool rows_here = false;
    bool heading_first = false;
    for (const std::string& line : Lines(page_text)) {
      std::smatch match;
      if (std::regex_match(line, table_heading)) {
        heading_first = !rows_here;
        continue;
      }
      if (!std::regex_match(line, match, row)) continue;
      rows_here = true;
      ASSERT_EQ(match[1], Reference(next)) << line;
      const bool credit = next == 7;
      EXPECT_EQ(match[2], credit ? "80" : "100") << line;
      EXPECT_EQ(match[3], credit ? "109.5" : "89.5") << line;
      EXPECT_EQ(match[4], credit ? "29.5" : "-10.5") << line;
      ++next;
    }
    if (rows_here) {
      EXPECT_TRUE(heading_first) << "page " << page;
    }
  }
  EXPECT_EQ(next, kCount + 1);
}

TEST_F(PdfReportTest, TheHeaderNamesTheProgramAndTheFilesFingerprint) {
  const std::filesystem::path database = data_.path() / "property.mdb";
  ManyVariances().Write(database);
  const std::filesystem::path pdf = data_.path() / "report.pdf";
  const ProgramRun run = program_.Run({"--check", "--summary", "--pdf", pdf.string(), database.string()});
  ASSERT_EQ(run.status, kExitVariancesListed) << run.err;

  // The same two lines as after the summary on the terminal, the digest
  // that of sha256sum.
  const std::vector<std::string> out = Lines(run.out);
  const auto program = std::find(out.begin(), out.end(), "Program: arrevance " ARREVANCE_VERSION);
  ASSERT_NE(program, out.end()) << run.out;
  ASSERT_NE(program + 1, out.end());
  const std::string file_line = *(program + 1);
  const std::string sha256sum = test_support::ToolOutput("sha256sum", {database.string()}, data_.path()).substr(0, 64);
  EXPECT_EQ(file_line,
            "File: " + std::to_string(std::filesystem::file_size(database)) + " bytes, SHA-256 " + sha256sum);
  const std::string text = Text(pdf, 1);
  EXPECT_THAT(text, HasSubstr("Program: arrevance " ARREVANCE_VERSION));
  EXPECT_THAT(Flat(text), HasSubstr(Flat(file_line)));
}

TEST_F(PdfReportTest, PaperAndAmountsFollowTheLocale) {
  const std::filesystem::path database = data_.path() / "property.mdb";
  ManyVariances().Write(database);
  const struct {
    const char* locale;
    const char* paper;
    const char* amount;  // T001's difference
  } cases[] = {
      {"en_US.UTF-8", "(letter)", "-10.5"}, {"de_DE.UTF-8", "(A4)", "-10,5"}, {"en_GB.UTF-8", "(A4)", "-10.5"}};
  for (const auto& c : cases) {
    const std::filesystem::path pdf = data_.path() / (std::string(c.locale) + ".pdf");
    const ProgramRun run = program_.RunInLocale({"--check", "--pdf", pdf.string(), database.string()}, c.locale);
    ASSERT_EQ(run.status, kExitVariancesListed) << c.locale << run.err;
    EXPECT_THAT(Info(pdf), HasSubstr(c.paper)) << c.locale;
    EXPECT_TRUE(std::regex_search(Text(pdf, 1), std::regex("T001\\s+100\\s+89.5\\s+" + std::string(c.amount))))
        << c.locale;
  }
}

// The tenancy statement of the demo's YOUN25, whose deposit is no rent:
// the parties from options and tenancy, each period with its running
// balance, the receipts with the deposit said not to be counted, and the
// amount owing; read back with pdftotext.
TEST_F(PdfReportTest, StatementHoldsThePartiesPeriodsReceiptsAndOwing) {
  const std::filesystem::path pdf = data_.path() / "statement.pdf";
  const ProgramRun run = program_.Run({"--explain", "YOUN25", "--pdf", pdf.string(), ARREVANCE_DEMO_DATABASE});
  EXPECT_EQ(run.status, kExitVariancesListed) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string text = Text(pdf);
  for (const char* expected :
       {"Harbourside Lettings Ltd", "Statement of account", "Tenancy: YOUN25", "Aisha Young", "Rent periods", "Running",
        "2023-01-01", "Receipts", "not counted: revenue group DEP", "Amount owing: 0.00"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // Every one of the 25 receipts is there: 24 of rent and the deposit.
  std::size_t rent = 0;
  for (std::size_t at = text.find(" rent\n"); at != std::string::npos; at = text.find(" rent\n", at + 1)) ++rent;
  EXPECT_EQ(rent, 24u) << text;
  // Numbered as the report's pages are, each page under its text: its own
  // number, of as many as the file has.
  const int pages = Pages(pdf);
  ASSERT_GE(pages, 2) << "the statement of 25 receipts and their periods fills more than a page";
  for (int page = 1; page <= pages; ++page) {
    const std::vector<std::string> lines = Lines(Text(pdf, page));
    const auto numbered = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return std::regex_search(line, std::regex("Page \\d+ of \\d+"));
    });
    ASSERT_NE(numbered, lines.end()) << "page " << page;
    // A table continued from the page before is headed again: no page
    // begins with a row of dates.
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find_first_not_of(" \f") != std::string::npos;
    });
    EXPECT_FALSE(std::regex_search(*first, std::regex("^[\\s\\f]*\\d{4}-\\d\\d-\\d\\d\\s")))
        << "page " << page << ": " << *first;
    EXPECT_EQ(Flat(*numbered), PageNumberText(page, pages)) << "page " << page;
    // The last line of text on the page.
    EXPECT_TRUE(std::all_of(numbered + 1, lines.end(),
                            [](const std::string& line) { return line.find_first_not_of(" \f") == std::string::npos; }))
        << "page " << page;
  }
}

// A statement is never written over its database, and a file that cannot
// be written is said.
TEST_F(PdfReportTest, StatementOverTheDatabaseIsRefused) {
  const std::filesystem::path copy = data_.path() / "property.mdb";
  std::filesystem::copy_file(ARREVANCE_DEMO_DATABASE, copy);
  const auto before = std::filesystem::file_size(copy);
  const ProgramRun run = program_.Run({"--explain", "YOUN25", "--pdf", copy.string(), copy.string()});
  EXPECT_EQ(run.status, kExitPdfNotWritten);
  EXPECT_NE(run.err.find("The statement could not be written as PDF to"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("it is the database the statement came from"), std::string::npos) << run.err;
  EXPECT_EQ(std::filesystem::file_size(copy), before);
}

TEST(PaperSizeTest, LetterWhereTheTerritoryPrintsOnItA4Elsewhere) {
  const struct {
    const char* locale;
    PaperSize paper;
  } cases[] = {{"en_US", PaperSize::kLetter}, {"es_US", PaperSize::kLetter}, {"en_CA", PaperSize::kLetter},
               {"fr_CA", PaperSize::kLetter}, {"es_MX", PaperSize::kLetter}, {"en_PH", PaperSize::kLetter},
               {"es_CL", PaperSize::kLetter}, {"en_GB", PaperSize::kA4},     {"de_DE", PaperSize::kA4},
               {"fr_FR", PaperSize::kA4},     {"ja_JP", PaperSize::kA4},     {"en_AU", PaperSize::kA4},
               {"C", PaperSize::kA4}};
  for (const auto& c : cases) EXPECT_EQ(PaperSizeOf(QLocale(QString::fromUtf8(c.locale))), c.paper) << c.locale;
}

TEST_F(PdfReportTest, FileThatCannotBeWrittenIsSaidAndLeavesNothingBehind) {
  const std::filesystem::path database = data_.path() / "property.mdb";
  ManyVariances().Write(database);
  const std::filesystem::path folder = data_.path() / "out";
  std::filesystem::create_directory(folder);
  const std::filesystem::path kept = folder / "kept.pdf";
  { std::ofstream(kept) << "the report of last month"; }
  std::filesystem::create_directory(folder / "a-folder.pdf");
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // The sizes of the whole file and of the report on standard output, for a
  // limit on the size of files between them.
  const std::filesystem::path whole = data_.path() / "whole.pdf";
  const ProgramRun written = program_.Run({"--check", "--pdf", whole.string(), database.string()});
  ASSERT_EQ(written.status, kExitVariancesListed) << written.err;
  const std::uintmax_t size = std::filesystem::file_size(whole);
  ASSERT_LT(written.out.size() + 4096, size);
  // In the 512-byte blocks of the shell's ulimit.
  const std::string blocks = std::to_string((written.out.size() + size) / 2 / 512);
  const std::vector<std::string> before = listing();

  const struct {
    const char* name;
    std::filesystem::path pdf;
    std::vector<std::string> prefix;
    const char* reason;
  } cases[] = {
      {"a missing folder", folder / "missing" / "report.pdf", {}, "No such file or directory"},
      {"a folder", folder / "a-folder.pdf", {}, ""},
      {"the database itself", database, {}, "it is the database the report came from"},
      // Files may not grow past half-way between the report on standard
      // output and the PDF file: the writing fails part-way.
      {"a write cut short",
       kept,
       {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f " + blocks + "; exec \"$0\" \"$@\""},
       "File too large"},
  };
  const std::string database_bytes = FileContents(database);
  for (const auto& c : cases) {
    const ProgramRun run = program_.Run({"--check", "--pdf", c.pdf.string(), database.string()}, c.prefix);
    EXPECT_EQ(run.status, kExitPdfNotWritten)
        << c.name << ": " << run.err << " (files up to " << blocks << " blocks; the PDF is " << size << " bytes)";
    EXPECT_THAT(run.out, HasSubstr("T130 will change from 100 owing to 89.5 owing.")) << c.name;
    EXPECT_THAT(run.err, HasSubstr("The report could not be written as PDF to\n" + c.pdf.string() + "\n")) << c.name;
    EXPECT_THAT(run.err, HasSubstr(c.reason)) << c.name;
    EXPECT_EQ(listing(), before) << c.name;
  }
  EXPECT_EQ(FileContents(kept), "the report of last month");
  EXPECT_EQ(FileContents(database), database_bytes);
}

// A report replaces only a regular file: what is not one (wherever a link
// leads) is refused and left as it was, and so is the file the program's
// own output goes to; a link to a regular file leads the report there and
// stays a link.
TEST_F(PdfReportTest, WhatIsNotARegularFileIsNeverReplaced) {
  if (platform::IsWindows()) GTEST_SKIP() << "FIFOs, sockets, device nodes and /proc are POSIX's";
  const std::filesystem::path database = data_.path() / "property.mdb";
  ManyVariances().Write(database);
  const std::filesystem::path folder = data_.path() / "out";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(test_support::MakeFifo(folder / "fifo.pdf"));
  ASSERT_TRUE(test_support::MakeSocket(folder / "socket.pdf"));
  std::filesystem::create_directory(folder / "folder.pdf");
  std::filesystem::create_symlink("fifo.pdf", folder / "to-fifo.pdf");
  std::filesystem::create_symlink("folder.pdf", folder / "to-folder.pdf");
  std::filesystem::create_symlink("/proc/self/fd/1", folder / "to-output.pdf");
  // Never a link to the system's own /dev/null: a program that got this
  // wrong would replace it for the whole machine. A device of the folder's
  // own stands for it.
  const bool device = test_support::MakeNullDevice(folder / "device.pdf");
  if (device) std::filesystem::create_symlink("device.pdf", folder / "to-device.pdf");
  const auto listing = [&] {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      entries.push_back(entry.path().filename().string() + " " +
                        std::to_string(static_cast<int>(std::filesystem::symlink_status(entry.path()).type())));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  const std::vector<std::string> before = listing();
  std::vector<std::string> names = {"fifo.pdf",    "socket.pdf",    "folder.pdf",
                                    "to-fifo.pdf", "to-folder.pdf", "to-output.pdf"};
  if (device) names.insert(names.end(), {"device.pdf", "to-device.pdf"});
  for (const std::string& name : names) {
    const std::filesystem::path pdf = folder / name;
    const ProgramRun run = program_.Run({"--check", "--pdf", pdf.string(), database.string()});
    EXPECT_EQ(run.status, kExitPdfNotWritten) << name << ": " << run.err;
    EXPECT_THAT(run.out, HasSubstr("T130 will change from 100 owing to 89.5 owing.")) << name;
    EXPECT_THAT(run.err, HasSubstr("The report could not be written as PDF to\n" + pdf.string() + "\n")) << name;
    const char* reason =
        name == "to-output.pdf" ? "it is the file this program's own output goes to" : "it is not a regular file";
    EXPECT_THAT(run.err, HasSubstr(reason)) << name;
    EXPECT_EQ(listing(), before) << name;
  }
  if (!device) std::cout << "[ SKIPPED ] a device node in the folder: only root may make one\n";

  // Through a link (and a link to that link) to a regular file.
  const std::filesystem::path kept = folder / "kept.pdf";
  { std::ofstream(kept) << "the report of last month"; }
  std::filesystem::create_symlink("kept.pdf", folder / "link.pdf");
  std::filesystem::create_symlink(folder / "link.pdf", data_.path() / "link-to-link.pdf");
  const ProgramRun run =
      program_.Run({"--check", "--pdf", (data_.path() / "link-to-link.pdf").string(), database.string()});
  ASSERT_EQ(run.status, kExitVariancesListed) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.pdf"));
  EXPECT_TRUE(std::filesystem::is_symlink(data_.path() / "link-to-link.pdf"));
  EXPECT_EQ(FileContents(kept).rfind("%PDF-", 0), 0u);
  EXPECT_THAT(Text(kept, 1), HasSubstr("T001"));
}

// A reference as long as a Text field holds (255 characters, with no blank
// to break it at) wraps within its column: every amount stays on the page,
// on the reference's first line, and the reference is there whole. A
// bidirectional control in a reference is shown as its escape, not obeyed.
TEST_F(PdfReportTest, LongReferencesWrapAndKeepEveryAmountOnThePage) {
  std::string longest;
  for (int i = 0; longest.size() < 255; ++i) longest += static_cast<char>('A' + i % 26);
  const std::string reversed =
      "\xE2\x80\xAE"
      "KCAB";
  PropertyDatabase db;
  db.WidestCodes().RentGroup("RENT").Group("RENT", false);
  for (const std::string& reference : {longest, reversed, std::string("T001")}) {
    db.Tenancy(reference).Period(reference, Day(0), "100", "0", "0", "0").Receipt(reference, "RENT", "10.5");
  }
  const std::filesystem::path database = data_.path() / "property.mdb";
  db.Write(database);
  const std::filesystem::path pdf = data_.path() / "report.pdf";

  const ProgramRun run = program_.Run({"--check", "--pdf", pdf.string(), database.string()});
  ASSERT_EQ(run.status, kExitVariancesListed) << run.err;
  const std::string text = Text(pdf);
  const std::regex amounts("^\\s*(\\S+)\\s+100\\s+89\\.5\\s+-10\\.5\\s*$");
  std::vector<std::string> first_parts;
  std::string joined;
  bool in_long = false;
  for (const std::string& line : Lines(text)) {
    std::smatch match;
    const bool row = std::regex_match(line, match, amounts);
    if (row) first_parts.push_back(match[1]);
    if (row && longest.rfind(match[1], 0) == 0) {
      in_long = true;
      joined = match[1];
    } else if (in_long && !row && !line.empty() && line.find_first_not_of(' ') != std::string::npos &&
               longest.find(Flat(line).substr(Flat(line).find_first_not_of(' '))) != std::string::npos) {
      joined += Flat(line).substr(Flat(line).find_first_not_of(' '));
    } else {
      in_long = false;
    }
  }
  // Each of the three rows with its three amounts, on the page.
  ASSERT_EQ(first_parts.size(), 3u) << text;
  EXPECT_LT(first_parts[0].size(), longest.size()) << "the long reference wraps";
  EXPECT_EQ(joined, longest) << text;
  EXPECT_THAT(text, HasSubstr("\\u202eKCAB"));
  EXPECT_THAT(text, Not(HasSubstr(reversed)));
}

TEST_F(PdfReportTest, CheckNotCompletedWritesNoFile) {
  PropertyDatabase db = ManyVariances();
  db.Without("rent_periods");
  const std::filesystem::path database = data_.path() / "property.mdb";
  db.Write(database);
  const std::filesystem::path pdf = data_.path() / "report.pdf";

  // As the report and as CSV.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--check", "--pdf", pdf.string(), database.string()},
        std::vector<std::string>{"--check", "--csv", "--pdf", pdf.string(), database.string()}}) {
    const ProgramRun run = program_.Run(arguments);
    EXPECT_EQ(run.status, kExitNotChecked) << arguments[1];
    EXPECT_THAT(run.err, HasSubstr("No PDF report was written: the check could not be completed.")) << arguments[1];
    EXPECT_FALSE(std::filesystem::exists(pdf)) << arguments[1];
  }
}

TEST_F(PdfReportTest, CleanCheckSaysSoInPlaceOfTheTable) {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false).Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0");
  db.Receipt("T1", "RENT", "100");
  const std::filesystem::path database = data_.path() / "property.mdb";
  db.Write(database);
  const std::filesystem::path pdf = data_.path() / "report.pdf";

  const ProgramRun run = program_.Run({"--check", "--pdf", pdf.string(), database.string()});

  ASSERT_EQ(run.status, kExitNoVariances) << run.err;
  const std::string flat = Flat(Text(pdf));
  EXPECT_THAT(flat, HasSubstr("Checked 1 open tenancies: 0 differ. Recorded owing 0, calculated owing 0."));
  EXPECT_THAT(flat, HasSubstr("No variances found in your database Notes on the data: Nothing to note."));
  EXPECT_THAT(flat, Not(HasSubstr("Reference")));
  EXPECT_THAT(flat, HasSubstr("Page 1 of 1"));
}

}  // namespace
}  // namespace arrevance
