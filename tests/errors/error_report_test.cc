/*
 * Checks how a data error is turned into text, shown through a sink and appended to the month's
 * log, and which folder that log lands in. The fixture supplies a temporary program folder and a
 * temporary state folder, the latter reached through environment variables. Tests add a clock with
 * set times and compare the log's bytes as a whole. Each entry takes two clock readings, first for
 * the file name and then for the stamp, so lists of times follow that order.
 */
#include "errors/error_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/program_folder.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/scoped_locale.h"

namespace arrevance {
namespace {

using test_support::FileNames;
using test_support::ListClock;
using test_support::LocalInstant;
using test_support::ReadFile;
using test_support::RecordingSink;
using test_support::ScopedEnv;
using test_support::ScopedLocale;
using test_support::TempFolder;

const DataError kEngineError{3078, kEngineSource,
                             "The Microsoft Jet database engine cannot find the input table or query 'x'."};

// The text is a fixed heading, a blank line, the number with its sign, the description and another
// blank line. The error's source never appears in it, and a zero number or an empty description is
// still printed, as in "0 - ".
TEST(DataErrorMessageTest, EveryErrorShowsItsNumberAndDescription) {
  struct Case {
    DataError error;
    std::string text;
  } cases[] = {
      {kEngineError,
       "General Errors...\r\n\r\n3078 - The Microsoft Jet database engine cannot find the input table or query "
       "'x'.\r\n\r\n"},
      {{3021, "DAO.Recordset", "No current record."}, "General Errors...\r\n\r\n3021 - No current record.\r\n\r\n"},
      {{0, "", "Unknown"}, "General Errors...\r\n\r\n0 - Unknown\r\n\r\n"},
      {{0, kEngineSource, ""}, "General Errors...\r\n\r\n0 - \r\n\r\n"},
      {{-2147467259, "libmdb", "Unspecified error"},
       "General Errors...\r\n\r\n-2147467259 - Unspecified error\r\n\r\n"},
      {{7, "x", "Caf\xC3\xA9"}, "General Errors...\r\n\r\n7 - Caf\xC3\xA9\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(DataErrorMessage(c.error), c.text) << c.error.number;
}

// Member order matters. The folders are built before the ScopedEnv members whose values are taken
// from state_, and destruction runs backwards, so the variables are restored before the folders
// they name are removed.
class ErrorReportTest : public ::testing::Test {
 protected:
  // These checks are here and not in a constructor because ASSERT macros need a function returning
  // void. A fatal failure here also keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(locale_.ok()) << "en_GB.UTF-8 missing: run scripts/setup-deps";
    ASSERT_FALSE(program_.path().empty());
    ASSERT_FALSE(state_.path().empty());
  }

  // The state folder is a temporary one, so no test writes to the real one.
  ScopedLocale locale_{"en_GB.UTF-8"};
  TempFolder program_;
  TempFolder state_;
  ScopedEnv state_home_{"XDG_STATE_HOME", state_.path().string()};
  ScopedEnv home_{"HOME", state_.path().string()};
  // Windows's state folder: %LOCALAPPDATA%\Arrevance, the same folder as
  // state_/arrevance there (names ignore letter case).
  ScopedEnv local_app_data_{"LOCALAPPDATA", state_.path().string()};
  // GoogleTest builds a new fixture for each test, so the recorded messages start out empty every
  // time.
  RecordingSink sink_;
};

TEST_F(ErrorReportTest, ShowsTheMessageThenLogsTheSameText) {
  // One time is enough for the two readings of an entry, because ListClock repeats its last time.
  ListClock clock({LocalInstant(2008, 1, 12, 5, 5, 34)});
  ErrorReporter reporter(sink_, clock, program_.path());
  std::vector<std::string> files_while_shown;
  // The hook runs inside ShowMessage, so it lists the program folder at the moment the message is
  // up. A log written earlier would appear in that list.
  sink_.on_show = [&] { files_while_shown = FileNames(program_.path()); };

  reporter.ReportDataError("Data Create Set", kEngineError);

  const std::string message = DataErrorMessage(kEngineError);
  EXPECT_EQ(sink_.messages, std::vector<std::string>{message});
  EXPECT_TRUE(files_while_shown.empty()) << "the log is written after the message is dismissed";
  EXPECT_EQ(clock.readings(), 2u) << "one reading names the file, one stamps the entry";
  // The message already ends in a blank line, and the entry adds one more line break of its own
  // after it.
  EXPECT_EQ(ReadFile(program_.path() / "errJan08.log"), "12/01/08 05:05:34 " + message + "\r\n");
}

// A line break or an escape sequence in the failure's text (a path in it,
// say) cannot start a forged entry of the log or act on a terminal: the
// entry keeps its own line breaks only.
TEST_F(ErrorReportTest, DataInTheMessageCannotForgeAnEntry) {
  ListClock clock({LocalInstant(2008, 1, 12, 5, 5, 34)});
  ErrorReporter reporter(sink_, clock, program_.path());
  // The description holds a line feed followed by what looks like a second stamp, then an escape
  // sequence and the bytes of U+202E, which reverses the direction of text.
  const DataError error{3024, kEngineSource,
                        "Could not find file '/tmp/x\n12/01/08 05:05:35 General Errors...\x1b[2J\xE2\x80\xAE.mdb'."};
  reporter.ReportDataError("Data Start", error);
  const std::string shown =
      "General Errors...\r\n\r\n3024 - Could not find file '/tmp/x\\n12/01/08 05:05:35 General "
      "Errors...\\x1b[2J\\u202e.mdb'.\r\n\r\n";
  EXPECT_EQ(sink_.messages, std::vector<std::string>{shown});
  EXPECT_EQ(ReadFile(program_.path() / "errJan08.log"), "12/01/08 05:05:34 " + shown + "\r\n");
  // What is logged without a report is held to the same rule.
  reporter.AppendErrorLog("bell\a");
  EXPECT_EQ(ReadFile(program_.path() / "errJan08.log"),
            "12/01/08 05:05:34 " + shown + "\r\n12/01/08 05:05:34 bell\\x07\r\n");
}

TEST_F(ErrorReportTest, MonthEndAndNewMonth) {
  // The times come in pairs, one pair per entry. The third pair lies in February, so "third" must
  // open a new file although the same reporter wrote the two before it.
  ListClock clock({LocalInstant(2008, 1, 31, 23, 59, 58), LocalInstant(2008, 1, 31, 23, 59, 58),
                   LocalInstant(2008, 1, 31, 23, 59, 59), LocalInstant(2008, 1, 31, 23, 59, 59),
                   LocalInstant(2008, 2, 1, 0, 0, 1), LocalInstant(2008, 2, 1, 0, 0, 1)});
  ErrorReporter reporter(sink_, clock, program_.path());
  reporter.AppendErrorLog("first");
  reporter.AppendErrorLog("second");
  reporter.AppendErrorLog("third");

  // FileNames sorts by name, which puts February ahead of January.
  EXPECT_EQ(FileNames(program_.path()), (std::vector<std::string>{"errFeb08.log", "errJan08.log"}));
  EXPECT_EQ(ReadFile(program_.path() / "errJan08.log"), "31/01/08 23:59:58 first\r\n31/01/08 23:59:59 second\r\n");
  EXPECT_EQ(ReadFile(program_.path() / "errFeb08.log"), "01/02/08 00:00:01 third\r\n");
  EXPECT_TRUE(sink_.messages.empty()) << "logging shows nothing";
}

TEST_F(ErrorReportTest, FileIsDatedBeforeOpeningAndTheEntryAfter) {
  // A single entry straddles midnight: 23:59:59 on 31 January picks errJan08.log, and 00:00:00 on
  // 1 February becomes the stamp. The January file therefore holds an entry stamped 01/02/08.
  ListClock clock({LocalInstant(2008, 1, 31, 23, 59, 59), LocalInstant(2008, 2, 1, 0, 0, 0)});
  ErrorReporter reporter(sink_, clock, program_.path());
  reporter.AppendErrorLog("at midnight");
  EXPECT_EQ(FileNames(program_.path()), std::vector<std::string>{"errJan08.log"});
  EXPECT_EQ(ReadFile(program_.path() / "errJan08.log"), "01/02/08 00:00:00 at midnight\r\n");
}

TEST_F(ErrorReportTest, AppendsToAnExistingLogAsUtf8WithoutMark) {
  {
    // The inner block closes this stream, and so flushes it, before the reporter appends. Binary
    // mode keeps the \r\n from being translated on Windows.
    std::ofstream existing(program_.path() / "errJan08.log", std::ios::binary);
    existing << "earlier\r\n";
  }
  ListClock clock({LocalInstant(2008, 1, 12, 5, 5, 34)});
  ErrorReporter reporter(sink_, clock, program_.path());
  // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
  // and the "e" would be read as one.
  reporter.AppendErrorLog(
      "Stra\xC3\x9F"
      "e \xE2\x82\xAC");
  EXPECT_EQ(ReadFile(program_.path() / "errJan08.log"),
            "earlier\r\n12/01/08 05:05:34 Stra\xC3\x9F"
            "e \xE2\x82\xAC\r\n");
}

TEST_F(ErrorReportTest, LocaleNamesTheFileAndSeparatesTheStamp) {
  // This locale is set on top of the fixture's en_GB one and, being local to the test, is
  // destroyed before it.
  ScopedLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.ok()) << "de_DE.UTF-8 missing: run scripts/setup-deps";
  ListClock clock({LocalInstant(2008, 3, 12, 5, 5, 34)});
  ErrorReporter reporter(sink_, clock, program_.path());
  reporter.AppendErrorLog("m");
  // The name is converted from UTF-8 explicitly, since a plain narrow string would be read in the
  // system's own code page on Windows.
  EXPECT_EQ(ReadFile(program_.path() / platform::PathFromUtf8("errM\xC3\xA4r08.log")), "12.03.08 05:05:34 m\r\n");
}

TEST_F(ErrorReportTest, UnwritableProgramFolderFallsBackToTheStateFolder) {
  const std::filesystem::path not_a_folder = program_.path() / "program-file";
  std::ofstream(not_a_folder) << "x";
  struct Case {
    const char* name;
    std::filesystem::path program_folder;
  } cases[] = {
      {"missing folder", program_.path() / "missing"},
      {"a file, not a folder", not_a_folder},
      {"no program folder known", {}},
  };
  int entry = 0;
  // All cases write to the same state folder, so its log keeps growing. After the second case it
  // must hold entry 1 and entry 2, which also shows that falling back appends and does not
  // overwrite.
  std::string expected;
  for (const Case& c : cases) {
    ListClock clock({LocalInstant(2008, 1, 12, 5, 5, 34)});
    ErrorReporter reporter(sink_, clock, c.program_folder);
    reporter.AppendErrorLog("entry " + std::to_string(++entry));
    expected += "12/01/08 05:05:34 entry " + std::to_string(entry) + "\r\n";
    EXPECT_EQ(ReadFile(state_.path() / "arrevance" / "errJan08.log"), expected) << c.name;
  }
  // Falling back must not create the program folder that was missing.
  EXPECT_FALSE(std::filesystem::exists(program_.path() / "missing"));
}

// The log in the program folder is appended to only when it is a regular
// file of its own: a link (to a file, to nothing), a FIFO or a folder under
// its name is left alone and the entry goes to the state folder.
TEST_F(ErrorReportTest, LogThatIsNoRegularFileFallsBackToTheStateFolder) {
  // This is the target of the first link. An entry written through that link would change its
  // text, which is checked after each case.
  const std::filesystem::path elsewhere = state_.path() / "elsewhere.txt";
  std::ofstream(elsewhere) << "not a log";
  const std::filesystem::path log = program_.path() / "errJan08.log";
  const struct {
    const char* name;
    // Puts the odd object under the log's name and returns false where the system cannot make one,
    // as may happen with links or a FIFO.
    std::function<bool()> make;
  } cases[] = {
      {"a link to a file",
       [&] {
         std::error_code error;
         std::filesystem::create_symlink(elsewhere, log, error);
         return !error;
       }},
      {"a link to nothing",
       [&] {
         std::error_code error;
         std::filesystem::create_symlink(state_.path() / "nothing.log", log, error);
         return !error;
       }},
      {"a FIFO", [&] { return test_support::MakeFifo(log); }},
      {"a folder", [&] { return std::filesystem::create_directory(log); }},
  };
  int entry = 0;
  std::string expected;
  for (const auto& c : cases) {
    std::error_code error;
    // Clears away the previous case's object. On a link this removes the link and not its target,
    // and the error is ignored because the first round finds nothing to remove.
    std::filesystem::remove(log, error);
    // A skipped case must leave before the counter and the expected text grow, or the later
    // comparisons would wait for an entry that was never written.
    if (!c.make()) {
      std::cout << "[ SKIPPED ] " << c.name << ": the system cannot make one here\n";
      continue;
    }
    ListClock clock({LocalInstant(2008, 1, 12, 5, 5, 34)});
    ErrorReporter reporter(sink_, clock, program_.path());
    reporter.AppendErrorLog("entry " + std::to_string(++entry));
    expected += "12/01/08 05:05:34 entry " + std::to_string(entry) + "\r\n";
    EXPECT_EQ(ReadFile(state_.path() / "arrevance" / "errJan08.log"), expected) << c.name;
    EXPECT_EQ(ReadFile(elsewhere), "not a log") << c.name;
    // Opening the dangling link for appending would create its target, so the target must still be
    // absent.
    EXPECT_FALSE(std::filesystem::exists(state_.path() / "nothing.log")) << c.name;
  }
  // Fails the test if every case was skipped and nothing was checked.
  EXPECT_GT(entry, 0);
}

// An installed program's folder is the system's: the log goes to the state
// folder even where the folder could be written (as root can).
TEST_F(ErrorReportTest, SystemProgramFolderIsNeverWritten) {
  std::filesystem::path system_folder = "/usr/bin";
  // Declared outside the branch so that the variable, set on Windows alone, stays in force until
  // the test ends.
  std::optional<ScopedEnv> program_files;
  if (platform::IsWindows()) {
    system_folder = program_.path() / "Arrevance";
    std::filesystem::create_directories(system_folder);
    program_files.emplace("ProgramFiles", program_.path().string());
  }
  ASSERT_TRUE(platform::IsSystemProgramFolder(system_folder));
  // On POSIX this is the machine's real folder, which could already hold a file of that name. The
  // test therefore compares before and after instead of demanding that there be none.
  const bool was_there = std::filesystem::exists(system_folder / "errJan08.log");
  ListClock clock({LocalInstant(2008, 1, 12, 5, 5, 34)});
  ErrorReporter reporter(sink_, clock, system_folder);
  reporter.AppendErrorLog("m");
  EXPECT_EQ(ReadFile(state_.path() / "arrevance" / "errJan08.log"), "12/01/08 05:05:34 m\r\n");
  EXPECT_EQ(std::filesystem::exists(system_folder / "errJan08.log"), was_there);
}

// Whole path components count, from the root: /usrx/bin and /tmp/opt do not match, nor does the
// relative usr/bin. Dot parts are resolved first, so /usr/../usr/bin does match, while the root
// itself does not.
TEST(SystemProgramFolderTest, TheSystemsFoldersAndNoOthers) {
  if (platform::IsWindows()) GTEST_SKIP() << "POSIX's folders";
  const struct {
    const char* folder;
    bool system;
  } cases[] = {
      {"/usr/bin", true},
      {"/usr/local/bin", true},
      {"/bin", true},
      {"/sbin", true},
      {"/opt/arrevance", true},
      {"/usr/lib/arrevance", true},
      {"/usr/../usr/bin", true},
      {"/", false},
      {"/home/alex/bin", false},
      {"/srv/ostrelle", false},
      {"/usrx/bin", false},
      {"usr/bin", false},
      {"/tmp/opt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsSystemProgramFolder(c.folder), c.system) << c.folder;
}

TEST_F(ErrorReportTest, FallbackWithoutXdgStateHomeUsesHome) {
  if (platform::IsWindows()) GTEST_SKIP() << "Windows names the state folder by LOCALAPPDATA alone";
  // Overrides the fixture's value for this test. HOME still names the temporary folder, so the log
  // is expected under .local/state inside it.
  ScopedEnv unset("XDG_STATE_HOME", std::nullopt);
  ListClock clock({LocalInstant(2008, 1, 12, 5, 5, 34)});
  ErrorReporter reporter(sink_, clock, program_.path() / "missing");
  reporter.AppendErrorLog("m");
  EXPECT_EQ(ReadFile(state_.path() / ".local" / "state" / "arrevance" / "errJan08.log"), "12/01/08 05:05:34 m\r\n");
}

TEST_F(ErrorReportTest, NowhereToWriteLosesTheEntrySilently) {
  // A regular file stands where a parent folder would be needed, so no folder can be made at
  // blocker/state. Both variables point there to cover either platform.
  const std::filesystem::path blocker = state_.path() / "blocker";
  std::ofstream(blocker) << "x";
  ScopedEnv state_home("XDG_STATE_HOME", (blocker / "state").string());
  ScopedEnv local_app_data("LOCALAPPDATA", (blocker / "state").string());
  ListClock clock({LocalInstant(2008, 1, 12, 5, 5, 34)});
  ErrorReporter reporter(sink_, clock, program_.path() / "missing");

  EXPECT_NO_THROW(reporter.ReportDataError("Data EOF", {3021, "DAO.Recordset", "No current record."}));
  EXPECT_EQ(sink_.messages.size(), 1u) << "the message is still shown";
  EXPECT_FALSE(std::filesystem::exists(program_.path() / "missing"));
  // HOME is still usable here, yet nothing may appear under it: a state folder that was chosen but
  // cannot be made is not replaced by another.
  EXPECT_EQ(FileNames(state_.path()), std::vector<std::string>{"blocker"});
}

TEST(ProgramFolderTest, IsTheFolderOfTheRunningExecutable) {
  const std::filesystem::path folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  // Both sides are made canonical, so links or dot parts in either spelling of the folder make no
  // difference.
  EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical(ARREVANCE_TEST_PROGRAM_FOLDER));
}

}  // namespace
}  // namespace arrevance
