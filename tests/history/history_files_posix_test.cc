// The history file on POSIX: the owner's alone from the start (folder 0700,
// file and its WAL 0600), and a history that cannot be written (read-only
// file or folder) leaves the check unrecorded with one sentence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "history/check_history.h"
#include "platform/system.h"
#include "tests/errors/log_test_support.h"
#include "tests/history/history_test_support.h"

namespace arrevance::history {
namespace {

using test_support::TempFolder;
using ::testing::HasSubstr;

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 07777;
  return status.st_mode & 07777;
}

TEST(HistoryFilesTest, TheHistoryIsTheOwnersAlone) {
  const TempFolder folder;
  const std::filesystem::path history = folder.path() / "data" / "arrevance" / "history.sqlite3";
  const mode_t old_mask = ::umask(0);  // a careless umask gives no one more
  const RecordOutcome outcome = RecordCheck(history, test_support::FullRecord("/elsewhere/property.mdb"), {}, {}, 0);
  ::umask(old_mask);
  ASSERT_TRUE(outcome.recorded);
  EXPECT_EQ(ModeOf(history.parent_path()), 0700u);
  EXPECT_EQ(ModeOf(history.parent_path().parent_path()), 0700u);
  EXPECT_EQ(ModeOf(history), 0600u);
  std::filesystem::path wal = history;
  wal += "-wal";
  if (std::filesystem::exists(wal)) {
    EXPECT_EQ(ModeOf(wal), 0600u);
  }
}

// Runs body in a child process as the user nobody when this is root (whom
// no permission stops); its exit status.
template <typename Body>
int AsUnprivileged(Body body) {
  const bool root = ::geteuid() == 0;
  const std::optional<std::pair<unsigned, unsigned>> nobody = platform::AccountIds("nobody");
  if (root && !nobody) return -1;
  const unsigned uid = nobody ? nobody->first : 0;
  const unsigned gid = nobody ? nobody->second : 0;
  const pid_t child = ::fork();
  if (child == 0) {
    if (root && (::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST(HistoryFilesTest, AReadOnlyHistoryLeavesTheCheckUnrecordedWithOneSentence) {
  const TempFolder folder;
  const std::filesystem::path kept = folder.path() / "kept";
  const std::filesystem::path history = kept / "history.sqlite3";
  ASSERT_TRUE(RecordCheck(history, test_support::FullRecord("/elsewhere/property.mdb"), {}, {}, 0).recorded);
  // Checkpointed and closed: the file alone, read-only, in a read-only folder.
  {
    test_support::OtherConnection other(history);
    ASSERT_EQ(other.Execute("PRAGMA journal_mode = DELETE"), SQLITE_OK);
  }
  const std::string before = test_support::FileBytes(history);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(history.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(kept.c_str(), 0555), 0);

  const int status = AsUnprivileged([&] {
    const RecordOutcome outcome = RecordCheck(history, test_support::FullRecord("/elsewhere/property.mdb"), {}, {}, 0);
    if (outcome.recorded) return 1;
    if (outcome.messages.size() != 1) return 2;
    const std::string expected_start = "The history file " + history.string() + " cannot ";
    if (outcome.messages[0].rfind(expected_start, 0) != 0) return 3;
    if (outcome.messages[0].find("the check was not recorded.") == std::string::npos) return 4;
    return 0;
  });
  ::chmod(kept.c_str(), 0700);
  if (status == -1) GTEST_SKIP() << "root, and no user nobody to drop to";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test_support::FileBytes(history), before);
}

}  // namespace
}  // namespace arrevance::history
