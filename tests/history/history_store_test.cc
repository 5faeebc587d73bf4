// The history file: records round-trip exactly (any characters, bound as
// parameters), listings come newest first and by database, a record is
// written whole or not at all, two checks at once both land, and each fault
// of the file (damaged, not SQLite, newer schema, locked) leaves the check's
// record out with one sentence, never a lost or overwritten file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "history/check_history.h"
#include "history/history_store.h"
#include "tests/errors/log_test_support.h"
#include "tests/history/history_test_support.h"

namespace arrevance::history {
namespace {

using test_support::FileBytes;
using test_support::FullRecord;
using test_support::OtherConnection;
using test_support::TempFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Exercises the history both through HistoryStore's own calls and through RecordCheck, which takes
// a path and answers with an outcome and messages, while a separate SQLite connection checks or
// disturbs the same file. A new fixture, with its own two folders, is built for every test, so ids
// and counts never carry over. The history lies in a subfolder the fixture does not create, so a
// test that places its own file there makes the folder first. Database paths point into the other
// folder because RecordCheck refuses a history beside the database.
class HistoryStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path History() const { return folder_.path() / "kept" / "history.sqlite3"; }
  // A database path in another folder than the history's.
  std::string Database(const std::string& name = "property.mdb") const { return (data_.path() / name).string(); }

  // A failed open is reported without stopping the test, and the pointer may then be null, so
  // assert it before use. The caller owns the store: a bare ASSERT_TRUE(OpenStore()) destroys it
  // at once and leaves just the file.
  std::unique_ptr<HistoryStore> OpenStore(OpenMode mode = OpenMode::kRecord) const {
    HistoryStore::Opened opened = HistoryStore::Open(History(), mode);
    EXPECT_TRUE(opened.status.ok()) << opened.status.detail;
    return std::move(opened.store);
  }

  // The number of checks recorded, read by SQLite itself.
  int CountChecks() const {
    OtherConnection other(History());
    // count(*) yields one row even for an empty table. If the query itself fails, Value gives ""
    // and stoi throws, so a missing table is not taken for a count of 0.
    return std::stoi(other.Value("SELECT count(*) FROM checks"));
  }

  TempFolder folder_;
  TempFolder data_;
};

TEST_F(HistoryStoreTest, ARecordComesBackExactlyAsWritten) {
  std::unique_ptr<HistoryStore> store = OpenStore();
  ASSERT_TRUE(store);
  // Quotes, a statement's worth of SQL, line breaks and non-ASCII in the
  // path and the texts.
  CheckRecord written = FullRecord(Database("O'Neil \"data\"\n\xE2\x82\xAC; DROP TABLE checks;.mdb"));
  ASSERT_TRUE(store->Record(written).ok());
  // Record takes its argument by reference and fills in the new id, which Load needs below.
  EXPECT_GT(written.id, 0);

  std::optional<CheckRecord> read;
  ASSERT_TRUE(store->Load(written.id, read).ok());
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, written);

  CheckRecord failed;
  failed.checked_at_utc = "2026-11-20T08:30:00Z";
  failed.checked_at_local = "2026-11-20 09:30:00";
  failed.program_version = "0.1.0";
  failed.database_path = written.database_path;
  failed.failure = "The check could not be completed:\r\nthe table tenancy could not be read.";
  ASSERT_TRUE(store->Record(failed).ok());
  // read still holds the first record, with its hash and completed set, so a Load that left old
  // fields in place would fail the checks below.
  ASSERT_TRUE(store->Load(failed.id, read).ok());
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, failed);
  EXPECT_FALSE(read->file_sha256);
  EXPECT_FALSE(read->completed);
}

