// The check's run with the history: a written database checked, changed and
// checked again says what is new, resolved, changed and unchanged; a
// comparison with a chosen check; the history's faults leave the report and
// the exit status as they are; and two programs checking at once both land.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "app/check_history_run.h"
#include "app/command_line.h"
#include "app/headless.h"
#include "app/history_listing.h"
#include "history/history_store.h"
#include "platform/system.h"
#include "tests/history/history_test_support.h"
#include "tests/support/headless_fixture.h"

namespace arrevance {
namespace {

using test_support::Day;
using test_support::PropertyDatabase;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// T1 and T4 differ, T2 differs, T3 agrees.
PropertyDatabase FirstMonth() {
  // The recorded balance is the period's first amount less its third, and the calculated one is
  // the first amount less the receipts: T1 has 120 against 95.5, T2 100 against 40, T3 0 against 0
  // and T4 80 against 70. Three variances result, the number later tests expect.
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false);
  db.Tenancy("T1").Period("T1", Day(0), "120", "0", "0", "0").Receipt("T1", "RENT", "24.5");
  db.Tenancy("T2").Period("T2", Day(0), "100", "0", "0", "0").Receipt("T2", "RENT", "60");
  db.Tenancy("T3").Period("T3", Day(0), "50", "0", "50", "0").Receipt("T3", "RENT", "50");
  db.Tenancy("T4").Period("T4", Day(0), "80", "0", "0", "0").Receipt("T4", "RENT", "10");
  return db;
}

// T1 as it was; T2's row now records the 60 paid (resolved at 40); T3's
// receipt is 30 now (new); T4 received 20 (changed).
PropertyDatabase SecondMonth() {
  // By the same sums T2 now has 100 - 60 = 40 on both sides, T3 has 0 against 50 - 30 = 20, and T4
  // 80 against 80 - 20 = 60. T1, T3 and T4 differ, so there are again three variances, though not
  // the same three.
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false);
  db.Tenancy("T1").Period("T1", Day(0), "120", "0", "0", "0").Receipt("T1", "RENT", "24.5");
  db.Tenancy("T2").Period("T2", Day(0), "100", "0", "60", "0").Receipt("T2", "RENT", "60");
  db.Tenancy("T3").Period("T3", Day(0), "50", "0", "50", "0").Receipt("T3", "RENT", "30");
  db.Tenancy("T4").Period("T4", Day(0), "80", "0", "0", "0").Receipt("T4", "RENT", "20");
  return db;
}

TEST(HistoryCommandLineTest, OptionsAndTheirCompanions) {
  // The last three fields are compared only for a line that is accepted; for a usage error they
  // are fillers.
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
    bool no_history, since_last;
    std::optional<std::int64_t> since;
  };
  // The rules these rows fix: --since needs a whole number above 0 and may be given once; a
  // comparison needs --check and excludes --no-history, --csv and the other kind of comparison;
  // --no-history also suits the window, but neither --history nor --explain.
  const Case cases[] = {
      {{"--check", "--since-last"}, Command::kCheck, false, true, std::nullopt},
      {{"--check", "--since", "12", "a.mdb"}, Command::kCheck, false, false, 12},
      {{"--check", "--no-history"}, Command::kCheck, true, false, std::nullopt},
      {{"--no-history", "a.mdb"}, Command::kWindow, true, false, std::nullopt},
      {{"--history"}, Command::kHistory, false, false, std::nullopt},
      {{"--history", "--csv", "a.mdb"}, Command::kHistory, false, false, std::nullopt},
      {{"--check", "--since"}, Command::kUsageError, false, false, std::nullopt},
      {{"--check", "--since", "0"}, Command::kUsageError, false, false, std::nullopt},
      {{"--check", "--since", "-3"}, Command::kUsageError, false, false, std::nullopt},
      {{"--check", "--since", "7x"}, Command::kUsageError, false, false, std::nullopt},
      {{"--check", "--since", "1", "--since", "2"}, Command::kUsageError, false, false, std::nullopt},
      {{"--check", "--since-last", "--since", "2"}, Command::kUsageError, false, false, std::nullopt},
      {{"--check", "--since-last", "--no-history"}, Command::kUsageError, false, false, std::nullopt},
      {{"--check", "--since-last", "--csv"}, Command::kUsageError, false, false, std::nullopt},
      {{"--since-last"}, Command::kUsageError, false, false, std::nullopt},
      {{"--history", "--no-history"}, Command::kUsageError, false, false, std::nullopt},
      {{"--history", "--check"}, Command::kUsageError, false, false, std::nullopt},
      {{"--explain", "T1", "--no-history"}, Command::kUsageError, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The arguments joined into one text, so that a failing row can be told from the others.
    std::string shown;
    for (std::string_view argument : c.arguments) shown += std::string(argument) + " ";
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.command, c.command) << shown << line.error;
    if (c.command == Command::kUsageError) {
      // A refused line must say why; its other fields are left unchecked.
      EXPECT_FALSE(line.error.empty()) << shown;
      continue;
    }
    EXPECT_EQ(line.no_history, c.no_history) << shown;
    EXPECT_EQ(line.since_last, c.since_last) << shown;
    EXPECT_EQ(line.since_check, c.since) << shown;
  }
}

