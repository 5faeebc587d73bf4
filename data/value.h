// Value is one field value as the database engine hands it over: a column
// type and either a payload of that type or Null. A Null still knows its
// type, so a sum over no rows is a Null Currency, not an untyped nothing.
//
// Yes/no values are Boolean (true is -1 and false 0 when read as a number).
// Currency is exact (Money). DateTime is the OLE Automation date: signed
// days since 1899-12-30 with the time of day as an unsigned fraction.
// Text and Memo hold UTF-8. Binary holds bytes (a Binary or OLE Object
// field as stored). Undecodable is the type of a column whose values the
// engine cannot decode (Decimal, attachments): only its Null is a Value;
// reading one of its other values fails with error 3259 instead.
#ifndef ARREVANCE_DATA_VALUE_H_
#define ARREVANCE_DATA_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/money.h"

namespace arrevance {

enum class ValueType : std::uint8_t {
  kBoolean,
  kByte,
  kInteger,   // 16-bit
  kLong,      // 32-bit
  kCurrency,  // Money
  kSingle,
  kDouble,
  kDateTime,  // OLE Automation date
  kText,
  kMemo,
  kBinary,
  kUndecodable,
};

// The type's name as Access calls it: "Yes/No", "Byte", "Integer", ...
std::string_view ValueTypeName(ValueType type);

class Value {
 public:
  // A Null Text.
  Value() = default;

  static Value Null(ValueType type);
  static Value Boolean(bool value);
  static Value Byte(std::uint8_t value);
  static Value Integer(std::int16_t value);
  static Value Long(std::int32_t value);
  static Value Currency(Money value);
  static Value Single(float value);
  static Value Double(double value);
  static Value DateTime(double ole_date);
  static Value Text(std::string value);
  static Value Memo(std::string value);
  static Value Binary(std::string bytes);

  ValueType type() const { return type_; }
  bool IsNull() const { return null_; }

  // Kinds of type.
  bool IsIntegral() const;  // Boolean, Byte, Integer, Long
  bool IsFloating() const;  // Single, Double, DateTime
  bool IsNumber() const;    // integral, Currency or floating
  bool IsText() const;      // Text, Memo
  bool IsBinary() const;    // Binary

  // REQUIRES: !IsNull() and the kind named.
  bool AsBoolean() const;            // Boolean
  std::int64_t AsInteger() const;    // integral; a Boolean gives -1 or 0
  Money AsCurrency() const;          // Currency
  double AsDouble() const;           // floating
  const std::string& AsText() const; // text
  const std::string& AsBytes() const; // Binary

  // The same type, the same nullness and the same payload (doubles compared
  // bit for bit, so a NaN equals itself).
  bool operator==(const Value& other) const;

 private:
  ValueType type_ = ValueType::kText;
  bool null_ = true;
  std::int64_t integer_ = 0;  // integral and Currency payload
  double double_ = 0;         // floating payload
  std::string text_;          // text and Binary payload
};

// The text of a value: text unchanged; Currency by the Money to-text rule;
// another number in its shortest decimal form that reads back the same,
// never in exponent form, with the locale decimal separator; Boolean as -1
// or 0; DateTime as "YYYY-MM-DD HH:MM:SS". Null and Binary (bytes are not
// text) throw ConversionError.
std::string ValueText(const Value& value);

// A value as Money: Currency as is; another number to the nearest; text
// parsed with the locale decimal separator. Null, Binary or text that is
// not a number throws ConversionError; a number out of range OverflowError.
Money MoneyFromValue(const Value& value);

// A value as an OLE Automation date: a DateTime or another number as is.
// Null, text and Binary throw ConversionError.
double DateFromValue(const Value& value);

// fallback when value is Null, otherwise value.
Value ValueOrDefault(const Value& value, const Value& fallback);

}  // namespace arrevance

#endif  // ARREVANCE_DATA_VALUE_H_
