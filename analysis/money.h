// Money is an exact amount with four decimal places: one signed 64-bit count
// of ten-thousandths (the OLE Automation CURRENCY representation). No amount
// ever passes through binary floating point except where a database number
// of another type is converted to Money (FromDouble). Arithmetic that leaves
// the range throws OverflowError; text that is not a number throws
// ConversionError (errors/program_error.h).
#ifndef ARREVANCE_ANALYSIS_MONEY_H_
#define ARREVANCE_ANALYSIS_MONEY_H_

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace arrevance {

class Money {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Money() = default;
  static constexpr Money FromScaled(std::int64_t ten_thousandths) { return Money(ten_thousandths); }
  static constexpr Money Zero() { return Money(); }
  static constexpr Money Max() { return Money(INT64_MAX); }
  static constexpr Money Min() { return Money(INT64_MIN); }

  // A whole number of currency units; throws OverflowError outside the range.
  static Money FromInteger(std::int64_t units);
  // The nearest Money, ties to even; throws OverflowError outside the range
  // (and for NaN or infinity).
  static Money FromDouble(double value);
  // Decimal text with an optional leading minus and the given separator;
  // more than four decimals round to the nearest, ties to even. The empty
  // text or anything that is not a number throws ConversionError.
  static Money FromText(std::string_view text, char decimal_separator);
  // The same with the user's locale decimal separator.
  static Money FromText(std::string_view text);

  constexpr std::int64_t scaled() const { return scaled_; }

  Money operator+(Money other) const;  // throws OverflowError
  Money operator-(Money other) const;  // throws OverflowError
  Money& operator+=(Money other) { return *this = *this + other; }
  Money& operator-=(Money other) { return *this = *this - other; }
  Money Abs() const;                   // throws OverflowError for Min()

  constexpr auto operator<=>(const Money&) const = default;

  // Minus for a negative amount, the whole part with no separators, and when
  // the fraction is not zero the separator and one to four digits without
  // trailing zeros: 1234.5, 100, -0.25, 0.0001.
  std::string ToText(char decimal_separator) const;
  std::string ToText() const;  // the user's locale decimal separator

 private:
  constexpr explicit Money(std::int64_t scaled) : scaled_(scaled) {}
  std::int64_t scaled_ = 0;
};

// The user's locale decimal separator (LC_NUMERIC), one character.
char LocaleDecimalSeparator();

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_MONEY_H_
