/*
 * Builds typed field values and converts them to text, money and dates. A factory for a non-Null
 * value fills one payload field, and the accessors assert the type and non-Null state before they
 * read it back, so test those first. ValueText, MoneyFromValue and DateFromValue make these tests
 * themselves and throw when a value has no such form. The functions for extended dates translate
 * between their text and OLE dates, counting the time of day in whole 100-nanosecond ticks.
 */
#include "sql/value.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "base/ole_date.h"
#include "base/program_error.h"

namespace arrevance {

// A default Value is already Null, so only the type is set. The other factories must clear null_
// as well, or their payload would count as absent.
Value Value::Null(ValueType type) {
  Value v;
  v.type_ = type;
  return v;
}

Value Value::Boolean(bool value) {
  Value v;
  v.type_ = ValueType::kBoolean;
  v.null_ = false;
  v.integer_ = value ? -1 : 0;
  return v;
}

Value Value::Byte(std::uint8_t value) {
  Value v;
  v.type_ = ValueType::kByte;
  v.null_ = false;
  v.integer_ = value;
  return v;
}

Value Value::Integer(std::int16_t value) {
  Value v;
  v.type_ = ValueType::kInteger;
  v.null_ = false;
  v.integer_ = value;
  return v;
}

Value Value::Long(std::int32_t value) {
  Value v;
  v.type_ = ValueType::kLong;
  v.null_ = false;
  v.integer_ = value;
  return v;
}

Value Value::LargeNumber(std::int64_t value) {
  Value v;
  v.type_ = ValueType::kLargeNumber;
  v.null_ = false;
  v.integer_ = value;
  return v;
}

Value Value::Decimal(const arrevance::Decimal& value) {
  Value v;
  v.type_ = ValueType::kDecimal;
  v.null_ = false;
  v.decimal_ = value;
  return v;
}

Value Value::Currency(Money value) {
  Value v;
  v.type_ = ValueType::kCurrency;
  v.null_ = false;
  // Currency shares integer_ with the whole numbers but holds the scaled amount: 12.5 is kept as
  // 125000. AsInteger asserts an integral type, so that the scaled figure isn't taken for a whole
  // number.
  v.integer_ = value.scaled();
  return v;
}

Value Value::Single(float value) {
  Value v;
  v.type_ = ValueType::kSingle;
  v.null_ = false;
  // Widening a float to double is exact, so ValueText can cast it back without loss.
  v.double_ = static_cast<double>(value);
  return v;
}

Value Value::Double(double value) {
  Value v;
  v.type_ = ValueType::kDouble;
  v.null_ = false;
  v.double_ = value;
  return v;
}

Value Value::DateTime(double ole_date) {
  Value v;
  v.type_ = ValueType::kDateTime;
  v.null_ = false;
  v.double_ = ole_date;
  return v;
}

Value Value::DateTimeExtended(std::string text) {
  assert(IsExtendedDateText(text));
  Value v;
  v.type_ = ValueType::kDateTimeExtended;
  v.null_ = false;
  v.text_ = std::move(text);
  return v;
}

Value Value::Text(std::string value) {
  Value v;
  v.type_ = ValueType::kText;
  v.null_ = false;
  v.text_ = std::move(value);
  return v;
}

Value Value::Memo(std::string value) {
  Value v;
  v.type_ = ValueType::kMemo;
  v.null_ = false;
  v.text_ = std::move(value);
  return v;
}

Value Value::Binary(std::string bytes) {
  Value v;
  v.type_ = ValueType::kBinary;
  v.null_ = false;
  v.text_ = std::move(bytes);
  return v;
}

bool Value::IsIntegral() const { return IsIntegralType(type_); }

bool Value::IsFloating() const { return IsFloatingType(type_); }

// DateTime counts as a number through IsFloating; DateTimeExtended, held as text, doesn't.
bool Value::IsNumber() const {
  return IsIntegral() || IsFloating() || type_ == ValueType::kCurrency || type_ == ValueType::kDecimal;
}

bool Value::IsText() const { return IsTextType(type_); }

bool Value::IsBinary() const { return type_ == ValueType::kBinary; }

std::int64_t Value::AsInteger() const {
  assert(!null_ && IsIntegral());
  return integer_;
}

Money Value::AsCurrency() const {
  assert(!null_ && type_ == ValueType::kCurrency);
  return Money::FromScaled(integer_);
}

const arrevance::Decimal& Value::AsDecimal() const {
  assert(!null_ && type_ == ValueType::kDecimal);
  return decimal_;
}

double Value::AsDouble() const {
  assert(!null_ && IsFloating());
  return double_;
}

// The reference points into this Value and is good only while the Value lives and isn't assigned
// to.
const std::string& Value::AsText() const {
  assert(!null_ && IsText());
  return text_;
}

const std::string& Value::AsBytes() const {
  assert(!null_ && IsBinary());
  return text_;
}

const std::string& Value::AsExtendedDate() const {
  assert(!null_ && type_ == ValueType::kDateTimeExtended);
  return text_;
}

// Equality of representation, not the database's "=": a Long 1 differs from an Integer 1, a Text
// from a Memo with the same characters, and two Nulls of one type are equal.
bool Value::operator==(const Value& other) const {
  if (type_ != other.type_ || null_ != other.null_) return false;
  if (null_) return true;
  if (IsText() || IsBinary() || type_ == ValueType::kDateTimeExtended) return text_ == other.text_;
  if (type_ == ValueType::kDecimal) return decimal_ == other.decimal_;
  // Comparing bits also tells 0.0 from -0.0, which the double comparison would take for equal.
  if (IsFloating()) return std::bit_cast<std::uint64_t>(double_) == std::bit_cast<std::uint64_t>(other.double_);
  return integer_ == other.integer_;
}

namespace {

// The shortest fixed-notation digits that read back as the same number.
template <typename T>
std::string ShortestFixed(T number, char decimal_separator) {
  char buffer[512];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  if (result.ec != std::errc()) {
    // Fixed notation always fits in 512 bytes; keep an answer all the same.
    result = std::to_chars(buffer, buffer + sizeof buffer, number);
  }
  std::string text(buffer, result.ptr);
  // std::to_chars writes a point whatever the locale, so the separator is put in afterwards.
  for (char& c : text) {
    if (c == '.') c = decimal_separator;
  }
  return text;
}

}  // namespace

std::string ValueText(const Value& value) {
  // Must come before the switch, since the accessors below assert a value that isn't Null.
  if (value.IsNull()) throw ConversionError();
  switch (value.type()) {
    case ValueType::kText:
    case ValueType::kMemo: return value.AsText();
    case ValueType::kCurrency: return value.AsCurrency().ToText();
    case ValueType::kDecimal: return value.AsDecimal().ToText(LocaleDecimalSeparator());
    case ValueType::kBoolean:
    case ValueType::kByte:
    case ValueType::kInteger:
    case ValueType::kLong:
    case ValueType::kLargeNumber: return std::to_string(value.AsInteger());
    // Cast back to float so that the shortest digits are those of a float: 0.1f gives "0.1", where
    // its double would give "0.10000000149011612".
    case ValueType::kSingle: return ShortestFixed(static_cast<float>(value.AsDouble()), LocaleDecimalSeparator());
    case ValueType::kDouble: return ShortestFixed(value.AsDouble(), LocaleDecimalSeparator());
    case ValueType::kDateTime: return FormatOleDate(value.AsDouble());
    case ValueType::kDateTimeExtended: return value.AsExtendedDate();
    case ValueType::kBinary:
    case ValueType::kUndecodable: break;
  }
  throw ConversionError();
}

Money MoneyFromValue(const Value& value) {
  if (value.IsNull()) throw ConversionError();
  if (value.type() == ValueType::kCurrency) return value.AsCurrency();
  if (value.type() == ValueType::kDecimal) return value.AsDecimal().ToMoney();
  if (value.IsIntegral()) return Money::FromInteger(value.AsInteger());
  // Takes DateTime too, whose day number becomes the amount.
  if (value.IsFloating()) return Money::FromDouble(value.AsDouble());
  // By now the numbers are dealt with; what is left besides text (Binary, DateTimeExtended,
  // Undecodable) has no amount.
  if (!value.IsText()) throw ConversionError();
  return Money::FromText(value.AsText());
}

double DateFromValue(const Value& value) {
  // A Null of this type skips the branch and ends in ConversionError below, like other Nulls.
  if (!value.IsNull() && value.type() == ValueType::kDateTimeExtended) {
    const std::optional<double> date = OleDateOfExtendedDate(value.AsExtendedDate());
    if (!date) throw OverflowError();
    return *date;
  }
  if (value.IsNull() || !value.IsNumber()) throw ConversionError();
  if (value.IsFloating()) return value.AsDouble();
  if (value.type() == ValueType::kDecimal) return value.AsDecimal().ToDouble();
  if (value.type() == ValueType::kCurrency) {
    // Undoes the scaling: 1.5 is held as 15000, and 15000 / 10000 gives day 1.5, noon of
    // 1899-12-31.
    return static_cast<double>(value.AsCurrency().scaled()) / static_cast<double>(Money::kScale);
  }
  return static_cast<double>(value.AsInteger());
}

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;  // 100 nanoseconds
// 864,000,000,000 ticks, far below 2^53, so a time of day in ticks converts to double exactly.
constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;

// The number in text[at, at + width), all digits; -1 when it is not.
int FixedNumber(std::string_view text, std::size_t at, std::size_t width) {
  // Tested first, so the loop can't read past the end of text.
  if (at + width > text.size()) return -1;
  int n = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

bool IsExtendedDateText(std::string_view text) {
  // The length is tested before any character is read, so the indexes are in range.
  if (text.size() != 27 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
      text[19] != '.' || FixedNumber(text, 20, 7) < 0) {
    return false;
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = FixedNumber(text, 0, 4);
  const int month = FixedNumber(text, 5, 2);
  const int day = FixedNumber(text, 8, 2);
  const int hour = FixedNumber(text, 11, 2);
  const int minute = FixedNumber(text, 14, 2);
  const int second = FixedNumber(text, 17, 2);
  // Also refuses the -1 of a field that isn't all digits, and keeps month within 1 to 12 before it
  // indexes kDays.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  // 2000 and 2024 have a 29 February, 1900 doesn't: it divides by 100 but not by 400.
  const int days = month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
  return day <= days && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

std::optional<double> OleDateOfExtendedDate(std::string_view text) {
  // YYYY-MM-DD HH:MM:SS[.f...]
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  CivilDateTime day;
  day.year = FixedNumber(text, 0, 4);
  day.month = FixedNumber(text, 5, 2);
  day.day = FixedNumber(text, 8, 2);
  const int hour = FixedNumber(text, 11, 2);
  const int minute = FixedNumber(text, 14, 2);
  const int second = FixedNumber(text, 17, 2);
  std::int64_t fraction = 0;  // ticks
  if (text.size() > 19) {
    // The length is at least 20 here, so the subtraction can't wrap; a lone point gives 0 digits
    // and is refused.
    const std::size_t digits = text.size() - 20;
    if (text[19] != '.' || digits < 1 || digits > 7) return std::nullopt;
    const int f = FixedNumber(text, 20, digits);
    if (f < 0) return std::nullopt;
    fraction = f;
    // Scales the digits up to ticks: ".5" reads as 5 and six more tens make it 5,000,000, half a
    // second.
    for (std::size_t k = digits; k < 7; ++k) fraction *= 10;
  }
  // A field that wasn't all digits is -1 and fails here too. The date is left to OleDateFromCivil,
  // whose empty answer is passed on.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  const std::optional<double> midnight = OleDateFromCivil(day);
  if (!midnight) return std::nullopt;
  const std::int64_t ticks =
      (std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second) * kTicksPerSecond + fraction;
  // The fraction of a day: 06:00 is 216,000,000,000 ticks, or 0.25. On 1899-12-29, day -1, it is
  // subtracted and gives -1.25.
  const double time = static_cast<double>(ticks) / static_cast<double>(kTicksPerDay);
  // The time of day counts forward from midnight, before 1899-12-30 too.
  return *midnight >= 0 ? *midnight + time : *midnight - time;
}

std::optional<std::string> ExtendedDateOfOleDate(double ole_date) {
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // The bounds lie one day outside the first and last dates, since a time of day moves the number
  // away from zero: -657434.5 is still noon of the first day.
  if (!(ole_date > -657435.0 && ole_date < 2958466.0)) return std::nullopt;
  // Truncating towards zero, not flooring, finds the day on both sides of zero: -1.25 is day -1
  // with 0.25 of a day gone, while floor would give -2.
  double day = std::trunc(ole_date);
  auto ticks = static_cast<std::int64_t>(std::llround(std::fabs(ole_date - day) * static_cast<double>(kTicksPerDay)));
  if (ticks >= kTicksPerDay) {
    // Rounded up to the next midnight.
    ticks -= kTicksPerDay;
    // One day later is + 1 for negative days as well: day -1 goes to 0, 1899-12-30.
    day += 1;
  }
  const std::optional<CivilDateTime> civil = OleDateToCivil(day);
  if (!civil) return std::nullopt;
  const std::int64_t seconds = ticks / kTicksPerSecond;
  char buffer[40];
  // The remainder of ticks is below 10,000,000, so seven digits hold it and the text has the 27
  // characters IsExtendedDateText expects.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%07lld", civil->year, civil->month, civil->day,
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                static_cast<long long>(ticks % kTicksPerSecond));
  return std::string(buffer);
}

// Returns a copy. A fallback is handed back as it is, so the result can have another type than
// value, or be Null itself.
Value ValueOrDefault(const Value& value, const Value& fallback) { return value.IsNull() ? fallback : value; }

}  // namespace arrevance