// FullRecord gives all four records the same time, so the expected order follows the order of
// recording and not the timestamps.
TEST_F(HistoryStoreTest, ListsNewestFirstByDatabaseAndFindsTheLastCompleted) {
  std::unique_ptr<HistoryStore> store = OpenStore();
  ASSERT_TRUE(store);
  CheckRecord a = FullRecord(Database("a.mdb"));
  CheckRecord b = FullRecord(Database("b.mdb"));
  CheckRecord a2 = FullRecord(Database("a.mdb"));
  CheckRecord a_failed = FullRecord(Database("a.mdb"));
  a_failed.completed = false;
  a_failed.failure = "not read";
  // Pointers, so that the ids Record fills in reach the four variables the expectations compare
  // with.
  for (CheckRecord* record : {&a, &b, &a2, &a_failed}) ASSERT_TRUE(store->Record(*record).ok());

  std::vector<CheckListing> listed;
  ASSERT_TRUE(store->List(Database("a.mdb"), listed).ok());
  std::vector<std::int64_t> ids;
  for (const CheckListing& check : listed) ids.push_back(check.id);
  EXPECT_THAT(ids, ElementsAre(a_failed.id, a2.id, a.id));
  // A listing carries no variances or notes.
  EXPECT_TRUE(listed[1].variances.empty());

  // No path means every database, failed checks included. The vector still holds the three
  // listings from before, so List must replace them: appending would give 7.
  ASSERT_TRUE(store->List(std::nullopt, listed).ok());
  EXPECT_EQ(listed.size(), 4u);

  std::optional<CheckRecord> last;
  // With 0 there is no upper limit on the id. a_failed is newer but not completed, so a2 is the
  // answer, this time with its variances.
  ASSERT_TRUE(store->LastCompleted(Database("a.mdb"), 0, last).ok());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->id, a2.id);
  EXPECT_EQ(last->variances, a2.variances);
  // An id other than 0 is a limit that excludes itself: asked for what came before a2, the store
  // passes over a2 and finds a.
  ASSERT_TRUE(store->LastCompleted(Database("a.mdb"), a2.id, last).ok());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->id, a.id);
  // A database never checked is no error: the status is ok and last, which held a, is emptied.
  ASSERT_TRUE(store->LastCompleted(Database("c.mdb"), 0, last).ok());
  EXPECT_FALSE(last);
}

TEST_F(HistoryStoreTest, ANewFileHasTheSchemaVersionAndWalMode) {
  ASSERT_TRUE(OpenStore());
  // WAL mode is kept in the file itself, so this separate connection sees it. It stays open while
  // the store is opened a second time.
  OtherConnection other(History());
  EXPECT_EQ(other.Value("PRAGMA user_version"), std::to_string(kSchemaVersion));
  EXPECT_EQ(other.Value("PRAGMA journal_mode"), "wal");
  // Opening again changes nothing.
  ASSERT_TRUE(OpenStore());
  EXPECT_EQ(other.Value("PRAGMA user_version"), std::to_string(kSchemaVersion));
}

TEST_F(HistoryStoreTest, ARecordThatFailsHalfWayLeavesNothing) {
  // Creates the tables first, as a trigger can only be made on a table that exists.
  ASSERT_TRUE(OpenStore());
  {
    // Another program's trigger makes the last part of the record fail.
    OtherConnection other(History());
    // The trigger is stored in the file, so it also acts on the store's connection. ABORT undoes
    // only the failing statement, so the rows already inserted into checks and variances vanish
    // only if Record rolls back the whole transaction.
    ASSERT_EQ(other.Execute("CREATE TRIGGER no_notes BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'no'); END"),
              SQLITE_OK);
  }
  std::unique_ptr<HistoryStore> store = OpenStore();
  CheckRecord record = FullRecord(Database());
  const StoreStatus status = store->Record(record);
  EXPECT_FALSE(status.ok());
  // A failed Record leaves the id at 0, so the caller holds no id of a row that does not exist.
  EXPECT_EQ(record.id, 0);
  OtherConnection other(History());
  EXPECT_EQ(other.Value("SELECT count(*) FROM checks"), "0");
  EXPECT_EQ(other.Value("SELECT count(*) FROM variances"), "0");
}

