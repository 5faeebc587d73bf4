/*
 * Turns text and integers into the exact value types a row is made of, and most of those back into
 * text. The parsers are strict: each checks the whole input and returns nothing at the first thing
 * that does not fit, with no trimming of blanks. Amounts and decimals never pass through floating
 * point; only a date becomes a double, after its calendar fields have been checked and counted as
 * days. The type-name table serves the lookups in both directions, and the kind names follow the
 * order of the alternatives in Value's variant.
 */
#include "tools/jetwriter/jet_types.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace arrevance::jetwriter {
namespace {

struct TypeName {
  ColumnType type;
  std::string_view name;
};
// A type missing here would be called "unknown" in messages and could not be found by name. The
// match by name is exact, so "Text" is not found.
constexpr std::array<TypeName, 12> kTypeNames{{
    {ColumnType::kText, "text"},
    {ColumnType::kMemo, "memo"},
    {ColumnType::kByte, "byte"},
    {ColumnType::kInteger, "integer"},
    {ColumnType::kLong, "long"},
    {ColumnType::kBoolean, "boolean"},
    {ColumnType::kCurrency, "currency"},
    {ColumnType::kSingle, "single"},
    {ColumnType::kDouble, "double"},
    {ColumnType::kDateTime, "datetime"},
    {ColumnType::kDecimal, "decimal"},
    {ColumnType::kGuid, "guid"},
}};

// Days from 1970-01-01 to the given proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last in
  // its year and lets one formula give the day for every month.
  y -= m <= 2;
  // Division rounds towards zero, so negative years are shifted first to get the floor: year -1
  // belongs to era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March. For 30 December the month index is 9, (153 * 9 + 2) / 5 is 275, and adding
  // 30 - 1 gives 304.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit of either case, or -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// REQUIRES: m from 1 to 12, as it indexes the table directly.
int DaysInMonth(int y, int m) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// Reads exactly `width` decimal digits at text[pos].
std::optional<int> Digits(std::string_view text, std::size_t pos, std::size_t width) {
  if (pos + width > text.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

}  // namespace

std::string_view ColumnTypeName(ColumnType type) {
  for (const auto& t : kTypeNames) {
    if (t.type == type) return t.name;
  }
  return "unknown";
}

std::optional<ColumnType> ColumnTypeFromName(std::string_view name) {
  for (const auto& t : kTypeNames) {
    if (t.name == name) return t.type;
  }
  return std::nullopt;
}

std::optional<Currency> Currency::Parse(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // At most four digits may follow the point, even if the extra ones are zeros: "1.50000" is
  // refused, not rounded.
  if (whole.empty() || (dot != std::string_view::npos && (fraction.empty() || fraction.size() > 4))) {
    return std::nullopt;
  }
  // Accumulate the magnitude as a negative number so that the most negative
  // amount is reachable.
  std::int64_t acc = 0;
  auto push = [&acc](char c) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    // The quotient rounds towards zero, which makes this the exact limit for acc * 10 - digit.
    // With acc at -922337203685477580 a digit 8 still passes and lands on the minimum, while a 9
    // is refused before anything overflows.
    if (acc < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return false;
    acc = acc * 10 - digit;
    return true;
  };
  for (char c : whole) {
    if (!push(c)) return std::nullopt;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    // Padding to four places does the scaling: "12.5" pushes 1, 2, 5, 0, 0, 0 and ends at -125000,
    // which is then negated.
    if (!push(i < fraction.size() ? fraction[i] : '0')) return std::nullopt;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so negating it would overflow.
    if (acc == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    acc = -acc;
  }
  return Currency{acc};
}

std::optional<Currency> Currency::FromUnits(std::int64_t units) {
  constexpr std::int64_t kScale = 10000;
  // Checked by division because the product itself could overflow; the largest whole amount is
  // 922337203685477 either way.
  if (units > std::numeric_limits<std::int64_t>::max() / kScale ||
      units < std::numeric_limits<std::int64_t>::min() / kScale) {
    return std::nullopt;
  }
  return Currency{units * kScale};
}

std::optional<DateTime> DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second) {
  // The month is tested before DaysInMonth is called, which relies on it.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - DaysFromCivil(1899, 12, 30);
  const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
  const auto whole = static_cast<double>(days);
  // Before day zero the time of day is subtracted: 1899-12-28 at 18:00 is day -2 with fraction
  // 0.75, so -2.75.
  return DateTime{days >= 0 ? whole + fraction : whole - fraction};
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  // The two lengths allowed here keep the fixed separator positions below within the text.
  if (text.size() != 10 && text.size() != 19) return std::nullopt;
  const auto y = Digits(text, 0, 4), m = Digits(text, 5, 2), d = Digits(text, 8, 2);
  if (!y || !m || !d || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (text.size() == 10) return FromCivil(*y, *m, *d);
  const auto h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
  if (!h || !mi || !s || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  return FromCivil(*y, *m, *d, *h, *mi, *s);
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  Decimal d;
  if (!text.empty() && text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (whole.empty() || (dot != std::string_view::npos && fraction.empty())) return std::nullopt;
  for (char c : whole) {
    if (!IsDigit(c)) return std::nullopt;
  }
  for (char c : fraction) {
    if (!IsDigit(c)) return std::nullopt;
  }
  // With nothing but zeros, or no fraction, the search returns npos, and npos + 1 wraps to 0, so
  // nothing is kept.
  const std::string_view kept = fraction.substr(0, fraction.find_last_not_of('0') + 1);
  std::string digits = std::string(whole) + std::string(kept);
  // The last digit always stays, so zero remains "0". "0.05" gives "005", then "5" with scale 2.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  d.digits = std::move(digits);
  d.scale = static_cast<int>(kept.size());
  // "-0.0" must compare equal to "0", as equality looks at the sign too.
  if (d.digits == "0") d.negative = false;
  return d;
}

Decimal Decimal::FromInteger(std::int64_t value) {
  Decimal d;
  d.negative = value < 0;
  // Negating as unsigned also works for the most negative value, whose magnitude a signed integer
  // cannot hold.
  const std::uint64_t magnitude =
      d.negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  d.digits = std::to_string(magnitude);
  return d;
}

std::string Decimal::Text() const {
  std::string t = digits;
  const auto scale_digits = static_cast<std::size_t>(scale);
  if (scale_digits > 0) {
    // Zeros are added until one digit stands before the point: digits "5" with scale 2 become
    // "005", then "0.05".
    if (t.size() <= scale_digits) t.insert(0, scale_digits + 1 - t.size(), '0');
    t.insert(t.size() - scale_digits, ".");
  }
  return negative ? "-" + t : t;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
  // The hexadecimal digits of each part, and where the parts' dashes are.
  static constexpr std::string_view kForm = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (text.size() != kForm.size()) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kForm[i] != 'X') {
      if (text[i] != kForm[i]) return std::nullopt;
      continue;
    }
    const int v = HexValue(text[i]);
    if (v < 0) return std::nullopt;
    // The first digit of a pair ends up in the high half: "3F" makes the byte 0x03, then 0x3F.
    bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] << 4 | v);
    ++nibble;
  }
  Guid g;
  // The bytes are in reading order, so the parts are put together with the most significant byte
  // first, whatever the machine's byte order.
  g.data1 = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
  g.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  g.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  for (std::size_t i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
  return g;
}

std::string Guid::Text() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string t = "{";
  // Writes a fixed number of digits, keeping leading zeros: 0x1F at width 4 is "001F".
  auto put = [&t](std::uint64_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) t += kHex[(v >> (4 * i)) & 0xF];
  };
  put(data1, 8);
  t += '-';
  put(data2, 4);
  t += '-';
  put(data3, 4);
  t += '-';
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == 2) t += '-';
    put(data4[i], 2);
  }
  return t + "}";
}

std::string_view Value::KindName() const {
  // Indexed by the variant's alternative number: a new or moved alternative in Value needs the
  // same change here.
  static constexpr std::array<std::string_view, 9> kNames{"Null", "Boolean", "integer", "number", "Currency",
                                                          "date", "text",    "Decimal", "GUID"};
  return kNames[v_.index()];
}

}  // namespace arrevance::jetwriter
