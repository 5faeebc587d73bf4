// A file that changes while it is read: the catalog read starts again when
// the file changed under it and gives up with 3197 when it keeps changing;
// every table read must find the file as the catalog found it, or fails
// with 3197, so that no two states of the file are ever mixed. The change is
// made from the reads' own start hook, so it always falls inside a read.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/database.h"
#include "errors/engine_error.h"
#include "reader/isolated_jet_file.h"
#include "sql/engine.h"
#include "sql/value.h"
#include "tests/errors/log_test_support.h"
#include "tests/fuzz/seed_databases.h"
#include "tests/support/damage.h"
#include "tests/support/started_database.h"

namespace arrevance::test_support {
namespace {

namespace fs = std::filesystem;

// Moves the file's modification time on, as a write would.
void Touch(const fs::path& path) {
  static int step = 0;
  std::error_code error;
  fs::last_write_time(
      path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365) + std::chrono::seconds(++step), error);
  ASSERT_FALSE(error) << error.message();
}

std::string Csv(sql::Engine& engine, const std::string& statement) {
  const sql::ResultSet results = engine.Execute(statement);
  std::string out;
  for (std::size_t row = 0; row < results.row_count(); ++row) {
    for (std::size_t c = 0; c < results.columns().size(); ++c) {
      const Value v = results.Get(row, c);
      out += (c > 0 ? "," : "") + (v.IsNull() ? std::string("Null") : ValueText(v));
    }
    out += "\n";
  }
  return out;
}

class ConsistencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_.path() / "property.mdb";
    fuzz::WritePropertySeed(file_);
    options_.retry_pause = std::chrono::milliseconds(1);
  }

  // An engine on the file; hook is called with each read's number (the
  // catalog is read 1) and try.
  std::unique_ptr<sql::Engine> Engine(std::function<void(int read, int attempt)> hook = {}) {
    options_.on_read_started = [this, hook](int attempt) {
      if (attempt == 1) ++reads_;
      if (hook) hook(reads_, attempt);
    };
    return std::make_unique<sql::Engine>(jet::OpenIsolated(file_.string(), options_, &record_));
  }

  TempFolder folder_;
  fs::path file_;
  jet::IsolationOptions options_;
  jet::IsolationRecord record_;
  int reads_ = 0;
};

constexpr const char* kPeriods =
    "select tenant_code, period_no, paid from rent_periods where tenant_code = 'T2' order by "
    "period_no";
constexpr const char* kT2Periods = "T2,1,500\nT2,2,500\nT2,3,120.25\nT2,4,120.25\n";

void Expect3197(sql::Engine& engine, const std::string& statement, const fs::path& file) {
  try {
    Csv(engine, statement);
    ADD_FAILURE() << "read two states of the file: " << statement;
  } catch (const EngineFailure& failure) {
    EXPECT_EQ(failure.error().number, 3197) << failure.error().description;
    EXPECT_EQ(failure.error().description,
              "The database engine stopped reading '" + file.string() +
                  "' because another program was changing the file while it was being read. "
                  "Try again when the other program has finished.");
  }
}

TEST_F(ConsistencyTest, ATableReadDuringWhichTheFileChangedFailsWith3197) {
  auto engine = Engine([&](int read, int attempt) {
    if (read == 2 && attempt == 1) Touch(file_);
  });
  Expect3197(*engine, kPeriods, file_);
  EXPECT_EQ(record_.restarts, 0);
  EXPECT_EQ(reads_, 2);
}

TEST_F(ConsistencyTest, TheCatalogReadStartsAgainToo) {
  auto engine = Engine([&](int read, int attempt) {
    if (read == 1 && attempt < 3) Touch(file_);
  });
  EXPECT_EQ(record_.restarts, 2);
  EXPECT_EQ(Csv(*engine, kPeriods), kT2Periods);
}

TEST_F(ConsistencyTest, AFileThatKeepsChangingIsGivenUpWith3197) {
  try {
    auto engine = Engine([&](int read, int) {
      if (read == 1) Touch(file_);
    });
    ADD_FAILURE() << "read a file that kept changing";
  } catch (const EngineFailure& failure) {
    EXPECT_EQ(failure.error().number, 3197);
    EXPECT_EQ(failure.error().description,
              "The database engine stopped reading '" + file_.string() +
                  "' because another program was changing the file while it was being read. "
                  "Try again when the other program has finished.");
  }
  EXPECT_EQ(record_.restarts, 2);  // three tries in all
}

