// Decimal is an exact decimal number as a Jet Decimal field and OLE
// Automation's DECIMAL (VT_DECIMAL) hold one: a sign, a whole-number
// magnitude and a scale, the count of the magnitude's digits that follow
// the decimal point, so that the value is ±magnitude / 10^scale. It never
// passes through binary floating point, except where a Double or a Single
// becomes a Decimal (FromDouble, FromSingle) or a Decimal a double
// (ToDouble).
//
// Two ranges:
// - a value read from a file is kept exactly as Jet can store it: a
//   magnitude below 2^128 and a scale up to 38 (Access itself keeps a
//   precision of at most 28 digits);
// - the result of arithmetic is what a DECIMAL holds, a magnitude below
//   2^96 with a scale up to 28: the exact result when it fits, otherwise
//   the result rounded to the largest scale at which it fits, to the
//   nearest with ties to even (as .NET's System.Decimal, the same 96-bit
//   type, rounds its arithmetic). A result whose whole part does not fit
//   throws OverflowError (base/program_error.h).
//
// A Decimal is always in its shortest form: no trailing zero after the
// point and no sign on zero. So equal values are equal representations and
// == compares values.
#ifndef ARREVANCE_SQL_DECIMAL_H_
#define ARREVANCE_SQL_DECIMAL_H_

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/money.h"

namespace arrevance {

class Decimal {
 public:
  static constexpr unsigned kMaxScale = 38;        // of a value as stored
  static constexpr unsigned kMaxResultScale = 28;  // of a computed value

  // Zero.
  constexpr Decimal() = default;

  static Decimal FromInteger(std::int64_t value);
  static Decimal FromMoney(Money value);
  // The value of the number's shortest decimal form, the fewest digits
  // that read back as the same number (the digits its text shows), fitted
  // to the result range. So 0.1 gives 0.1, not the binary fraction near it.
  // Throws OverflowError for NaN, an infinity or a value out of range.
  static Decimal FromDouble(double value);
  static Decimal FromSingle(float value);
  // An optional "-", then digits with at most one separator among or
  // before or after them ("50.325", "-7", "1.50", ".5", "3."). Throws
  // ConversionError for any other text (an exponent included) and
  // OverflowError for a value beyond the stored range.
  static Decimal FromText(std::string_view text, char decimal_separator = '.');

  bool IsZero() const { return high_ == 0 && low_ == 0; }
  bool IsNegative() const { return negative_; }
  unsigned scale() const { return scale_; }
  // The magnitude's upper and lower 64 bits.
  std::uint64_t magnitude_high() const { return high_; }
  std::uint64_t magnitude_low() const { return low_; }

  Decimal operator-() const;
  // Throw OverflowError when the result is out of range (see above).
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  // REQUIRES: !b.IsZero().
  friend Decimal operator/(const Decimal& a, const Decimal& b);

  friend bool operator==(const Decimal&, const Decimal&) = default;
  // By value.
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

  // The order of this value and the number's shortest decimal form (as
  // FromDouble reads it, but exact, whatever its range): <0, 0 or >0.
  // REQUIRES: the number is finite.
  int CompareWithDouble(double value) const;
  int CompareWithSingle(float value) const;

  // "-" for a negative value, the whole part (at least one digit), then,
  // when the value has a fraction, the separator and its digits, without
  // trailing zeros: 50.325, -7, 0, 0.0001.
  std::string ToText(char decimal_separator = '.') const;
  // The nearest Money, a tie (exactly half of 0.0001) to even as
  // Money::FromText rounds. Throws OverflowError out of Money's range.
  Money ToMoney() const;
  // The nearest double.
  double ToDouble() const;

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
  std::uint8_t scale_ = 0;
  bool negative_ = false;

  friend class DecimalMaker;  // decimal.cc's arithmetic
};

}  // namespace arrevance

#endif  // ARREVANCE_SQL_DECIMAL_H_
