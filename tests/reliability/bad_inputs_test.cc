// Files that are not sound databases, each opened the way a run opens the
// database (StartDatabase, then CreateSet on every table) and, where the
// variance check reads them, by the program itself (arrevance --check FILE).
// Each gives its own clear message; none crashes, hangs or gives a partial
// answer as if it were whole.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/database.h"
#include "errors/error_report.h"
#include "jet/jet_file.h"
#include "platform/system.h"
#include "sql/value.h"
#include "tests/errors/log_test_support.h"
#include "tests/fuzz/seed_databases.h"
#include "tests/support/awkward_files.h"
#include "tests/support/damage.h"
#include "tests/support/program_run.h"

namespace arrevance::test_support {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTables = {"options", "glcodes", "tenancy", "rent_periods", "revenues", "kinds"};

std::string Report(int number, const std::string& description) {
  return "General Errors...\r\n\r\n" + std::to_string(number) + " - " + description + "\r\n\r\n";
}

std::string Unrecognized(const fs::path& path) {
  return Report(3343, "Unrecognized database format '" + path.string() + "'.");
}

// The report of a damaged file; with table, of the table the reader found
// damaged.
std::string DamagedReport(const fs::path& path, const std::string& table = "") {
  return Report(3049, "Cannot open database '" + path.string() +
                          "'. It may not be a database that your application recognizes, or the "
                          "file may be corrupt" +
                          (table.empty() ? "." : " (the table '" + table + "' is damaged)."));
}

// A damaged-file report for path, naming a damaged table or not.
MATCHER_P(IsDamagedReport, path, "is the report of the damaged file " + path.string()) {
  if (arg == DamagedReport(path)) return true;
  const std::string before = DamagedReport(path, "\x01");
  const std::size_t blank = before.find("\x01");
  const std::string prefix = before.substr(0, blank);
  const std::string suffix = before.substr(blank + 1);
  return arg.size() > prefix.size() + suffix.size() && arg.starts_with(prefix) && arg.ends_with(suffix) &&
         arg.substr(prefix.size(), arg.size() - prefix.size() - suffix.size()).find('\'') == std::string::npos;
}

// What a run shows for a file: StartDatabase, then select * from every table.
struct Outcome {
  bool started = false;
  std::vector<std::string> messages;
  std::vector<std::size_t> rows;  // per table read, in kTables order; 0 when it failed
};

Outcome Open(const fs::path& file, const std::vector<std::string>& statements = {}) {
  TempFolder program_folder;
  RecordingSink sink;
  ListClock clock({LocalInstant(2024, 6, 3, 9, 30, 0)});
  ErrorReporter reporter(sink, clock, program_folder.path());
  SharedDatabase database(reporter);
  Outcome outcome;
  outcome.started = StartDatabase(database, file.string());
  if (outcome.started) {
    std::vector<std::string> all = statements;
    if (all.empty()) {
      for (const std::string& table : kTables) all.push_back("select * from " + table);
    }
    for (const std::string& statement : all) {
      RecordSet set;
      CreateSet(database, set, statement, kForwardOnlyReadOnly);
      std::size_t rows = 0;
      while (!IsSetAtEnd(set)) {
        ++rows;
        MoveToNext(set);
      }
      outcome.rows.push_back(rows);
    }
  }
  outcome.messages = sink.messages;
  return outcome;
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    good_ = folder_.path() / "good.mdb";
    fuzz::WritePropertySeed(good_);
    bytes_ = ReadFileBytes(good_);
    bad_ = folder_.path() / "property.mdb";
  }

  void WriteBad(const Bytes& bytes) { WriteFileBytes(bad_, bytes); }

  TempFolder folder_;
  fs::path good_;
  fs::path bad_;
  Bytes bytes_;
};

TEST_F(BadInputTest, TheSoundFileReadsInFull) {
  const Outcome outcome = Open(good_);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{});
  EXPECT_EQ(outcome.rows, (std::vector<std::size_t>{1, 3, 3, 12, 9, 4}));
}