// Another file copied over the one being read (the descriptor held sees the
// new bytes): whatever the reader makes of them, the file changed, and the
// user is told so rather than that it is not a database.
TEST_F(ConsistencyTest, AFileReplacedMidReadIsBeingChangedNotAnotherFormat) {
  const fs::path other = folder_.path() / "other.mdb";
  fuzz::WriteKindsSeed(other);
  const Bytes foreign = ReadFileBytes(other);
  const Bytes shorter(foreign.begin(), foreign.begin() + 4096);
  const Bytes not_jet(8192, 0x5a);
  struct Case {
    const char* name;
    const Bytes* bytes;
    int read;  // the read during which the file is replaced (1: the catalog)
  };
  const std::vector<Case> cases = {
      {"another database, during a table read", &foreign, 2},
      {"one page of it, during a table read", &shorter, 2},
      {"no database at all, during a table read", &not_jet, 2},
      {"one page of another database, during the catalog read", &shorter, 1},
      {"no database at all, during the catalog read", &not_jet, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fuzz::WritePropertySeed(file_);
    reads_ = 0;
    record_ = {};
    try {
      auto engine = Engine([&](int read, int attempt) {
        if (read == c.read && attempt == 1) WriteFileBytes(file_, *c.bytes);
      });
      Expect3197(*engine, kPeriods, file_);
    } catch (const EngineFailure& failure) {
      EXPECT_EQ(c.read, 1) << failure.error().description;
      EXPECT_EQ(failure.error().number, 3197) << failure.error().description;
    }
  }
}

TEST_F(ConsistencyTest, ColumnsOfATableAreNeverMixedFromTwoStatesOfTheFile) {
  auto engine = Engine();
  EXPECT_EQ(Csv(*engine, "select count(*) from rent_periods where paid > 200"), "6\n");
  Touch(file_);
  // rent_due was not read yet: reading it now would pair it with rows of
  // the earlier state.
  try {
    Csv(*engine, "select rent_due from rent_periods where tenant_code = 'T1'");
    ADD_FAILURE() << "mixed two states of the file";
  } catch (const EngineFailure& failure) {
    EXPECT_EQ(failure.error().number, 3197);
  }
  // Nor is any other table read from the new state: the tables of one
  // opening come from the state its catalog was read in.
  Expect3197(*engine, "select count(*) from revenues", file_);
}

TEST_F(ConsistencyTest, ATableWhoseColumnsChangedUnderTheCatalogIsGivenUp) {
  auto engine = Engine();
  // Write another database into the same file (the descriptor held is the
  // same inode), where the kinds table is the only one left.
  const fs::path other = folder_.path() / "other.mdb";
  fuzz::WriteKindsSeed(other);
  WriteFileBytes(file_, ReadFileBytes(other));
  try {
    Csv(*engine, "select label from kinds");
    ADD_FAILURE() << "read a table whose definition moved";
  } catch (const EngineFailure& failure) {
    EXPECT_TRUE(failure.error().number == 3197 || failure.error().number == 3049)
        << failure.error().number << " " << failure.error().description;
  }
}

TEST_F(ConsistencyTest, AFileReplacedByAnotherAfterOpeningIsStillTheOneOpened) {
  auto engine = Engine();
  const fs::path other = folder_.path() / "other.mdb";
  fuzz::WriteKindsSeed(other);
  // The open file moves aside and another takes its name (Windows replaces
  // no open file in one step; POSIX sees the same two steps alike).
  fs::rename(file_, folder_.path() / "moved-aside.mdb");
  fs::rename(other, file_);
  EXPECT_EQ(Csv(*engine, kPeriods), kT2Periods);
  EXPECT_EQ(record_.restarts, 0);
}

// A whole reading through the data-access routines (a check, say) whose
// later table finds the file changed since the database was started: the
// reading starts again from a fresh start of the database, so that its
// tables all come from one state of the file; the change is reported only
// when the file keeps changing.
class OneStateTest : public ConsistencyTest {
 protected:
  // The reading: two tables' row counts, the second read after the first.
  std::pair<std::string, std::string> Read(SharedDatabase& database) {
    ++tries_;
    statements_ = 0;
    return {QueryValue(database, "count(*)", "rent_periods", ""), QueryValue(database, "count(*)", "revenues", "")};
  }

  // Changes the file just before the second statement of the tries asked.
  void ChangeBeforeTheSecondTable(SharedDatabase& database, int up_to_try) {
    database.SetFaultHookForTesting([this, up_to_try](std::string_view label) -> std::optional<DataError> {
      if (label == "Data Create Set" && ++statements_ == 2 && tries_ <= up_to_try) Touch(file_);
      return std::nullopt;
    });
  }

  int tries_ = 0;
  int statements_ = 0;
};

TEST_F(OneStateTest, AReadingThatSawTheFileChangeStartsAgainWhole) {
  StartedDatabase started(file_);
  ASSERT_TRUE(started.started());
  ChangeBeforeTheSecondTable(started.database(), 1);
  const auto counts = ReadOneState(started.database(), file_.string(), [&] { return Read(started.database()); });
  EXPECT_EQ(tries_, 2);
  EXPECT_EQ(counts.first, "12");
  EXPECT_EQ(counts.second, "9");
  EXPECT_TRUE(started.messages().empty()) << started.messages().front();
}

TEST_F(OneStateTest, AFileThatKeepsChangingIsReportedOnceAfterTheLastTry) {
  StartedDatabase started(file_);
  ASSERT_TRUE(started.started());
  ChangeBeforeTheSecondTable(started.database(), kOneStateTries);
  const auto counts = ReadOneState(started.database(), file_.string(), [&] { return Read(started.database()); });
  EXPECT_EQ(tries_, kOneStateTries);
  EXPECT_EQ(counts.first, "12");
  EXPECT_EQ(counts.second, "");  // not read: never the count of another state
  ASSERT_EQ(started.messages().size(), 1u);
  EXPECT_NE(started.messages().front().find("3197"), std::string::npos) << started.messages().front();
  EXPECT_NE(started.messages().front().find("another program was changing the file"), std::string::npos)
      << started.messages().front();
}

TEST_F(OneStateTest, AChangeOutsideAReadingIsReportedAtOnce) {
  StartedDatabase started(file_);
  ASSERT_TRUE(started.started());
  EXPECT_EQ(QueryValue(started.database(), "count(*)", "rent_periods", ""), "12");
  Touch(file_);
  EXPECT_EQ(QueryValue(started.database(), "count(*)", "revenues", ""), "");
  ASSERT_EQ(started.messages().size(), 1u);
  EXPECT_NE(started.messages().front().find("3197"), std::string::npos) << started.messages().front();
}

}  // namespace
}  // namespace arrevance::test_support
