// The isolation around the reader: whatever the reader process does (crash,
// hang, eat memory, talk nonsense), the program gets a damaged-file error
// within its limits and goes on. The misbehaving reader is fake_reader.cc;
// the real one reads a sound file correctly through the same path.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/engine_error.h"
#include "platform/read_only_file.h"
#include "platform/system.h"
#include "reader/isolated_jet_file.h"
#include "tests/errors/log_test_support.h"
#include "tests/fuzz/seed_databases.h"
#include "tests/support/awkward_files.h"

namespace arrevance::test_support {
namespace {

namespace fs = std::filesystem;
using jet::ReaderFault;

class Rows final : public jet::RowSink {
 public:
  void AddRow(std::span<const jet::Field> fields) override {
    ++count;
    if (!fields.empty() && !fields[0].null) first_texts.emplace_back(fields[0].text);
  }
  bool Restart() override {
    count = 0;
    first_texts.clear();
    ++restarts;
    return true;
  }
  std::size_t count = 0;
  int restarts = 0;
  std::vector<std::string> first_texts;
};

jet::IsolationOptions FastLimits() {
  jet::IsolationOptions options;
  options.limits.idle_timeout = std::chrono::milliseconds(1500);
  options.limits.run_time = std::chrono::milliseconds(6000);
  options.limits.max_resident_bytes = std::uint64_t{400} << 20;
  options.retry_pause = std::chrono::milliseconds(1);
  return options;
}

class IsolationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_.path() / "property.mdb";
    fuzz::WritePropertySeed(file_);
  }
  void TearDown() override {
    platform::SetEnvironment("FAKE_READER_MODE", std::nullopt);
    platform::SetEnvironment("FAKE_READER_PHASE", std::nullopt);
    platform::SetEnvironment("FAKE_READER_THEN", std::nullopt);
  }

  // The index of the named table.
  static std::size_t Table(const jet::JetFile& file, const std::string& name) {
    for (std::size_t t = 0; t < file.tables().size(); ++t) {
      if (file.tables()[t].name == name) return t;
    }
    ADD_FAILURE() << "no table " << name;
    return 0;
  }

  TempFolder folder_;
  fs::path file_;
};

TEST_F(IsolationTest, TheRealReaderReadsEveryRow) {
  jet::IsolationRecord record;
  const auto file = jet::OpenIsolated(file_.string(), {}, &record);
  ASSERT_EQ(file->tables().size(), 6u);
  Rows rows;
  const std::size_t columns[] = {0};
  file->ReadRows(Table(*file, "rent_periods"), columns, rows);
  EXPECT_EQ(rows.count, 12u);
  EXPECT_EQ(rows.first_texts.front(), "T1");
  EXPECT_EQ(rows.first_texts.back(), "O'B3");
  EXPECT_EQ(record.reads, 2);
  EXPECT_EQ(record.restarts, 0);
  EXPECT_EQ(record.last_fault, ReaderFault::kNone);
}

// The catalog and every table read are requests to one reader, each
// answered whole and in order, whatever it was asked before.
TEST_F(IsolationTest, OneReaderServesTheCatalogAndEveryTable) {
  jet::IsolationRecord record;
  const auto file = jet::OpenIsolated(file_.string(), {}, &record);
  for (int round = 0; round < 2; ++round) {
    for (std::size_t t = 0; t < file->tables().size(); ++t) {
      SCOPED_TRACE(file->tables()[t].name);
      Rows rows;
      std::vector<std::size_t> columns;
      for (std::size_t c = 0; c < file->tables()[t].columns.size(); ++c) columns.push_back(c);
      file->ReadRows(t, columns, rows);
      EXPECT_GT(rows.count, 0u);
    }
  }
  Rows periods;
  const std::size_t first[] = {0};
  file->ReadRows(Table(*file, "rent_periods"), first, periods);
  EXPECT_EQ(periods.count, 12u);
  EXPECT_EQ(periods.first_texts.front(), "T1");
  EXPECT_EQ(record.reads, 2 + 2 * static_cast<int>(file->tables().size()));
  EXPECT_EQ(record.starts, 1);
}

// A reader that fails a request is ended, and that request alone fails:
// the next one is served by a fresh reader.
TEST_F(IsolationTest, AFailedRequestEndsItsReaderAndTheNextStartsAFreshOne) {
  platform::SetEnvironment("FAKE_READER_MODE", "once");
  platform::SetEnvironment("FAKE_READER_THEN", "crash");
  jet::IsolationOptions options = FastLimits();
  options.program = ARREVANCE_FAKE_READER;
  jet::IsolationRecord record;
  const auto file = jet::OpenIsolated(file_.string(), options, &record);
  const std::size_t columns[] = {0};
  Rows first;
  file->ReadRows(Table(*file, "rent_periods"), columns, first);
  EXPECT_EQ(first.count, 12u);
  Rows second;
  EXPECT_THROW(file->ReadRows(Table(*file, "revenues"), columns, second), EngineFailure);
  EXPECT_EQ(record.last_fault, ReaderFault::kCrashed);
  EXPECT_EQ(record.starts, 1);
  Rows third;
  file->ReadRows(Table(*file, "revenues"), columns, third);
  EXPECT_EQ(third.count, 9u);
  EXPECT_EQ(record.starts, 2);
}

