/*
 * Builds typed database values, reads them back and converts them to text, money and dates. A
 * Value keeps its content in one of three members chosen by its type: integer_ for whole numbers,
 * Yes/No and scaled Currency, double_ for floating types and dates, text_ for text and bytes. The
 * factories set type and member together, and the As accessors assert that the matching one is
 * read. The conversion functions at the end use those accessors and throw ConversionError for
 * Null.
 */
#include "data/value.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <system_error>

#include "data/ole_date.h"
#include "errors/program_error.h"

namespace arrevance {

std::string_view ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::kBoolean: return "Yes/No";
    case ValueType::kByte: return "Byte";
    case ValueType::kInteger: return "Integer";
    case ValueType::kLong: return "Long Integer";
    case ValueType::kCurrency: return "Currency";
    case ValueType::kSingle: return "Single";
    case ValueType::kDouble: return "Double";
    case ValueType::kDateTime: return "Date/Time";
    case ValueType::kText: return "Text";
    case ValueType::kMemo: return "Memo";
    case ValueType::kBinary: return "Binary";
    case ValueType::kUndecodable: return "Undecodable";
  }
  // Reached only by a number outside the enumeration, since each listed type returns above.
  return "Unknown";
}

// Relies on a new Value being Null until a factory clears null_; only the type is set.
Value Value::Null(ValueType type) {
  Value v;
  v.type_ = type;
  return v;
}

Value Value::Boolean(bool value) {
  Value v;
  v.type_ = ValueType::kBoolean;
  v.null_ = false;
  // True is -1, as in Jet, and this shows in conversions: AsInteger gives -1 and ValueText "-1".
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

Value Value::Currency(Money value) {
  Value v;
  v.type_ = ValueType::kCurrency;
  v.null_ = false;
  v.integer_ = value.scaled();
  return v;
}

Value Value::Single(float value) {
  Value v;
  v.type_ = ValueType::kSingle;
  v.null_ = false;
  // Each float is exactly representable as a double, so casting back later restores the same
  // number.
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

// Like the other type tests, this looks at the type alone and holds for a Null of that type too.
// Currency is left out although it also uses integer_, so that AsInteger cannot hand out a scaled
// amount as a whole number.
bool Value::IsIntegral() const {
  return type_ == ValueType::kBoolean || type_ == ValueType::kByte ||
         type_ == ValueType::kInteger || type_ == ValueType::kLong;
}

bool Value::IsFloating() const {
  return type_ == ValueType::kSingle || type_ == ValueType::kDouble ||
         type_ == ValueType::kDateTime;
}

bool Value::IsNumber() const {
  return IsIntegral() || IsFloating() || type_ == ValueType::kCurrency;
}

bool Value::IsText() const { return type_ == ValueType::kText || type_ == ValueType::kMemo; }

bool Value::IsBinary() const { return type_ == ValueType::kBinary; }

bool Value::AsBoolean() const {
  assert(!null_ && type_ == ValueType::kBoolean);
  return integer_ != 0;
}

// The asserts disappear in builds with NDEBUG, so callers must check for Null and the type
// themselves, here and in the other accessors.
std::int64_t Value::AsInteger() const {
  assert(!null_ && IsIntegral());
  return integer_;
}

Money Value::AsCurrency() const {
  assert(!null_ && type_ == ValueType::kCurrency);
  return Money::FromScaled(integer_);
}

double Value::AsDouble() const {
  assert(!null_ && IsFloating());
  return double_;
}

const std::string& Value::AsText() const {
  assert(!null_ && IsText());
  return text_;
}

const std::string& Value::AsBytes() const {
  assert(!null_ && IsBinary());
  return text_;
}

// Strict identity, not the comparison of SQL: a Byte 1 differs from a Long 1, and two Nulls of one
// type are equal. Floating values are compared by their bits, so a NaN equals the same NaN while
// 0.0 and -0.0 differ.
bool Value::operator==(const Value& other) const {
  if (type_ != other.type_ || null_ != other.null_) return false;
  if (null_) return true;
  if (IsText() || IsBinary()) return text_ == other.text_;
  if (IsFloating()) return std::bit_cast<std::uint64_t>(double_) == std::bit_cast<std::uint64_t>(other.double_);
  return integer_ == other.integer_;
}

namespace {

// The shortest fixed-notation digits that read back as the same number.
template <typename T>
std::string ShortestFixed(T number, char decimal_separator) {
  char buffer[512];
  // The digits depend on T, because the shortest form only has to read back as that type.
  // std::to_chars writes a point whatever the locale, which is why the separator is replaced
  // afterwards: 2.5 becomes "2,5" with a comma.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  if (result.ec != std::errc()) {
    // Fixed notation always fits in 512 bytes; keep an answer all the same.
    result = std::to_chars(buffer, buffer + sizeof buffer, number);
  }
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c == '.') c = decimal_separator;
  }
  return text;
}

}  // namespace

std::string ValueText(const Value& value) {
  if (value.IsNull()) throw ConversionError();
  switch (value.type()) {
    case ValueType::kText:
    case ValueType::kMemo:
      return value.AsText();
    case ValueType::kCurrency:
      return value.AsCurrency().ToText();
    case ValueType::kBoolean:
    case ValueType::kByte:
    case ValueType::kInteger:
    case ValueType::kLong:
      return std::to_string(value.AsInteger());
    case ValueType::kSingle:
      // Cast back to float first: as a double, a Single of 0.1 would come out as
      // 0.10000000149011612.
      return ShortestFixed(static_cast<float>(value.AsDouble()), LocaleDecimalSeparator());
    case ValueType::kDouble:
      return ShortestFixed(value.AsDouble(), LocaleDecimalSeparator());
    case ValueType::kDateTime:
      return FormatOleDate(value.AsDouble());
    case ValueType::kBinary:
    case ValueType::kUndecodable:
      break;
  }
  throw ConversionError();
}

// Currency is passed through unchanged, which avoids a detour through double. Yes/No counts as a
// whole number, so True becomes -1, and a date is converted from its day number. Binary and
// undecodable values are refused before the text is parsed.
Money MoneyFromValue(const Value& value) {
  if (value.IsNull()) throw ConversionError();
  if (value.type() == ValueType::kCurrency) return value.AsCurrency();
  if (value.IsIntegral()) return Money::FromInteger(value.AsInteger());
  if (value.IsFloating()) return Money::FromDouble(value.AsDouble());
  if (!value.IsText()) throw ConversionError();
  return Money::FromText(value.AsText());
}

// Takes the number as an OLE day number, whole days plus a fraction for the time. Unlike
// MoneyFromValue it does not parse text, but throws.
double DateFromValue(const Value& value) {
  if (value.IsNull() || !value.IsNumber()) throw ConversionError();
  if (value.IsFloating()) return value.AsDouble();
  if (value.type() == ValueType::kCurrency) {
    // Currency is scaled, so it is divided back: an amount of 1.5 gives 1.5 days, not 1.5 times
    // kScale.
    return static_cast<double>(value.AsCurrency().scaled()) / static_cast<double>(Money::kScale);
  }
  return static_cast<double>(value.AsInteger());
}

// The fallback is returned as it is, even if it is Null itself or of another type.
Value ValueOrDefault(const Value& value, const Value& fallback) {
  return value.IsNull() ? fallback : value;
}

}  // namespace arrevance
