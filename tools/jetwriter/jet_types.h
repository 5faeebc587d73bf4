// The vocabulary of the Jet 4 writer: the column types it can write, a
// column's declaration, and the values a row is made of. A Value carries no
// column type of its own; the column it is written to decides its encoding
// and whether it fits (an integer fits a Byte column only from 0 to 255, a
// Boolean column takes no Null, and so on).
#ifndef ARREVANCE_TOOLS_JETWRITER_JET_TYPES_H_
#define ARREVANCE_TOOLS_JETWRITER_JET_TYPES_H_

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace arrevance::jetwriter {

// A request the format cannot hold (a text longer than its column, a file
// over 2 GB, a bad name, ...). The message says which table, row and column.
class JetWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The type codes are the ones a Jet 4 column definition stores.
enum class ColumnType : std::uint8_t {
  kBoolean = 0x01,
  kByte = 0x02,
  kInteger = 0x03,   // 16-bit
  kLong = 0x04,      // 32-bit
  kCurrency = 0x05,  // 64-bit count of ten-thousandths
  kSingle = 0x06,
  kDouble = 0x07,
  kDateTime = 0x08,  // OLE Automation date
  kText = 0x0A,      // 1 to 255 characters
  kMemo = 0x0C,      // up to kMaxMemoChars characters
  kGuid = 0x0F,      // Replication ID: 16 bytes
  kDecimal = 0x10,   // Access's "Decimal" number size: precision 1 to 28, a scale
};

// The lower-case name used in JSON layouts and messages: "text", "long", ...
std::string_view ColumnTypeName(ColumnType type);
std::optional<ColumnType> ColumnTypeFromName(std::string_view name);

inline constexpr int kMaxTextChars = 255;
inline constexpr int kMaxMemoChars = 1 << 20;  // UTF-16 code units
inline constexpr int kMaxColumns = 255;
inline constexpr int kMaxNameChars = 64;
inline constexpr int kMaxDecimalPrecision = 28;

struct Column {
  std::string name;  // UTF-8
  ColumnType type = ColumnType::kLong;
  int size = 0;       // characters, for kText only
  int precision = 0;  // decimal digits in all, 1 to 28, for kDecimal only
  int scale = 0;      // of those, the digits after the point (0 to precision), for kDecimal only
};

inline Column TextColumn(std::string name, int size) { return {std::move(name), ColumnType::kText, size}; }
inline Column MemoColumn(std::string name) { return {std::move(name), ColumnType::kMemo, 0}; }
inline Column BooleanColumn(std::string name) { return {std::move(name), ColumnType::kBoolean, 0}; }
inline Column ByteColumn(std::string name) { return {std::move(name), ColumnType::kByte, 0}; }
inline Column IntegerColumn(std::string name) { return {std::move(name), ColumnType::kInteger, 0}; }
inline Column LongColumn(std::string name) { return {std::move(name), ColumnType::kLong, 0}; }
inline Column CurrencyColumn(std::string name) { return {std::move(name), ColumnType::kCurrency, 0}; }
inline Column SingleColumn(std::string name) { return {std::move(name), ColumnType::kSingle, 0}; }
inline Column DoubleColumn(std::string name) { return {std::move(name), ColumnType::kDouble, 0}; }
inline Column DateTimeColumn(std::string name) { return {std::move(name), ColumnType::kDateTime, 0}; }
inline Column DecimalColumn(std::string name, int precision, int scale) {
  return {std::move(name), ColumnType::kDecimal, 0, precision, scale};
}
inline Column GuidColumn(std::string name) { return {std::move(name), ColumnType::kGuid, 0}; }

// An exact Currency amount: value × 10,000 as a signed 64-bit integer.
struct Currency {
  std::int64_t scaled = 0;

  // Decimal text: optional minus, digits, optionally "." and 1 to 4 digits.
  // Returns nothing for anything else or a value out of range.
  static std::optional<Currency> Parse(std::string_view text);
  // Whole units; nothing when out of range.
  static std::optional<Currency> FromUnits(std::int64_t units);

  friend bool operator==(Currency, Currency) = default;
};

// An OLE Automation date: days since 1899-12-30, the time of day as the
// fraction's magnitude (so 1899-12-29 06:00 is -1.25).
struct DateTime {
  double ole = 0;

  // Nothing for an impossible date or one outside years 100 to 9999.
  static std::optional<DateTime> FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  // "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS".
  static std::optional<DateTime> Parse(std::string_view text);

  friend bool operator==(DateTime, DateTime) = default;
};

// An exact decimal number, kept as its digits: value = digits × 10^-scale.
// Always in its shortest form: digits has no leading zero (zero is "0"),
// the digits after the point end in no zero (1.50 is digits "15", scale 1),
// and zero is never negative. Whether it fits a column is the column's
// question: Decimal(P, S) holds it when scale <= S and the digits of
// value × 10^S number at most P.
struct Decimal {
  bool negative = false;
  std::string digits = "0";
  int scale = 0;

  // Decimal text: optional minus, one or more digits, optionally "." and
  // one or more digits ("-50.325", "007", "1.50"). Returns nothing for
  // anything else ("+1", ".5", "5.", "1e3", "").
  static std::optional<Decimal> Parse(std::string_view text);
  static Decimal FromInteger(std::int64_t value);
  // The shortest text: "-50.325", "0.0001", "100".
  std::string Text() const;

  friend bool operator==(const Decimal&, const Decimal&) = default;
};

// A GUID (Replication ID) as Windows spells it:
// {Data1-Data2-Data3-Data4[0..1]-Data4[2..7]}, each part hexadecimal.
struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hexadecimal digits of either
  // case; nothing for anything else.
  static std::optional<Guid> Parse(std::string_view text);
  // The same form, upper case.
  std::string Text() const;

  friend bool operator==(const Guid&, const Guid&) = default;
};

// One field of a row: Null, or a Boolean, an integer, a floating number, a
// Currency amount, a Decimal, a GUID, a date or a UTF-8 text.
class Value {
 public:
  Value() = default;  // Null
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T i) : v_(static_cast<std::int64_t>(i)) {
    static_assert(sizeof(T) < 8 || std::signed_integral<T>, "unsigned 64-bit values may not fit");
  }
  Value(double d) : v_(d) {}
  Value(Currency c) : v_(c) {}
  Value(DateTime d) : v_(d) {}
  Value(Decimal d) : v_(std::move(d)) {}
  Value(Guid g) : v_(g) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  const bool* boolean() const { return std::get_if<bool>(&v_); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v_); }
  const double* real() const { return std::get_if<double>(&v_); }
  const Currency* currency() const { return std::get_if<Currency>(&v_); }
  const DateTime* date() const { return std::get_if<DateTime>(&v_); }
  const Decimal* decimal() const { return std::get_if<Decimal>(&v_); }
  const Guid* guid() const { return std::get_if<Guid>(&v_); }
  const std::string* text() const { return std::get_if<std::string>(&v_); }

  // "Null", "Boolean", "integer", ...: for messages.
  std::string_view KindName() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, Currency, DateTime, std::string, Decimal, Guid> v_;
};

}  // namespace arrevance::jetwriter

#endif  // ARREVANCE_TOOLS_JETWRITER_JET_TYPES_H_
