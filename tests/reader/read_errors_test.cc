// A read of the file that fails part-way (EIO, a read that comes back short
// at the file's end, a file cut short while it is read) ends the read with
// the damaged-file error naming the file (3049), and never gives part of a
// table: the statement that read it fails, and the next read of the table
// gives all of it. The failing reads are made by the reader built for the
// tests (confined_reader_hooks.cc), which fails its Nth page read on
// request; a cut file is cut for real.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/open_database.h"
#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "platform/system.h"
#include "reader/isolated_jet_file.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/property_database.h"

namespace arrevance::test_support {
namespace {

namespace fs = std::filesystem;

// Enough receipts for some 300 pages: read in parallel, on several threads.
constexpr std::size_t kReceipts = 60000;

class Counted final : public jet::RowSink {
 public:
  void AddRow(std::span<const jet::Field>) override { ++rows; }
  std::size_t rows = 0;
};

class ReadErrorsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    PropertyDatabase db;
    db.RentGroup("RENT").Group("RENT", false).Tenancy("T1");
    for (std::size_t i = 0; i < kReceipts; ++i) db.Receipt("T1", "RENT", "1.25");
    db.Write(File());
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void TearDown() override { Plan(std::nullopt); }

  static fs::path File() { return folder_->path() / "property.mdb"; }

  // The failing read the next readers make ("N:error", "N:short"), counted
  // from the reader's start (the catalog's reads first).
  static void Plan(const std::optional<std::string>& plan) {
    ASSERT_TRUE(platform::SetEnvironment("CONFINED_READER_FAIL_READ", plan));
  }

  static jet::IsolationOptions Options() {
    jet::IsolationOptions options;
    options.program = ARREVANCE_CONFINED_READER;
    return options;
  }

  static std::size_t Revenues(const jet::JetFile& file) {
    for (std::size_t t = 0; t < file.tables().size(); ++t) {
      if (file.tables()[t].name == "revenues") return t;
    }
    ADD_FAILURE() << "no revenues";
    return 0;
  }

  static void ExpectNamesTheFile(const EngineFailure& failure) {
    EXPECT_EQ(failure.error().number, 3049);
    EXPECT_NE(failure.error().description.find(File().string()), std::string::npos) << failure.error().description;
  }

  static TempFolder* folder_;
};

TempFolder* ReadErrorsTest::folder_ = nullptr;

const char* const kFaults[] = {"error", "short"};

// The catalog's reader fails on its first page read and on a later one.
TEST_F(ReadErrorsTest, AFailedReadOfTheCatalogNamesTheFile) {
  for (const char* fault : kFaults) {
    for (const int nth : {1, 3}) {
      SCOPED_TRACE(std::string(fault) + " at read " + std::to_string(nth));
      Plan(std::to_string(nth) + ":" + fault);
      jet::IsolationRecord record;
      try {
        (void)jet::OpenIsolated(File().string(), Options(), &record);
        ADD_FAILURE() << "the catalog was read";
      } catch (const EngineFailure& failure) {
        ExpectNamesTheFile(failure);
      }
      // The reader's own word, not a crash.
      EXPECT_EQ(record.last_fault, jet::ReaderFault::kNone);
    }
  }
}

// Rows have gone to the program when the read fails: it ends with the
// error all the same, and the table is then read whole.
TEST_F(ReadErrorsTest, ARowReadThatFailsPartWayEndsWithTheErrorAfterSomeRows) {
  for (const char* fault : kFaults) {
    SCOPED_TRACE(fault);
    Plan(std::string("150:") + fault);
    const std::unique_ptr<jet::JetFile> file = jet::OpenIsolated(File().string(), Options());
    const std::size_t table = Revenues(*file);
    const std::size_t columns[] = {0, 1, 2};
    Counted part;
    try {
      file->ReadRows(table, columns, part);
      ADD_FAILURE() << "all " << part.rows << " rows were read";
    } catch (const EngineFailure& failure) {
      ExpectNamesTheFile(failure);
    }
    EXPECT_GT(part.rows, 0u);
    EXPECT_LT(part.rows, kReceipts);
    Plan(std::nullopt);
    Counted whole;
    file->ReadRows(table, columns, whole);
    EXPECT_EQ(whole.rows, kReceipts);
  }
}

// Through the engine: the statement fails, and no part of the table is
// kept for the statements after it.
TEST_F(ReadErrorsTest, AStatementOverAFailedReadFailsAndLeavesNoPartOfTheTable) {
  for (const char* fault : kFaults) {
    SCOPED_TRACE(fault);
    Plan(std::string("150:") + fault);
    auto database = std::make_shared<OpenDatabase>(jet::OpenIsolated(File().string(), Options()));
    try {
      (void)RunStatement(database, "select amount from revenues");
      ADD_FAILURE() << "the statement gave a result";
    } catch (const EngineFailure& failure) {
      ExpectNamesTheFile(failure);
    }
    Plan(std::nullopt);
    EXPECT_EQ(RunStatement(database, "select amount from revenues").row_count(), kReceipts);
  }
}

// A file cut short after it was opened: its pages past the cut are gone.
// Read here, that is damage; read through the reader, the file is no
// longer the one its catalog was read from, which is said as a change.
TEST_F(ReadErrorsTest, AFileCutShortWhileOpenNamesTheFile) {
  TempFolder own;
  const std::uint64_t size = fs::file_size(File());
  struct Case {
    const char* name;
    bool isolated;
  };
  for (const Case& c : {Case{"in this process", false}, Case{"in the reader", true}}) {
    SCOPED_TRACE(c.name);
    const fs::path copy = own.path() / (c.isolated ? "isolated.mdb" : "own.mdb");
    fs::copy_file(File(), copy);
    std::unique_ptr<jet::JetFile> file =
        c.isolated ? jet::OpenIsolated(copy.string()) : jet::JetFile::Open(copy.string());
    const std::size_t table = Revenues(*file);
    // Half the file, to a whole page: the file looks sound, its table ends.
    fs::resize_file(copy, size / 2 / 4096 * 4096);
    const std::size_t columns[] = {0, 1, 2};
    Counted rows;
    try {
      file->ReadRows(table, columns, rows);
      ADD_FAILURE() << "all " << rows.rows << " rows were read";
    } catch (const EngineFailure& failure) {
      EXPECT_EQ(failure.error().number, c.isolated ? 3197 : 3049);
      EXPECT_NE(failure.error().description.find(copy.string()), std::string::npos) << failure.error().description;
    }
  }
}

}  // namespace
}  // namespace arrevance::test_support
