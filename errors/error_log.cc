#include "errors/error_log.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#if defined(__unix__) || defined(__APPLE__)
#include <langinfo.h>
#define ARREVANCE_HAVE_LANGINFO 1
#endif

namespace arrevance {

namespace {

std::string TwoDigits(int value) {
  const int v = ((value % 100) + 100) % 100;
  return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

// The text between the first two conversions of a strftime format, where
// that is a short run of ASCII punctuation or blanks ("/", ".", ". ");
// otherwise fallback. "%d.%m.%Y" gives ".", "%r" gives fallback.
std::string SeparatorOf(std::string_view format, std::string_view fallback) {
  std::size_t i = 0;
  // Skips one conversion starting at format[i] == '%', flags and modifiers
  // included ("%-d", "%Ey", "%Om").
  auto skip_conversion = [&] {
    ++i;
    while (i < format.size() && std::string_view("-_0^#EO").find(format[i]) != std::string_view::npos) ++i;
    if (i < format.size()) ++i;
  };
  while (i < format.size() && format[i] != '%') ++i;
  if (i == format.size()) return std::string(fallback);
  skip_conversion();
  const std::size_t start = i;
  while (i < format.size() && format[i] != '%') ++i;
  if (i == format.size()) return std::string(fallback);
  const std::string_view between = format.substr(start, i - start);
  if (between.empty() || between.size() > 2) return std::string(fallback);
  for (char c : between) {
    const auto u = static_cast<unsigned char>(c);
    const bool punctuation_or_blank = u == ' ' || (u > ' ' && u < 0x7f && !((u >= '0' && u <= '9') ||
                                                                            (u >= 'A' && u <= 'Z') ||
                                                                            (u >= 'a' && u <= 'z')));
    if (!punctuation_or_blank) return std::string(fallback);
  }
  return std::string(between);
}

}  // namespace

std::tm LocalTime(std::time_t t) {
  std::tm result{};
#if defined(_WIN32)
  localtime_s(&result, &t);
#else
  localtime_r(&t, &result);
#endif
  return result;
}

std::string LogMonthTag(const std::tm& date) {
  std::string month;
#if defined(ARREVANCE_HAVE_LANGINFO)
  static const nl_item kAbbreviatedMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                                 ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  if (date.tm_mon >= 0 && date.tm_mon < 12) {
    if (const char* name = nl_langinfo(kAbbreviatedMonths[date.tm_mon])) month = name;
  }
#else
  char buffer[64];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%b", &date);
  month.assign(buffer, length);
#endif
  return month + TwoDigits(date.tm_year + 1900);
}

std::string LogFileName(const std::tm& date) { return "err" + LogMonthTag(date) + ".log"; }

std::string LocaleDateSeparator() {
#if defined(ARREVANCE_HAVE_LANGINFO)
  if (const char* format = nl_langinfo(D_FMT)) return SeparatorOf(format, "/");
#endif
  return "/";
}

std::string LocaleTimeSeparator() {
#if defined(ARREVANCE_HAVE_LANGINFO)
  if (const char* format = nl_langinfo(T_FMT)) return SeparatorOf(format, ":");
#endif
  return ":";
}

std::string LogTimeStamp(const std::tm& time) {
  const std::string date_separator = LocaleDateSeparator();
  const std::string time_separator = LocaleTimeSeparator();
  return TwoDigits(time.tm_mday) + date_separator + TwoDigits(time.tm_mon + 1) + date_separator +
         TwoDigits(time.tm_year + 1900) + " " + TwoDigits(time.tm_hour) + time_separator +
         TwoDigits(time.tm_min) + time_separator + TwoDigits(time.tm_sec);
}

std::filesystem::path StateLogFolder() {
  const char* state_home = std::getenv("XDG_STATE_HOME");
  if (state_home != nullptr && *state_home != '\0') {
    std::filesystem::path folder(state_home);
    if (folder.is_absolute()) return folder / "arrevance";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  return std::filesystem::path(home) / ".local" / "state" / "arrevance";
}

}  // namespace arrevance
