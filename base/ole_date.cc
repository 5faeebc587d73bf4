/*
 * Converts between OLE date numbers and calendar dates by counting days from 1899-12-30. The whole
 * part of a number is a signed day and its fraction is a time of day that counts forward even on
 * negative days: -1.25 is 1899-12-29 06:00. Both directions go through day counts from 1970-01-01
 * and accept the years 100 to 9999.
 */
#include "base/ole_date.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace arrevance {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1970-01-01 back to 1899-12-30.
constexpr std::int64_t kOleEpochFromUnix = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date (after H. Hinnant).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = m > 2 ? m - 3 : m + 9;
  // The days before month mp, counted from March as 0: April (1) gives 155 / 5 = 31.
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, by the same March-based years and 400-year eras of 146097 days.
void CivilFromDays(std::int64_t z, std::int64_t& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // The corrections take out the leap days: the era's last day, 146096, gives 399, where plain
  // division by 365 would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2);
}

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<CivilDateTime> OleDateToCivil(double ole_date) {
  // Anything past these bounds is outside 100..9999 anyway; the test also
  // keeps NaN and huge values away from the integer conversions below.
  if (!(ole_date > -657435.0 && ole_date < 2958466.0)) return std::nullopt;
  const double whole = std::trunc(ole_date);
  const double fraction = std::fabs(ole_date - whole);
  // Rounding can fill the day: 1.999999 gives 86400 seconds and becomes day 2 at midnight.
  const std::int64_t seconds = static_cast<std::int64_t>(whole) * kSecondsPerDay +
                               static_cast<std::int64_t>(std::llround(fraction * static_cast<double>(kSecondsPerDay)));
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t in_day = seconds % kSecondsPerDay;
  // Division truncates toward zero, so for -1.25 the -64800 seconds give day 0; this makes it day
  // -1 at 21600 seconds.
  if (in_day < 0) {
    in_day += kSecondsPerDay;
    --days;
  }
  CivilDateTime civil;
  std::int64_t year = 0;
  CivilFromDays(days + kOleEpochFromUnix, year, civil.month, civil.day);
  // Still needed after the first test, since rounding can carry the last moment of 9999 into
  // 10000.
  if (year < 100 || year > 9999) return std::nullopt;
  civil.year = static_cast<std::int32_t>(year);
  civil.hour = static_cast<int>(in_day / 3600);
  civil.minute = static_cast<int>(in_day / 60 % 60);
  civil.second = static_cast<int>(in_day % 60);
  return civil;
}

std::optional<double> OleDateFromCivil(const CivilDateTime& civil) {
  // The month is tested before DaysInMonth, which uses it as an array index.
  if (civil.year < 100 || civil.year > 9999 || civil.month < 1 || civil.month > 12 || civil.day < 1 ||
      civil.day > DaysInMonth(civil.year, civil.month) || civil.hour < 0 || civil.hour > 23 || civil.minute < 0 ||
      civil.minute > 59 || civil.second < 0 || civil.second > 59) {
    return std::nullopt;
  }
  const auto days = static_cast<double>(DaysFromCivil(civil.year, civil.month, civil.day) - kOleEpochFromUnix);
  const double time =
      static_cast<double>(civil.hour * 3600 + civil.minute * 60 + civil.second) / static_cast<double>(kSecondsPerDay);
  // Before the epoch the time is subtracted, making the fraction's size the time: day -1 at 06:00
  // is -1.25.
  return days >= 0 ? days + time : days - time;
}

std::string FormatOleDate(double ole_date) {
  const std::optional<CivilDateTime> civil = OleDateToCivil(ole_date);
  // A number with no date in range is written as the number itself.
  if (!civil) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, ole_date);
    return std::string(buffer, result.ptr);
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", civil->year, civil->month, civil->day,
                civil->hour, civil->minute, civil->second);
  return buffer;
}

// Gives values that grow with time: -1.25 and the later -1.75 become -0.75 and -0.25.
double OleDateLinear(double ole_date) {
  const double whole = std::trunc(ole_date);
  return whole + std::fabs(ole_date - whole);
}

}  // namespace arrevance