TEST_F(BadInputTest, FilesThatAreNoDatabaseAtAll) {
  struct Case {
    const char* name;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"text file", "tenant_code,amount\r\nT1,120.50\r\nT2,95.00\r\n"},
      {"header text only", std::string("\0\1\0\0Standard Jet DB\0", 20)},
      {"an ACE header cut after 100 bytes", std::string("\0\1\0\0Standard ACE DB\0", 20) + std::string(80, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBad(Bytes(c.content.begin(), c.content.end()));
    const Outcome outcome = Open(bad_);
    EXPECT_FALSE(outcome.started);
    // An empty file is said to be one, after the engine's own words.
    const std::string plain = c.content.empty() ? bad_.string() + " is an empty file, not a database.\r\n" : "";
    EXPECT_EQ(outcome.messages, std::vector<std::string>{Unrecognized(bad_) + plain});
  }
}

TEST_F(BadInputTest, ADirectoryOrAPipeInPlaceOfTheFile) {
  fs::create_directory(bad_);
  Outcome outcome = Open(bad_);
  EXPECT_FALSE(outcome.started);
  const std::string invalid_path =
      Report(3044, "'" + bad_.string() +
                       "' isn't a valid path. Make sure that the path name is spelled correctly "
                       "and that you are connected to the server on which the file resides.");
  EXPECT_EQ(outcome.messages,
            (std::vector<std::string>{"Unable to open Ostrelle database - file not found",
                                      invalid_path + bad_.string() + " is a folder, not a database file.\r\n"}));
  fs::remove(bad_);

  // Opening a pipe nobody writes to would wait for ever; it is refused.
  if (!MakeFifo(bad_)) GTEST_SKIP() << "this system's file system has no FIFOs";
  outcome = Open(bad_);
  EXPECT_FALSE(outcome.started);
  EXPECT_EQ(outcome.messages,
            (std::vector<std::string>{"Unable to open Ostrelle database - file not found",
                                      invalid_path + bad_.string() + " is a device, not a database file.\r\n"}));
}

TEST_F(BadInputTest, CopiesCutShortNeverReadAsWhole) {
  const std::size_t pages = bytes_.size() / kJet4Page;
  ASSERT_GT(pages, 8u);
  // Less than three pages is no database; a cut inside a page is damage;
  // a cut at a page boundary loses pages the tables use.
  const std::vector<std::pair<std::size_t, std::vector<int>>> cases = {
      {100, {3343}},
      {2 * kJet4Page, {3343}},
      {3 * kJet4Page + 100, {3049}},
      {bytes_.size() - 1, {3049}},
      {bytes_.size() / 2, {3049}},
      {3 * kJet4Page, {3049}},
      {(pages / 2) * kJet4Page, {3049}},
      {(pages - 1) * kJet4Page, {3049}},
  };
  for (const auto& [length, numbers] : cases) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    WriteBad(Bytes(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(length)));
    const Outcome outcome = Open(bad_);
    ASSERT_FALSE(outcome.messages.empty()) << "a cut file read without an error";
    for (const std::string& message : outcome.messages) {
      if (numbers[0] == 3343) {
        EXPECT_EQ(message, Unrecognized(bad_));
      } else {
        EXPECT_THAT(message, IsDamagedReport(bad_));
      }
    }
  }
}

