/*
 * Turns a date stored as ASCII digits (a day count, a colon, the second of the day and a
 * seven-digit fraction) into year-to-fraction text. Anything malformed or out of range gives
 * nullopt before the calendar arithmetic starts.
 */
#include "jet/extended_date.h"

#include <cstdint>
#include <cstdio>

namespace arrevance::jet {
namespace {

constexpr std::size_t kDayDigits = 19;
constexpr std::size_t kSecondDigits = 12;
constexpr std::size_t kFractionDigits = 7;
// 9999-12-31 counted from 0001-01-01.
constexpr std::uint64_t kLastDay = 3652058;

// Nineteen digits stay below 2^64, so the widths used here cannot overflow.
std::optional<std::uint64_t> Digits(const unsigned char* p, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (p[i] < '0' || p[i] > '9') return std::nullopt;
    value = value * 10 + (p[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<std::string> ExtendedDateText(const unsigned char* bytes, std::size_t size) {
  // At least 39 bytes are needed; any after them are ignored.
  if (size < kDayDigits + 1 + kSecondDigits + kFractionDigits) return std::nullopt;
  const auto days = Digits(bytes, kDayDigits);
  const auto seconds = Digits(bytes + kDayDigits + 1, kSecondDigits);
  const auto fraction = Digits(bytes + kDayDigits + 1 + kSecondDigits, kFractionDigits);
  if (!days || !seconds || !fraction || bytes[kDayDigits] != ':') return std::nullopt;
  if (*seconds >= 86400 || *days > kLastDay) return std::nullopt;
  // Days since 0001-01-01 to the civil date (proleptic Gregorian), counting
  // in 400-year eras from 0000-03-01.
  const std::int64_t z = static_cast<std::int64_t>(*days) + 306;
  // Years run from March so that a leap day falls at a year's end. Day 0 gives z = 306, year 0 of
  // era 0 and month index 10, which come out as 0001-01-01.
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[96];
  // Second 45296 prints as 12:34:56. The fraction is padded to seven digits because its leading
  // zeros were lost when it became a number.
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02llu:%02llu:%02llu.%07llu", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<unsigned long long>(*seconds / 3600), static_cast<unsigned long long>(*seconds / 60 % 60),
                static_cast<unsigned long long>(*seconds % 60), static_cast<unsigned long long>(*fraction));
  return std::string(text);
}

}  // namespace arrevance::jet