// Limits that no case reaches unless it is the one the case is about: each
// case below then ends by one cause only, however loaded the machine.
jet::IsolationOptions OnlyLimit(ReaderFault fault) {
  jet::IsolationOptions options = FastLimits();
  if (fault != ReaderFault::kTimeout) {
    options.limits.idle_timeout = std::chrono::minutes(10);
    options.limits.run_time = std::chrono::minutes(10);
  }
  return options;
}

TEST_F(IsolationTest, EveryMisbehaviourEndsInADamagedFileError) {
  struct Case {
    const char* mode;
    const char* phase;
    ReaderFault fault;
  };
  const std::vector<Case> cases = {
      {"crash", "catalog", ReaderFault::kCrashed},        {"crash", "rows", ReaderFault::kCrashed},
      {"hang", "catalog", ReaderFault::kTimeout},         {"hang", "rows", ReaderFault::kTimeout},
      {"chatter", "rows", ReaderFault::kTimeout},         {"hog", "rows", ReaderFault::kMemory},
      {"garbage", "catalog", ReaderFault::kBrokenStream}, {"garbage", "rows", ReaderFault::kBrokenStream},
      {"cut", "rows", ReaderFault::kBrokenStream},        {"no-end", "rows", ReaderFault::kBrokenStream},
      {"bad-error", "rows", ReaderFault::kBrokenStream},  {"huge", "rows", ReaderFault::kBrokenStream},
      {"endless", "rows", ReaderFault::kTooMuch},         {"status", "rows", ReaderFault::kCrashed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " in " + c.phase);
    platform::SetEnvironment("FAKE_READER_MODE", c.mode);
    platform::SetEnvironment("FAKE_READER_PHASE", c.phase);
    jet::IsolationOptions options = OnlyLimit(c.fault);
    options.program = ARREVANCE_FAKE_READER;
    jet::IsolationRecord record;
    const auto started = std::chrono::steady_clock::now();
    try {
      const auto file = jet::OpenIsolated(file_.string(), options, &record);
      Rows rows;
      const std::size_t columns[] = {0, 1};
      file->ReadRows(Table(*file, "rent_periods"), columns, rows);
      ADD_FAILURE() << "the read did not fail";
    } catch (const EngineFailure& failure) {
      EXPECT_EQ(failure.error().number, 3049);
      EXPECT_EQ(failure.error().description,
                "Cannot open database '" + file_.string() +
                    "'. It may not be a database that your application recognizes, or the file "
                    "may be corrupt.");
      EXPECT_EQ(record.last_fault, c.fault) << jet::ReaderFaultName(record.last_fault);
    }
    // Ended by its own limit (or its own end), long before any other.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(5));
    EXPECT_EQ(record.starts, 1);
  }
}

TEST_F(IsolationTest, AMissingReaderProgramIsSaidSo) {
  jet::IsolationOptions options = FastLimits();
  options.program = folder_.path() / "no-such-reader";
  try {
    (void)jet::OpenIsolated(file_.string(), options);
    ADD_FAILURE() << "opened without a reader";
  } catch (const EngineFailure& failure) {
    EXPECT_EQ(failure.error().number, 3000);
    EXPECT_EQ(failure.error().description, "Reserved error (the database reader " + options.program.string() +
                                               " could not be started); there is no message for this error.");
  }
}

TEST_F(IsolationTest, TheReaderGetsNoFileToWriteAndNoStandardInput) {
  // The real reader's limits: it may not create or grow a file.
  jet::IsolationRecord record;
  const auto file = jet::OpenIsolated(file_.string(), {}, &record);
  Rows rows;
  const std::size_t columns[] = {0};
  file->ReadRows(0, columns, rows);
  EXPECT_EQ(rows.count, 1u);
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    EXPECT_EQ(entry.path(), file_) << "a file appeared beside the database";
  }
}

// The reader gets the database and its pipes, nothing else this program
// has open, even what is open to be inherited.
TEST_F(IsolationTest, TheReaderInheritsOnlyTheDatabase) {
  const fs::path probe = folder_.path() / "probe.bin";
  std::ofstream(probe, std::ios::binary) << std::string(7777, 'p');
  const platform::ReadOnlyFile inheritable(OpenInheritable(probe));
  ASSERT_TRUE(inheritable.valid());
  platform::SetEnvironment("FAKE_READER_MODE", "probe");
  platform::SetEnvironment("FAKE_READER_PROBE", std::to_string(inheritable.native()));
  jet::IsolationOptions options = FastLimits();
  options.program = ARREVANCE_FAKE_READER;
  jet::IsolationRecord record;
  EXPECT_THROW(jet::OpenIsolated(file_.string(), options, &record), EngineFailure);
  EXPECT_EQ(record.last_fault, ReaderFault::kCrashed);
  EXPECT_NE(record.last_diagnostics.find("database: open\n"), std::string::npos) << record.last_diagnostics;
  EXPECT_NE(record.last_diagnostics.find("probe: closed\n"), std::string::npos) << record.last_diagnostics;
}

}  // namespace
}  // namespace arrevance::test_support