// Files Access made: a cut copy either fails with a damage message or,
// where the cut took only pages no table uses, reads as the whole file.
TEST_F(BadInputTest, CutCopiesOfTheSamples) {
  for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"}) {
    const char* shared = std::getenv("ARREVANCE_SHARED");
    if (shared == nullptr) GTEST_SKIP() << "ARREVANCE_SHARED is not set";
    const fs::path sample = fs::path(shared) / "samples" / name;
    if (!fs::exists(sample)) continue;
    SCOPED_TRACE(name);
    // Every column the reader decodes, of every table.
    std::vector<std::string> tables;
    const std::unique_ptr<jet::JetFile> file = jet::JetFile::Open(sample.string());
    for (const jet::TableInfo& table : file->tables()) {
      std::string columns;
      for (const jet::ColumnInfo& column : table.columns) {
        if (column.kind == jet::ColumnKind::kUnsupported) continue;
        columns += (columns.empty() ? "[" : ", [") + column.name + "]";
      }
      tables.push_back("select " + (columns.empty() ? std::string("count(*)") : columns) + " from [" + table.name +
                       "]");
    }
    const Outcome whole = Open(sample, tables);
    ASSERT_EQ(whole.messages, std::vector<std::string>{});
    const Bytes bytes = ReadFileBytes(sample);
    const std::size_t page = name[0] == 'n' ? 2048 : 4096;
    const std::size_t pages = bytes.size() / page;
    for (const std::size_t length : {std::size_t{512}, 3 * page, 5 * page - 1, (pages / 3) * page, (pages / 2) * page,
                                     (pages - 1) * page, bytes.size() - 100}) {
      SCOPED_TRACE("cut at " + std::to_string(length));
      WriteBad(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
      const Outcome outcome = Open(bad_, tables);
      if (outcome.messages.empty()) {
        EXPECT_EQ(outcome.rows, whole.rows);
        continue;
      }
      for (const std::string& message : outcome.messages) {
        EXPECT_THAT(message, ::testing::AnyOf(Unrecognized(bad_), IsDamagedReport(bad_)));
      }
    }
  }
}

TEST_F(BadInputTest, RandomBytesBehindAValidHeader) {
  std::mt19937 random(20240603);
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Bytes bytes(bytes_.begin(), bytes_.begin() + kJet4Page);
    bytes.resize(bytes_.size());
    for (std::size_t i = kJet4Page; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(random());
    }
    WriteBad(bytes);
    const Outcome outcome = Open(bad_);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.messages, std::vector<std::string>{DamagedReport(bad_, "MSysObjects")});
  }
}

TEST_F(BadInputTest, AUsageMapPointingPastTheEnd) {
  Bytes bytes = bytes_;
  const RowPlace map = UsageMap(bytes, DefinitionPage(bytes, "property_address"));
  ASSERT_GE(map.size, 5u);
  if (bytes[map.start] == 1) {
    Put32(bytes, map.start + 1, 0x00FFFFF0);  // the first bitmap page
  } else {
    Put32(bytes, map.start + 1, static_cast<std::uint32_t>(bytes.size() / kJet4Page));
  }
  WriteBad(bytes);
  const Outcome outcome = Open(bad_);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{DamagedReport(bad_, "tenancy")});
  EXPECT_EQ(outcome.rows, (std::vector<std::size_t>{1, 3, 0, 12, 9, 4}));
}

