/*
 * Reads a date literal from left to right with one index that the helpers advance. The first
 * number decides the shape: a colon after it means a time alone, and its digit count tells a
 * leading year from a leading month. The parts are then converted together by OleDateFromCivil,
 * and the caller's result is written only on success.
 */
#include "sql/syntax/date_literal.h"

#include <cstddef>

#include "base/ole_date.h"

namespace arrevance::sql {
namespace {

// Reads digits at s[i..]; false when there are none or too many.
bool ReadNumber(std::string_view s, std::size_t& i, int max_digits, int& value) {
  int digits = 0;
  value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // The digit limit also keeps value far from overflow, as callers allow at most four digits.
    if (++digits > max_digits) return false;
    value = value * 10 + (s[i] - '0');
    ++i;
  }
  return digits > 0;
}

void SkipBlanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
}

bool ReadTime(std::string_view s, std::size_t& i, CivilDateTime& civil) {
  int hour = 0, minute = 0, second = 0;
  if (!ReadNumber(s, i, 2, hour) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadNumber(s, i, 2, minute)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadNumber(s, i, 2, second)) return false;
  }
  SkipBlanks(s, i);
  if (i < s.size()) {
    const std::string_view rest = s.substr(i);
    // Compares without regard to case; word must be given in upper case.
    auto is = [&](std::string_view word) {
      if (rest.size() < word.size()) return false;
      for (std::size_t k = 0; k < word.size(); ++k) {
        char c = rest[k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[k]) return false;
      }
      return true;
    };
    if (is("AM") || is("PM")) {
      if (hour < 1 || hour > 12) return false;
      const bool pm = is("PM");
      // The remainder turns 12 into 0 first: 12 AM is 0, 12 PM is 12 and 1 PM is 13.
      hour = hour % 12 + (pm ? 12 : 0);
      i += 2;
    }
  }
  civil.hour = hour;
  civil.minute = minute;
  civil.second = second;
  return true;
}

}  // namespace

bool ParseDateLiteral(std::string_view s, double& ole_date) {
  std::size_t i = 0;
  SkipBlanks(s, i);
  CivilDateTime civil;
  civil.year = 1899;
  civil.month = 12;
  civil.day = 30;
  const std::size_t start = i;
  int a = 0;
  if (!ReadNumber(s, i, 4, a)) return false;
  if (i < s.size() && s[i] == ':') {
    // The number just read was the hour, so reading starts again for ReadTime.
    i = start;
    if (!ReadTime(s, i, civil)) return false;
  } else {
    if (i >= s.size() || (s[i] != '/' && s[i] != '-')) return false;
    const char separator = s[i];
    // More than two digits make it a year: 2020-1-2 is year first, 1/2/2020 is month first.
    const bool year_first = i - start > 2;
    ++i;
    int b = 0, c = 0;
    if (!ReadNumber(s, i, 2, b) || i >= s.size() || s[i] != separator) return false;
    ++i;
    const std::size_t c_start = i;
    if (!ReadNumber(s, i, year_first ? 2 : 4, c)) return false;
    if (year_first) {
      civil.year = a;
      civil.month = b;
      civil.day = c;
    } else {
      int year = c;
      // The count of digits decides, not the value: 29 becomes 2029 and 30 becomes 1930, but 0029
      // stays 29.
      if (i - c_start <= 2) year += year < 30 ? 2000 : 1900;
      civil.year = year;
      civil.month = a;
      civil.day = b;
    }
    SkipBlanks(s, i);
    if (i < s.size() && !ReadTime(s, i, civil)) return false;
  }
  SkipBlanks(s, i);
  // Anything left over, such as a letter after PM, refuses the whole literal.
  if (i != s.size()) return false;
  const std::optional<double> date = OleDateFromCivil(civil);
  if (!date) return false;
  ole_date = *date;
  return true;
}

}  // namespace arrevance::sql
