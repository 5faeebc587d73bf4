// Value is one field value as the database engine hands it over: a column
// type and either a payload of that type or Null. A Null still knows its
// type, so a sum over no rows is a Null Currency, not an untyped nothing.
//
// Yes/no values are Boolean (true is -1 and false 0 when read as a number).
// Currency is exact (Money), and so is Decimal (sql/decimal.h). Large
// Number is ACE's 64-bit whole number. DateTime is the OLE Automation date:
// signed days since 1899-12-30 with the time of day as an unsigned
// fraction. DateTimeExtended is ACE's Date/Time Extended, held as its text
// "YYYY-MM-DD HH:MM:SS.fffffff" (years 1 to 9999, 100 nanoseconds). Text
// and Memo hold UTF-8. Binary holds bytes (a Binary or OLE Object field as
// stored). Undecodable is the type of a column whose values the reader does
// not decode (attachments, multi-valued fields): only its Null is a Value;
// reading one of its other values fails with error 3259 instead.
#ifndef ARREVANCE_SQL_VALUE_H_
#define ARREVANCE_SQL_VALUE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/money.h"
#include "sql/decimal.h"

namespace arrevance {

enum class ValueType : std::uint8_t {
  kBoolean,
  kByte,
  kInteger,      // 16-bit
  kLong,         // 32-bit
  kLargeNumber,  // 64-bit
  kCurrency,     // Money
  kDecimal,      // Decimal
  kSingle,
  kDouble,
  kDateTime,          // OLE Automation date
  kDateTimeExtended,  // its text
  kText,
  kMemo,
  kBinary,
  kUndecodable,
};

// Kinds of type, the one place each is written.
constexpr bool IsIntegralType(ValueType t) {  // Boolean, Byte, Integer, Long, Large Number
  return t == ValueType::kBoolean || t == ValueType::kByte || t == ValueType::kInteger || t == ValueType::kLong ||
         t == ValueType::kLargeNumber;
}
constexpr bool IsFloatingType(ValueType t) {  // Single, Double, DateTime
  return t == ValueType::kSingle || t == ValueType::kDouble || t == ValueType::kDateTime;
}
constexpr bool IsTextType(ValueType t) { return t == ValueType::kText || t == ValueType::kMemo; }

class Value {
 public:
  // A Null Text.
  Value() = default;

  static Value Null(ValueType type);
  static Value Boolean(bool value);
  static Value Byte(std::uint8_t value);
  static Value Integer(std::int16_t value);
  static Value Long(std::int32_t value);
  static Value LargeNumber(std::int64_t value);
  static Value Currency(Money value);
  static Value Decimal(const arrevance::Decimal& value);
  static Value Single(float value);
  static Value Double(double value);
  static Value DateTime(double ole_date);
  // REQUIRES: IsExtendedDateText(text).
  static Value DateTimeExtended(std::string text);
  static Value Text(std::string value);
  static Value Memo(std::string value);
  static Value Binary(std::string bytes);

  ValueType type() const { return type_; }
  bool IsNull() const { return null_; }

  // Kinds of type.
  bool IsIntegral() const;  // Boolean, Byte, Integer, Long, Large Number
  bool IsFloating() const;  // Single, Double, DateTime
  bool IsNumber() const;    // integral, Currency, Decimal or floating
  bool IsText() const;      // Text, Memo
  bool IsBinary() const;    // Binary

  // REQUIRES: !IsNull() and the kind named.
  std::int64_t AsInteger() const;               // integral; a Boolean gives -1 or 0
  Money AsCurrency() const;                     // Currency
  const arrevance::Decimal& AsDecimal() const;  // Decimal
  double AsDouble() const;                      // floating
  const std::string& AsText() const;            // text
  const std::string& AsBytes() const;           // Binary
  const std::string& AsExtendedDate() const;    // DateTimeExtended: its text

  // The same type, the same nullness and the same payload (doubles compared
  // bit for bit, so a NaN equals itself).
  bool operator==(const Value& other) const;

 private:
  ValueType type_ = ValueType::kText;
  bool null_ = true;
  std::int64_t integer_ = 0;    // integral and Currency payload
  double double_ = 0;           // floating payload
  arrevance::Decimal decimal_;  // Decimal payload
  std::string text_;            // text, Binary and DateTimeExtended payload
};

// The text of a value: text unchanged; Currency by the Money to-text rule;
// a Decimal exactly, trailing zeros removed (Decimal::ToText); a whole
// number in decimal; another number in its shortest decimal form that
// reads back the same, never in exponent form; every number with the
// locale decimal separator; Boolean as -1 or 0; DateTime as
// "YYYY-MM-DD HH:MM:SS"; DateTimeExtended as its text. Null and Binary
// (bytes are not text) throw ConversionError.
std::string ValueText(const Value& value);

// A value as Money: Currency as is; a whole number exactly; a Decimal or
// another number to the nearest, a tie (exactly half of 0.0001) to even;
// text parsed with the locale decimal separator. Null, Binary, a
// DateTimeExtended (a point in time, not an amount) or text that is not a
// number throws ConversionError; a number out of range OverflowError.
Money MoneyFromValue(const Value& value);

// A value as an OLE Automation date: a DateTime or another number as is (a
// Decimal or Large Number to the nearest double); a DateTimeExtended as the
// OLE date of the same time, or OverflowError before the year 100. Null,
// text and Binary throw ConversionError.
double DateFromValue(const Value& value);

// Whether text is a Date/Time Extended as the reader gives it:
// "YYYY-MM-DD HH:MM:SS.fffffff", a date of the years 1 to 9999 that exists
// and a time of day, every digit there.
bool IsExtendedDateText(std::string_view text);

// The OLE Automation date of a Date/Time Extended text ("YYYY-MM-DD
// HH:MM:SS.fffffff", the fraction of a second optional and of one to seven
// digits), to the nearest the double holds; nothing when the text is not of
// that form or its date is not one of the OLE dates Jet stores (years 100
// to 9999).
std::optional<double> OleDateOfExtendedDate(std::string_view text);

// The Date/Time Extended text of an OLE date, its time to the nearest 100
// nanoseconds; nothing for NaN or a date outside the years 100 to 9999.
std::optional<std::string> ExtendedDateOfOleDate(double ole_date);

// fallback when value is Null, otherwise value.
Value ValueOrDefault(const Value& value, const Value& fallback);

}  // namespace arrevance

#endif  // ARREVANCE_SQL_VALUE_H_