// A page that the usage map of revenues lists must be one of its data
// pages, with a row table that fits it: anything else is the damaged table,
// never a page without rows (revenues' nine receipts would vanish).
TEST_F(BadInputTest, ADamagedDataPageIsTheDamagedTableNeverMissingRows) {
  const std::size_t revenues = DefinitionPage(bytes_, "revenue group");
  const std::vector<std::size_t> pages = DataPagesOf(bytes_, revenues);
  ASSERT_EQ(pages.size(), 1u);
  const std::size_t at = pages[0] * kJet4Page;
  auto put16 = [](Bytes& b, std::size_t where, std::uint16_t value) {
    b[where] = static_cast<std::uint8_t>(value);
    b[where + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  const std::vector<Case> cases = {
      {"owned by another table",
       [&](Bytes& b) {
         Put32(b, at + kDataPageOwner, static_cast<std::uint32_t>(DefinitionPage(b, "property_address")));
       }},
      {"owned by no definition", [&](Bytes& b) { Put32(b, at + kDataPageOwner, 0x00ABCDEFu); }},
      {"a page of another type", [&](Bytes& b) { b[at] = 0x04; }},
      {"all zeros", [&](Bytes& b) { std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), kJet4Page, 0); }},
      {"a row count whose row table passes the page's end", [&](Bytes& b) { put16(b, at + kDataPageRowCount, 2047); }},
      {"the largest row count", [&](Bytes& b) { put16(b, at + kDataPageRowCount, 0xFFFF); }},
      {"a row count one more than the rows", [&](Bytes& b) { ++b[at + kDataPageRowCount]; }},
      {"a row that starts past the page's end", [&](Bytes& b) { put16(b, at + kDataPageFirstOffset, 0x1FFF); }},
      {"a row that starts over the row table", [&](Bytes& b) { put16(b, at + kDataPageFirstOffset + 2, 16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = bytes_;
    c.damage(bytes);
    WriteBad(bytes);
    const Outcome outcome = Open(bad_);
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.messages, std::vector<std::string>{DamagedReport(bad_, "revenues")});
    EXPECT_EQ(outcome.rows, (std::vector<std::size_t>{1, 3, 3, 12, 0, 4}));
  }
}

// The usage map itself: a page it lists that is no page of the table's
// (the catalog's definition, another table's data, a page of zeros), and a
// bitmap page that is not one.
TEST_F(BadInputTest, AUsageMapListingPagesNotTheTablesIsTheDamagedTable) {
  const RowPlace map = UsageMap(bytes_, DefinitionPage(bytes_, "revenue group"));
  ASSERT_EQ(bytes_[map.start], 1) << "the writer's maps list bitmap pages";
  const std::size_t bitmap = Get32(bytes_, map.start + 1);
  ASSERT_NE(bitmap, 0u);
  const std::size_t tenancy_page = DataPagesOf(bytes_, DefinitionPage(bytes_, "property_address")).at(0);
  const std::size_t zero_page = 1;  // the global usage map, all zeros in a written file
  ASSERT_TRUE(std::all_of(bytes_.begin() + kJet4Page, bytes_.begin() + 2 * kJet4Page, [](auto b) { return b == 0; }));
  auto list = [&](std::size_t page) {
    return [=](Bytes& b) { b[bitmap * kJet4Page + 4 + page / 8] |= static_cast<std::uint8_t>(1u << (page % 8)); };
  };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  const std::vector<Case> cases = {
      {"listing the catalog's definition", list(2)},
      {"listing a page of another table", list(tenancy_page)},
      {"listing a page of zeros", list(zero_page)},
      {"a bitmap page of another type", [&](Bytes& b) { b[bitmap * kJet4Page] = 0x01; }},
      {"a bitmap page of zeros",
       [&](Bytes& b) { std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(bitmap * kJet4Page), kJet4Page, 0); }},
      {"the map's row overwritten",
       [&](Bytes& b) { std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(map.start), map.size, 0xA5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = bytes_;
    c.damage(bytes);
    WriteBad(bytes);
    const Outcome outcome = Open(bad_);
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.messages, std::vector<std::string>{DamagedReport(bad_, "revenues")});
    EXPECT_EQ(outcome.rows, (std::vector<std::size_t>{1, 3, 3, 12, 0, 4}));
  }
}

// Rows lost from the catalog are tables missing from the file: when the
// catalog's rows differ from the count its definition records, the file is
// refused as a damaged catalog, not opened with tables missing. A catalog
// whose definition records 0 (a file not closed properly) is read as it is.
TEST_F(BadInputTest, ACatalogThatLostRowsIsTheDamagedCatalog) {
  const std::vector<std::size_t> pages = DataPagesOf(bytes_, 2);
  ASSERT_FALSE(pages.empty());
  const std::size_t at = pages.back() * kJet4Page;
  ASSERT_GT(bytes_[at + kDataPageRowCount], 1);

  Bytes bytes = bytes_;
  --bytes[at + kDataPageRowCount];  // the last row of the catalog's last page
  WriteBad(bytes);
  Outcome outcome = Open(bad_);
  EXPECT_FALSE(outcome.started);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{DamagedReport(bad_, "MSysObjects")});

  Put32(bytes, 2 * kJet4Page + kDefinitionRowCount, 0);
  WriteBad(bytes);
  outcome = Open(bad_);
  EXPECT_TRUE(outcome.started);

  bytes = bytes_;
  Put32(bytes, 2 * kJet4Page + kDefinitionRowCount, 0);
  WriteBad(bytes);
  outcome = Open(bad_);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{});
  EXPECT_EQ(outcome.rows, (std::vector<std::size_t>{1, 3, 3, 12, 9, 4}));
}