// Runs the check inside the test process, with its history led to a temporary folder by an
// environment variable. That variable belongs to the whole process, so it is set before each test
// and put back after it, and the user's own history stays out of the tests.
class SinceRunTest : public test_support::HeadlessFixture {
 protected:
  void SetUp() override {
    // Read before it is overwritten. TearDown runs even when the assertion below fails, so the old
    // value is put back in that case too.
    saved_ = platform::GetEnvironment("ARREVANCE_HISTORY");
    ASSERT_TRUE(platform::SetEnvironment("ARREVANCE_HISTORY", platform::Utf8FromPath(History())));
  }
  void TearDown() override { platform::SetEnvironment("ARREVANCE_HISTORY", saved_); }

  std::filesystem::path History() const { return history_folder_.path() / "history.sqlite3"; }

  // Goes through ParseCommandLine, so the options reach the run as they would from a real command
  // line. The streams are emptied on every call: a test that compares two runs must copy the first
  // output before the second call.
  int Check(const std::filesystem::path& database, std::vector<std::string_view> arguments) {
    arguments.insert(arguments.begin(), "--check");
    const CommandLine line = ParseCommandLine(arguments);
    // An EXPECT because ASSERT cannot be used in a function that returns a value; after a usage
    // error the run still goes ahead.
    EXPECT_EQ(line.command, Command::kCheck) << line.error;
    out_.str("");
    err_.str("");
    CheckExtras extras;
    extras.summary = line.summary;
    const ReportFormat format = line.csv ? ReportFormat::kCsv : ReportFormat::kText;
    extras.history = HistoryRequestOf(line);
    return RunHeadlessCheck(database.string(), Streams(), Setting(), format, extras);
  }

  // The part of the output from the "Since" line on. The line break in the search ties it to the
  // start of a line and is then dropped. Without such a line the whole output comes back, so a
  // failed comparison shows what was printed instead.
  std::string Tail() const {
    const std::string out = out_.str();
    const std::size_t since = out.find("\nSince the check of");
    return since == std::string::npos ? out : out.substr(since + 1);
  }

  // A folder of its own, because a history beside the checked database is refused.
  test_support::TempFolder history_folder_;
  std::optional<std::string> saved_;
};

// The four checks build on each other: each compares with what is already recorded and is then
// recorded itself, giving ids 1 to 4. Adding or moving a check shifts the id and the line count
// expected at the end.
TEST_F(SinceRunTest, WhatChangedSinceTheLastCheckOfTheDatabase) {
  const std::filesystem::path file = Write(FirstMonth());
  EXPECT_EQ(Check(file, {"--since-last"}), kExitVariancesListed);
  EXPECT_THAT(out_.str(), EndsWith("\nNo earlier completed check of this database is recorded in the history.\n"));
  EXPECT_EQ(err_.str(), "");

  // Replaces the database under the same path, which is what links this check to the first one.
  Write(SecondMonth());
  EXPECT_EQ(Check(file, {"--since-last"}), kExitVariancesListed);
  EXPECT_EQ(Tail(),
            "Since the check of 2024-06-03 09:30: 1 new, 1 resolved, 1 changed, 1 unchanged.\n"
            "New: T3 recorded 0, calculated 20\n"
            "Resolved: T2 (recorded and calculated now agree at 40)\n"
            "Changed: T4 recorded 80, calculated 60 (was recorded 80, calculated 70)\n");
  EXPECT_EQ(err_.str(), "");

  // The same file again: nothing changed, and the file is the same.
  EXPECT_EQ(Check(file, {"--since-last", "--summary"}), kExitVariancesListed);
  EXPECT_EQ(Tail(),
            "Since the check of 2024-06-03 09:30: 0 new, 0 resolved, 0 changed, 3 unchanged.\n"
            "The file is unchanged since then (same SHA-256).\n");

  // Against the first check, chosen by its id: as the second check said.
  EXPECT_EQ(Check(file, {"--since", "1"}), kExitVariancesListed);
  EXPECT_THAT(Tail(), HasSubstr("1 new, 1 resolved, 1 changed, 1 unchanged.\n"));

  std::ostringstream listed;
  std::ostringstream errors;
  // Listing succeeds with this status even though the listed checks found variances.
  EXPECT_EQ(RunHistoryListing(file.string(), false, listed, errors), kExitNoVariances);
  const std::string listing = listed.str();
  // One line for each of the four checks and no heading.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 4);
  // The newest check comes first. The leading 4 is its id; the 4 before "checked" is the number of
  // tenancies.
  EXPECT_THAT(listing, ::testing::StartsWith("4  2024-06-03 09:30:00  4 checked, 3 differ  "));
}