TEST_F(HistoryStoreTest, ChecksAtTheSameTimeAllLand) {
  // The schema exists before the threads start, so they compete over writing records and not over
  // creating the file.
  ASSERT_TRUE(OpenStore());
  constexpr int kThreads = 6;
  constexpr int kEach = 10;
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the counts are read after the joins, so no lock
  // is needed.
  std::vector<int> recorded(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Each check opens the file afresh, as each run of the program does.
        RecordOutcome outcome = RecordCheck(History(), FullRecord(Database()), {}, {}, 0);
        if (outcome.recorded) ++recorded[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(recorded[static_cast<std::size_t>(t)], kEach) << t;
  // The counts per thread show that no check was refused; this total of 60, read from the file,
  // shows that none reported as recorded was lost.
  EXPECT_EQ(CountChecks(), kThreads * kEach);
}

TEST_F(HistoryStoreTest, ADamagedFileIsMovedAsideAndANewHistoryStarted) {
  // The second case has the right first 16 bytes and is wrong after them, so looking at the
  // opening text alone would not find the damage. The explicit length 16 keeps the closing zero
  // byte, which a plain C string would drop, and 16 + 4080 makes 4096 bytes.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not SQLite", "This is a letter to the tenants, not a database.\n"},
      {"a damaged header", std::string("SQLite format 3\0", 16) + std::string(4080, '\xFF')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left; its moved file would otherwise make two in the search
    // below.
    std::filesystem::remove_all(History().parent_path());
    std::filesystem::create_directories(History().parent_path());
    test_support::WriteBytes(History(), c.bytes);

    const RecordOutcome outcome = RecordCheck(History(), FullRecord(Database()), {}, {}, 0);
    EXPECT_TRUE(outcome.recorded);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_THAT(outcome.messages[0], StartsWith("The history file " + History().string() +
                                                " was damaged: it was "
                                                "moved aside to " +
                                                History().string() + ".damaged-"));
    EXPECT_THAT(outcome.messages[0], HasSubstr("and a new history started."));

    // The end of the new name is not fixed, so the file is found by its ".damaged-" part.
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(History().parent_path())) {
      if (entry.path().filename().string().find(".damaged-") != std::string::npos) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    // The damaged bytes survive unaltered under the new name, and the new history holds just this
    // one check.
    EXPECT_EQ(FileBytes(aside[0]), c.bytes);
    EXPECT_EQ(CountChecks(), 1);
  }
}

TEST_F(HistoryStoreTest, AFileOfANewerSchemaIsLeftAlone) {
  // SQLite creates a missing file but not a missing folder.
  std::filesystem::create_directories(History().parent_path());
  {
    OtherConnection other(History());
    // 7 must stay above kSchemaVersion for this file to count as newer.
    ASSERT_EQ(other.Execute("CREATE TABLE future (x); PRAGMA user_version = 7"), SQLITE_OK);
  }
  // Taken after the other connection has closed, so a later difference could only come from
  // RecordCheck.
  const std::string before = FileBytes(History());
  const RecordOutcome outcome = RecordCheck(History(), FullRecord(Database()), {}, {}, 0);
  EXPECT_FALSE(outcome.recorded);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0], "The history file " + History().string() +
                                     " was written by a newer version of Arrevance (schema version 7); it is left as "
                                     "it is and the check was not recorded.");
  EXPECT_EQ(FileBytes(History()), before);

  // Opening only to read refuses the file too, here with a problem code in place of a sentence.
  HistoryStore::Opened read = HistoryStore::Open(History(), OpenMode::kRead);
  EXPECT_EQ(read.status.problem, StoreProblem::kNewerSchema);
}

TEST_F(HistoryStoreTest, AFileLockedLongerThanTheTimeoutIsSaidAndTheNextCheckLands) {
  ASSERT_TRUE(OpenStore());
  OtherConnection other(History());
  // In WAL mode this keeps out other writers but not readers, so it is the writing that has to
  // wait.
  ASSERT_EQ(other.Execute("BEGIN EXCLUSIVE"), SQLITE_OK);
  StoreOptions quick;
  // Keeps the wait for the lock to 50 ms.
  quick.busy_timeout = std::chrono::milliseconds(50);
  const RecordOutcome locked = RecordCheck(History(), FullRecord(Database()), {}, {}, 0, quick);
  EXPECT_FALSE(locked.recorded);
  ASSERT_FALSE(locked.messages.empty());
  EXPECT_EQ(locked.messages.back(),
            "The history file " + History().string() + " is in use by another program; the check was not recorded.");
  ASSERT_EQ(other.Execute("COMMIT"), SQLITE_OK);

  const RecordOutcome later = RecordCheck(History(), FullRecord(Database()), {}, {}, 0, quick);
  EXPECT_TRUE(later.recorded);
  EXPECT_TRUE(later.messages.empty());
  // One row, from the later check: the locked attempt left nothing behind to be written
  // afterwards.
  EXPECT_EQ(CountChecks(), 1);
}

TEST_F(HistoryStoreTest, TheHistoryIsNeverWrittenBesideTheDatabase) {
  // The same folder as Database(). No property.mdb is created there, so the refusal needs only the
  // two paths.
  const std::filesystem::path beside = data_.path() / "history.sqlite3";
  const RecordOutcome outcome = RecordCheck(beside, FullRecord(Database()), {}, {}, 0);
  EXPECT_FALSE(outcome.recorded);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_THAT(outcome.messages[0], HasSubstr("would lie beside the database"));
  EXPECT_FALSE(std::filesystem::exists(beside));
}

TEST_F(HistoryStoreTest, ReadingAMissingHistoryMakesNoFile) {
  // Reading a history that does not exist gives a usable, empty store. The last line looks for the
  // folder and not just the file, as neither may be made.
  HistoryStore::Opened opened = HistoryStore::Open(History(), OpenMode::kRead);
  ASSERT_TRUE(opened.store);
  std::vector<CheckListing> listed;
  ASSERT_TRUE(opened.store->List(std::nullopt, listed).ok());
  EXPECT_TRUE(listed.empty());
  EXPECT_FALSE(std::filesystem::exists(History().parent_path()));
}

}  // namespace
}  // namespace arrevance::history