TEST_F(BadInputTest, ALongValueChainThatLoopsBackOnItself) {
  Bytes bytes = bytes_;
  const std::vector<std::size_t> pages = LongValuePages(bytes);
  ASSERT_FALSE(pages.empty());
  // Every chained row of every long-value page points at itself.
  for (const std::size_t page : pages) {
    const std::size_t rows = bytes[page * kJet4Page + 12];
    for (std::size_t row = 0; row < rows; ++row) {
      const RowPlace place = FindRow(bytes, page, row);
      if (Get32(bytes, place.start) != 0) {
        Put32(bytes, place.start, static_cast<std::uint32_t>(page << 8 | row));
      }
    }
  }
  WriteBad(bytes);
  const Outcome outcome = Open(bad_);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{DamagedReport(bad_)});
  EXPECT_EQ(outcome.rows, (std::vector<std::size_t>{1, 3, 3, 12, 9, 0}));
}

TEST_F(BadInputTest, AHugeRowCountIsOnlyAClaim) {
  Bytes bytes = bytes_;
  Put32(bytes, DefinitionPage(bytes, "period_from") * kJet4Page + kDefinitionRowCount, 0xFFFFFFFFu);
  WriteBad(bytes);
  const Outcome outcome = Open(bad_);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{});
  EXPECT_EQ(outcome.rows, (std::vector<std::size_t>{1, 3, 3, 12, 9, 4}));
}

// Root reads any file whatever its mode, so there the open is made under
// the user nobody's identity (the effective user id, given back after).
TEST_F(BadInputTest, AFileWithoutReadPermission) {
  fs::copy_file(good_, bad_);
  Outcome outcome;
  if (!WithoutReadPermission(bad_, folder_.path(), [&] { outcome = Open(bad_); })) {
    GTEST_SKIP() << "reading cannot be denied here (Wine does not enforce access control lists)";
  }
  EXPECT_FALSE(outcome.started);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{
                                  Report(3051, "The database engine cannot open the file '" + bad_.string() +
                                                   "'. It is already opened exclusively by another user, or you need "
                                                   "permission to view its data.")});
}

// The program itself on damaged files: the check must either fail with its
// message or give the report of the sound file, never another.
class ProgramOnBadInputTest : public BadInputTest {};

