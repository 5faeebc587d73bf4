/*
 * Turns a broken-down time into the log's file name and entry stamp, asking the platform layer for
 * the month name and separators on each call.
 */
#include "errors/error_log.h"

#include <string_view>

#include "platform/locale_info.h"
#include "platform/system.h"

namespace arrevance {

namespace {

std::string TwoDigits(int value) {
  // In C++ the remainder of a negative number is negative, so 100 is added before the second
  // remainder: 2008 gives "08" and -1 gives "99".
  const int v = ((value % 100) + 100) % 100;
  return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

std::string OrElse(const std::string& text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

}  // namespace

std::tm LocalTime(std::time_t t) { return platform::LocalTime(t); }

std::string LogMonthTag(const std::tm& date) {
  std::string month;
  // A month outside 0 to 11 is never looked up; the tag is then the two year digits alone.
  if (date.tm_mon >= 0 && date.tm_mon < 12) month = platform::LocaleMonthAbbreviation(date.tm_mon);
  return month + TwoDigits(date.tm_year + 1900);
}

std::string LogFileName(const std::tm& date) { return "err" + LogMonthTag(date) + ".log"; }

std::string LocaleDateSeparator() { return OrElse(platform::LocaleDateSeparator(), "/"); }

std::string LocaleTimeSeparator() { return OrElse(platform::LocaleTimeSeparator(), ":"); }

std::string LogTimeStamp(const std::tm& time) {
  const std::string date_separator = LocaleDateSeparator();
  const std::string time_separator = LocaleTimeSeparator();
  // std::tm counts months from 0 and years from 1900, hence the + 1 and + 1900.
  return TwoDigits(time.tm_mday) + date_separator + TwoDigits(time.tm_mon + 1) + date_separator +
         TwoDigits(time.tm_year + 1900) + " " + TwoDigits(time.tm_hour) + time_separator + TwoDigits(time.tm_min) +
         time_separator + TwoDigits(time.tm_sec);
}

std::filesystem::path StateLogFolder() { return platform::UserStateFolder("arrevance", "Arrevance"); }

}  // namespace arrevance
