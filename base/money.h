// Money is an exact amount with four decimal places: one signed 64-bit count
// of ten-thousandths (the OLE Automation CURRENCY representation). No amount
// ever passes through binary floating point except where a database number
// of another type is converted to Money (FromDouble). Arithmetic that leaves
// the range throws OverflowError; text that is not a number throws
// ConversionError (base/program_error.h).
//
// Adding, subtracting and comparing are inline and never allocate, so they
// are cheap enough for loops over millions of amounts.
#ifndef ARREVANCE_BASE_MONEY_H_
#define ARREVANCE_BASE_MONEY_H_

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace arrevance {

namespace money_internal {
// Throws OverflowError; kept out of line so the arithmetic stays small.
[[noreturn]] void ThrowOverflow();

inline bool AddOverflows(std::int64_t a, std::int64_t b, std::int64_t* sum) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_add_overflow(a, b, sum);
#else
  if ((b > 0 && a > INT64_MAX - b) || (b < 0 && a < INT64_MIN - b)) return true;
  *sum = a + b;
  return false;
#endif
}

inline bool SubtractOverflows(std::int64_t a, std::int64_t b, std::int64_t* difference) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_sub_overflow(a, b, difference);
#else
  if ((b < 0 && a > INT64_MAX + b) || (b > 0 && a < INT64_MIN + b)) return true;
  *difference = a - b;
  return false;
#endif
}
}  // namespace money_internal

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
  // The nearest Money to the double's shortest decimal form (the fewest
  // digits that read back as the same double: the form in which a Double
  // value is written as text), ties to even. So FromDouble(d) equals
  // FromText of that text for every d in range, and 0.00005, whose binary
  // value is a little above the tie, gives 0 as the text "0.00005" does.
  // Throws OverflowError outside the range (and for NaN or infinity).
  static Money FromDouble(double value);
  // Decimal text with an optional leading minus and the given separator;
  // more than four decimals round to the nearest, ties to even. The empty
  // text or anything that is not a number throws ConversionError. An
  // exponent ("1.5E-3") is accepted, as numbers written in scientific
  // notation are still numbers; a value outside the range throws
  // OverflowError.
  static Money FromText(std::string_view text, char decimal_separator);
  // The same with the user's locale decimal separator.
  static Money FromText(std::string_view text);

  constexpr std::int64_t scaled() const { return scaled_; }

  Money operator+(Money other) const {  // throws OverflowError
    std::int64_t sum;
    if (money_internal::AddOverflows(scaled_, other.scaled_, &sum)) money_internal::ThrowOverflow();
    return Money(sum);
  }
  Money operator-(Money other) const {  // throws OverflowError
    std::int64_t difference;
    if (money_internal::SubtractOverflows(scaled_, other.scaled_, &difference)) {
      money_internal::ThrowOverflow();
    }
    return Money(difference);
  }
  Money& operator+=(Money other) { return *this = *this + other; }
  Money& operator-=(Money other) { return *this = *this - other; }
  Money Abs() const {  // throws OverflowError for Min()
    if (scaled_ == INT64_MIN) money_internal::ThrowOverflow();
    return Money(scaled_ < 0 ? -scaled_ : scaled_);
  }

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

// The user's locale decimal separator (LC_NUMERIC), one character. A locale
// whose separator is not a single byte gives '.'.
char LocaleDecimalSeparator();

}  // namespace arrevance

#endif  // ARREVANCE_BASE_MONEY_H_