TEST_F(ProgramOnBadInputTest, TheCheckFailsWithTheMessageOrAnswersAsForTheSoundFile) {
  TempFolder install_folder;
  InstalledProgram program(install_folder.path());
  const ProgramRun sound = program.Run({"--check", good_.string()});
  ASSERT_EQ(sound.status, 1) << sound.err;
  ASSERT_FALSE(sound.out.empty());

  // After the messages, the line that says the named file could not be
  // opened.
  const std::string unable = "Unable to start ostrelle database.\n\n" + bad_.string() + " could not be opened.\n";
  auto report_of = [&](int number, const std::string& description) {
    return "General Errors...\n\n" + std::to_string(number) + " - " + description + "\n\n";
  };
  const std::string damaged =
      report_of(3049, "Cannot open database '" + bad_.string() +
                          "'. It may not be a database that your application recognizes, or the "
                          "file may be corrupt.");
  const std::string damaged_catalog =
      report_of(3049, "Cannot open database '" + bad_.string() +
                          "'. It may not be a database that your application recognizes, or the "
                          "file may be corrupt (the table 'MSysObjects' is damaged).");
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    std::string err;  // empty: the sound file's report
    int status;
  };
  const std::vector<Case> cases = {
      {"empty", [] { return Bytes{}; },
       report_of(3343, "Unrecognized database format '" + bad_.string() + "'.") + bad_.string() +
           " is an empty file, not a database.\n\n" + unable,
       2},
      {"cut in a page", [&] { return Bytes(bytes_.begin(), bytes_.begin() + 5 * kJet4Page + 7); }, damaged + unable, 2},
      {"random behind the header",
       [&] {
         Bytes b = bytes_;
         std::mt19937 random(7);
         for (std::size_t i = kJet4Page; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(random());
         return b;
       },
       damaged_catalog + unable, 2},
      {"loops in the long values of a table the check does not read",
       [&] {
         Bytes b = bytes_;
         for (const std::size_t page : LongValuePages(b)) {
           for (std::size_t row = 0; row < b[page * kJet4Page + 12]; ++row) {
             const RowPlace place = FindRow(b, page, row);
             if (Get32(b, place.start) != 0) Put32(b, place.start, static_cast<std::uint32_t>(page << 8 | row));
           }
         }
         return b;
       },
       "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBad(c.make());
    const ProgramRun run = program.Run({"--check", bad_.string()});
    EXPECT_EQ(run.status, c.status);
    if (c.err.empty()) {
      EXPECT_EQ(run.out, sound.out);
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, c.err);
    }
  }
}

// Rows the definition of revenues records but no page holds: the program
// prints the report it could make, says on standard error that the file may
// be damaged and exits 6. The same count in a table the check does not read
// changes nothing.
TEST_F(ProgramOnBadInputTest, RowsReadThatDifferFromTheDefinitionExitSix) {
  TempFolder install_folder;
  InstalledProgram program(install_folder.path());
  const ProgramRun sound = program.Run({"--check", good_.string()});
  ASSERT_EQ(sound.status, 1) << sound.err;

  Bytes bytes = bytes_;
  Put32(bytes, DefinitionPage(bytes, "revenue group") * kJet4Page + kDefinitionRowCount, 14);
  WriteBad(bytes);
  ProgramRun run = program.Run({"--check", bad_.string()});
  EXPECT_EQ(run.status, 6);
  EXPECT_EQ(run.out, sound.out);
  EXPECT_EQ(run.err,
            "The file may be damaged.\n9 rows were read from the table revenues, but its definition records 14.\n"
            "The report may be wrong wherever it depends on that table.\n\n");

  bytes = bytes_;
  Put32(bytes, DefinitionPage(bytes, "moment") * kJet4Page + kDefinitionRowCount, 14);  // kinds
  WriteBad(bytes);
  run = program.Run({"--check", bad_.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, sound.out);
  EXPECT_EQ(run.err, "");
}

// The check goes on past a failed statement (the routines' fallback), so
// what matters is that every failure is reported, each with its message.
TEST_F(ProgramOnBadInputTest, ADamagedTableTheCheckReadsIsReported) {
  TempFolder install_folder;
  InstalledProgram program(install_folder.path());
  Bytes bytes = bytes_;
  const RowPlace map = UsageMap(bytes, DefinitionPage(bytes, "period_from"));
  Put32(bytes, map.start + 1, 0x00FFFFF0u);
  WriteBad(bytes);
  const ProgramRun run = program.Run({"--check", bad_.string()});
  const std::string report = "General Errors...\n\n3049 - Cannot open database '" + bad_.string() +
                             "'. It may not be a database that your application recognizes, or the file may be "
                             "corrupt (the table 'rent_periods' is damaged).\n\n";
  ASSERT_FALSE(run.err.empty());
  std::string rest = run.err;
  while (rest.starts_with(report)) rest.erase(0, report.size());
  EXPECT_EQ(rest, "") << run.err;
}

}  // namespace
}  // namespace arrevance::test_support