TEST_F(SinceRunTest, ACheckThatCouldNotBeCompletedIsRecordedAsFailedWithItsMessage) {
  PropertyDatabase db = FirstMonth();
  // Leaves out a table the check needs, so no balance can be worked out.
  db.Without("rent_periods");
  const std::filesystem::path file = Write(db);
  // Once as text with a comparison asked for and once as CSV: both runs must leave a failed
  // record, which makes the 2 counted below.
  for (const std::vector<std::string_view>& arguments :
       {std::vector<std::string_view>{"--since-last"}, std::vector<std::string_view>{"--csv"}}) {
    EXPECT_EQ(Check(file, arguments), kExitNotChecked);
  }
  // Nothing to compare a failed check with, and nothing said of it.
  EXPECT_THAT(out_.str(), ::testing::Not(HasSubstr("Since the check")));
  test_support::OtherConnection other(History());
  EXPECT_EQ(other.Value("SELECT count(*) FROM checks WHERE completed = 0"), "2");
  // The stored message still names the missing table, so the history alone tells why the check
  // failed.
  EXPECT_THAT(other.Value("SELECT failure FROM checks ORDER BY id LIMIT 1"), HasSubstr("rent_periods"));
  EXPECT_EQ(other.Value("SELECT count(*) FROM variances"), "0");
}

TEST_F(SinceRunTest, NoHistoryLeavesTheFileUntouched) {
  const std::filesystem::path file = Write(FirstMonth());
  EXPECT_EQ(Check(file, {"--no-history"}), kExitVariancesListed);
  // SetUp only names the path, so a file here could only have come from the check.
  EXPECT_FALSE(std::filesystem::exists(History()));
}

TEST_F(SinceRunTest, AHistoryThatCannotBeUsedChangesNeitherReportNorStatus) {
  const std::filesystem::path file = Write(FirstMonth());
  ASSERT_EQ(Check(file, {"--no-history", "--summary"}), kExitVariancesListed);
  // The report to compare with, made without a history. Copied, because the next Check empties the
  // stream.
  const std::string without = out_.str();

  // Newer schema: said once on the error stream, the report as without.
  {
    // No history exists yet, as the run above used --no-history; this connection creates the file,
    // and setting the version writes it.
    test_support::OtherConnection other(History());
    ASSERT_EQ(other.Execute("PRAGMA user_version = 99"), SQLITE_OK);
  }
  EXPECT_EQ(Check(file, {"--summary"}), kExitVariancesListed);
  EXPECT_EQ(out_.str(), without);
  // One sentence, then the blank line that parts messages.
  const std::string err = err_.str();
  EXPECT_THAT(err, HasSubstr("newer version of Arrevance (schema version 99)"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;

  // Damaged: moved aside, said so, and this check recorded in a new file.
  test_support::WriteBytes(History(), "not a history");
  EXPECT_EQ(Check(file, {"--summary"}), kExitVariancesListed);
  EXPECT_EQ(out_.str(), without);
  EXPECT_THAT(err_.str(), HasSubstr("was damaged: it was moved aside to"));
  test_support::OtherConnection other(History());
  // Only the last run is counted: the one that met the newer schema recorded nothing.
  EXPECT_EQ(other.Value("SELECT count(*) FROM checks"), "1");
}

// Uses two real processes, and no history exists beforehand, so they may collide while creating
// the file and its schema as well as while writing.
TEST_F(SinceRunTest, TwoProgramsCheckingAtOnceBothLand) {
  const std::filesystem::path file = Write(FirstMonth());
  // The programs get the history's path through this list.
  const std::vector<std::string> environment = {"ARREVANCE_HISTORY=" + platform::Utf8FromPath(History()),
                                                "HOME=" + program_folder_.path().string(), "LC_ALL=C",
                                                "PATH=/usr/bin:/bin"};
  // -1 is no exit status a program can return, so a run that never reported cannot pass. Each
  // thread sets only its own element.
  int status[2] = {-1, -1};
  std::vector<std::thread> runs;
  for (int i = 0; i < 2; ++i) {
    runs.emplace_back([&, i] {
      // Separate output files, so that a message can be traced to the run that wrote it.
      const std::filesystem::path out = program_folder_.path() / ("out-" + std::to_string(i));
      const std::filesystem::path err = program_folder_.path() / ("err-" + std::to_string(i));
      status[i] = platform::RunProgram(ARREVANCE_PROGRAM, {"--check", file.string()}, environment, out, err);
    });
  }
  for (std::thread& run : runs) run.join();
  EXPECT_EQ(status[0], kExitVariancesListed);
  EXPECT_EQ(status[1], kExitVariancesListed);
  for (int i = 0; i < 2; ++i) {
    // Silence on both error streams shows that neither run gave up on the other's lock.
    EXPECT_EQ(test_support::FileBytes(program_folder_.path() / ("err-" + std::to_string(i))), "") << i;
  }
  test_support::OtherConnection other(History());
  // Both rows must be complete: 3 is the number of variances in the first month, T1, T2 and T4.
  EXPECT_EQ(other.Value("SELECT count(*) FROM checks WHERE completed = 1 AND variance_count = 3"), "2");
}

}  // namespace
}  // namespace arrevance
