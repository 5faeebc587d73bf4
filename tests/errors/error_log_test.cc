/*
 * Checks the error log's file names, time stamps and state folder against tables of fixed local
 * times, locales and environment variables. Locale and environment are shared by the whole
 * process, so each round sets them up in scoped objects before it calls the function under test.
 * The two folder tests divide the platforms between them, and each skips itself on the other's.
 */
#include "errors/error_log.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/errors/log_test_support.h"
#include "tests/support/scoped_locale.h"

namespace arrevance {
namespace {

using test_support::LocalInstant;
using test_support::ScopedEnv;
using test_support::ScopedLocale;

// The day comes before the month in each of these locales: 12 January gives 12/01/08 under en_US
// too. What varies between the rows is the month's short name and the date separator, so German
// March gives errMär08.log and 12.03.08.
TEST(ErrorLogTest, NamesAndStampsFollowTheLocale) {
  struct Case {
    const char* locale;
    int month;
    const char* file_name;
    const char* stamp;
  } cases[] = {
      {"en_GB.UTF-8", 1, "errJan08.log", "12/01/08 05:05:34"},
      {"en_US.UTF-8", 1, "errJan08.log", "12/01/08 05:05:34"},
      {"C", 1, "errJan08.log", "12/01/08 05:05:34"},
      {"de_DE.UTF-8", 3, "errM\xC3\xA4r08.log", "12.03.08 05:05:34"},
      {"de_DE.UTF-8", 10, "errOkt08.log", "12.10.08 05:05:34"},
      {"en_GB.UTF-8", 12, "errDec08.log", "12/12/08 05:05:34"},
  };
  for (const Case& c : cases) {
    ScopedLocale locale(c.locale);
    ASSERT_TRUE(locale.ok()) << c.locale << " missing: run scripts/setup-deps";
    // LocalInstant builds the time with mktime in the local zone and LocalTime breaks it up again,
    // so the expected hours do not depend on the zone the test runs in.
    const std::tm date = LocalTime(LocalInstant(2008, c.month, 12, 5, 5, 34));
    EXPECT_EQ(LogFileName(date), c.file_name) << c.locale;
    EXPECT_EQ(LogTimeStamp(date), c.stamp) << c.locale;
  }
}

// The rows sit on the edges of the format: midnight is 00:00:00, 13 hours stay 13, the year 2000
// is written 00, and single digits are padded, as in 04/07/31 for 4 July 2031.
TEST(ErrorLogTest, StampIsTwoDigitsAndTwentyFourHours) {
  ScopedLocale locale("en_GB.UTF-8");
  ASSERT_TRUE(locale.ok());
  struct Case {
    std::time_t when;
    const char* stamp;
    const char* tag;
  } cases[] = {
      {LocalInstant(2008, 1, 1, 0, 0, 0), "01/01/08 00:00:00", "Jan08"},
      {LocalInstant(2009, 12, 31, 23, 59, 59), "31/12/09 23:59:59", "Dec09"},
      {LocalInstant(2000, 2, 29, 13, 7, 9), "29/02/00 13:07:09", "Feb00"},
      {LocalInstant(2031, 7, 4, 9, 30, 0), "04/07/31 09:30:00", "Jul31"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogTimeStamp(LocalTime(c.when)), c.stamp);
    EXPECT_EQ(LogMonthTag(LocalTime(c.when)), c.tag);
  }
}

TEST(ErrorLogTest, SeparatorsComeFromTheLocale) {
  struct Case {
    const char* locale;
    const char* date;
    const char* time;
  } cases[] = {{"C", "/", ":"}, {"en_GB.UTF-8", "/", ":"}, {"en_US.UTF-8", "/", ":"}, {"de_DE.UTF-8", ".", ":"}};
  for (const Case& c : cases) {
    ScopedLocale locale(c.locale);
    ASSERT_TRUE(locale.ok()) << c.locale;
    EXPECT_EQ(LocaleDateSeparator(), c.date) << c.locale;
    EXPECT_EQ(LocaleTimeSeparator(), c.time) << c.locale;
  }
}

// An absolute XDG_STATE_HOME wins, even without HOME. Unset, empty or relative, it gives way to
// .local/state under HOME, and when neither can be used the result is an empty path.
TEST(ErrorLogTest, StateFolder) {
  if (platform::IsWindows()) GTEST_SKIP() << "POSIX's folders; Windows's in StateFolderOnWindows";
  struct Case {
    std::optional<std::string> xdg_state_home;
    std::optional<std::string> home;
    std::string folder;
  } cases[] = {
      {"/var/state", "/home/u", "/var/state/arrevance"},
      {std::nullopt, "/home/u", "/home/u/.local/state/arrevance"},
      {"", "/home/u", "/home/u/.local/state/arrevance"},
      {"relative/state", "/home/u", "/home/u/.local/state/arrevance"},
      {"/var/state", std::nullopt, "/var/state/arrevance"},
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    // Both variables are set or unset in every round, so the tester's own environment cannot
    // decide a case. The destructors put the old values back before the next round.
    ScopedEnv state("XDG_STATE_HOME", c.xdg_state_home);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(StateLogFolder(), std::filesystem::path(c.folder))
        << c.xdg_state_home.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

TEST(ErrorLogTest, StateFolderOnWindows) {
  if (!platform::IsWindows()) GTEST_SKIP() << "Windows's folder; POSIX's in StateFolder";
  struct Case {
    std::optional<std::string> local_app_data;
    std::string folder;
  } cases[] = {
      {"C:\\Users\\u\\AppData\\Local", "C:\\Users\\u\\AppData\\Local\\Arrevance"},
      {"relative\\folder", ""},
      {"", ""},
      {std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv local("LOCALAPPDATA", c.local_app_data);
    // An absolute XDG_STATE_HOME is present in each round to show that it is ignored here: a
    // relative or missing LOCALAPPDATA must give an empty path, not C:\state.
    ScopedEnv state("XDG_STATE_HOME", "C:\\state");
    EXPECT_EQ(StateLogFolder(), std::filesystem::path(c.folder)) << c.local_app_data.value_or("(unset)");
  }
}

}  // namespace
}  // namespace arrevance
