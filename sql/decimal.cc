#include "sql/decimal.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

#include "base/program_error.h"

namespace arrevance {
namespace {

__extension__ typedef unsigned __int128 Uint128;

// An unsigned integer of 384 bits, least significant limb first: room for
// the widest value the arithmetic makes, a division's numerator (a stored
// magnitude, below 2^128, times 10^66, so below 2^348).
constexpr std::size_t kLimbs = 6;
using Wide = std::array<std::uint64_t, kLimbs>;

constexpr std::uint64_t kPowersOfTen[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

// The magnitudes a computed Decimal may have are below this: 2^96.
constexpr Wide kResultLimit = {0, std::uint64_t{1} << 32, 0, 0, 0, 0};

Wide WideOf(Uint128 value) {
  Wide w{};
  w[0] = static_cast<std::uint64_t>(value);
  w[1] = static_cast<std::uint64_t>(value >> 64);
  return w;
}

bool IsZero(const Wide& w) {
  for (const std::uint64_t limb : w) {
    if (limb != 0) return false;
  }
  return true;
}

int Compare(const Wide& a, const Wide& b) {
  for (std::size_t i = kLimbs; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// REQUIRES: w < 2^128.
Uint128 NarrowOf(const Wide& w) {
  for (std::size_t i = 2; i < kLimbs; ++i) assert(w[i] == 0);
  return (static_cast<Uint128>(w[1]) << 64) | w[0];
}

// a *= factor. REQUIRES: the product fits.
void MultiplySmall(Wide& a, std::uint64_t factor) {
  Uint128 carry = 0;
  for (std::uint64_t& limb : a) {
    const Uint128 product = static_cast<Uint128>(limb) * factor + carry;
    limb = static_cast<std::uint64_t>(product);
    carry = product >> 64;
  }
  assert(carry == 0);
}

// a *= 10^exponent. REQUIRES: the product fits.
void MultiplyByPowerOfTen(Wide& a, unsigned exponent) {
  while (exponent >= 19) {
    MultiplySmall(a, kPowersOfTen[19]);
    exponent -= 19;
  }
  if (exponent > 0) MultiplySmall(a, kPowersOfTen[exponent]);
}

// a /= divisor; returns the remainder.
std::uint64_t DivideSmall(Wide& a, std::uint64_t divisor) {
  Uint128 rest = 0;
  for (std::size_t i = kLimbs; i-- > 0;) {
    const Uint128 part = (rest << 64) | a[i];
    a[i] = static_cast<std::uint64_t>(part / divisor);
    rest = part % divisor;
  }
  return static_cast<std::uint64_t>(rest);
}

// a += b. REQUIRES: the sum fits.
void Add(Wide& a, const Wide& b) {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < kLimbs; ++i) {
    const Uint128 sum = static_cast<Uint128>(a[i]) + b[i] + carry;
    a[i] = static_cast<std::uint64_t>(sum);
    carry = static_cast<std::uint64_t>(sum >> 64);
  }
  assert(carry == 0);
}

// a -= b. REQUIRES: a >= b.
void Subtract(Wide& a, const Wide& b) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < kLimbs; ++i) {
    const std::uint64_t part = b[i] + borrow;
    const bool wraps = part < borrow;  // b[i] + borrow overflowed
    borrow = (wraps || a[i] < part) ? 1 : 0;
    a[i] -= part;
  }
  assert(borrow == 0);
}

Wide MultiplyWide(Uint128 a, Uint128 b) {
  const std::uint64_t x[2] = {static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(a >> 64)};
  const std::uint64_t y[2] = {static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(b >> 64)};
  Wide product{};
  for (std::size_t i = 0; i < 2; ++i) {
    Uint128 carry = 0;
    for (std::size_t j = 0; j < 2; ++j) {
      const Uint128 part = static_cast<Uint128>(x[i]) * y[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint64_t>(part);
      carry = part >> 64;
    }
    product[i + 2] = static_cast<std::uint64_t>(carry);
  }
  return product;
}

void ShiftLeftOne(Wide& a) {
  for (std::size_t i = kLimbs; i-- > 1;) a[i] = (a[i] << 1) | (a[i - 1] >> 63);
  a[0] <<= 1;
}

int BitLength(const Wide& a) {
  for (std::size_t i = kLimbs; i-- > 0;) {
    if (a[i] != 0) return static_cast<int>(64 * i) + 64 - __builtin_clzll(a[i]);
  }
  return 0;
}

// quotient = numerator / divisor, remainder = numerator % divisor, by
// shifting and subtracting a bit at a time (divisions are rare).
// REQUIRES: divisor is not zero and below 2^383.
void DivideWide(const Wide& numerator, const Wide& divisor, Wide& quotient, Wide& remainder) {
  assert(!IsZero(divisor));
  quotient = Wide{};
  remainder = Wide{};
  if (BitLength(divisor) <= 64) {
    quotient = numerator;
    remainder[0] = DivideSmall(quotient, divisor[0]);
    return;
  }
  for (int bit = BitLength(numerator) - 1; bit >= 0; --bit) {
    ShiftLeftOne(remainder);
    remainder[0] |= (numerator[static_cast<std::size_t>(bit) / 64] >> (bit % 64)) & 1;
    if (Compare(remainder, divisor) >= 0) {
      Subtract(remainder, divisor);
      quotient[static_cast<std::size_t>(bit) / 64] |= std::uint64_t{1} << (bit % 64);
    }
  }
}

// The decimal digits of a magnitude, most significant first ("0" for zero).
std::string DigitsOf(Uint128 magnitude) {
  char buffer[40];
  char* end = buffer + sizeof buffer;
  char* out = end;
  do {
    *--out = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return std::string(out, end);
}

// What lies below the last digit of an exact quotient, for its rounding.
enum class Rest { kZero, kBelowHalf, kHalf, kAboveHalf };

// A number as digits and a power of ten, for comparing values of any
// range: 0.d1d2...dn × 10^exponent, the digits without leading or
// trailing zeros (none for zero).
struct DigitForm {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};

// The form of to_chars' scientific text of a finite number.
DigitForm FormOfScientific(std::string_view text) {
  DigitForm form;
  std::size_t i = 0;
  if (text[i] == '-') {
    form.negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] != '.') form.digits.push_back(text[i]);
  }
  long exponent = 0;
  std::from_chars(text.data() + i + 1 + (text[i + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  while (!form.digits.empty() && form.digits.back() == '0') form.digits.pop_back();
  // One digit before the point in scientific form: 0.d × 10^(exponent + 1).
  form.exponent = exponent + 1;
  if (form.digits.empty()) form.negative = false;
  return form;
}

int CompareForms(const DigitForm& a, const DigitForm& b) {
  const int a_sign = a.digits.empty() ? 0 : (a.negative ? -1 : 1);
  const int b_sign = b.digits.empty() ? 0 : (b.negative ? -1 : 1);
  if (a_sign != b_sign) return a_sign < b_sign ? -1 : 1;
  if (a_sign == 0) return 0;
  int magnitude = 0;
  if (a.exponent != b.exponent) {
    magnitude = a.exponent < b.exponent ? -1 : 1;
  } else {
    // A prefix is the smaller: 0.12 < 0.123.
    const int c = a.digits.compare(b.digits);
    magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return a_sign * magnitude;
}

template <typename T>
std::string ScientificText(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  assert(result.ec == std::errc());
  return std::string(buffer, result.ptr);
}

}  // namespace

// Builds Decimals from exact values and rounds values to the result range.
class DecimalMaker {
 public:
  static Uint128 Magnitude(const Decimal& d) { return (static_cast<Uint128>(d.high_) << 64) | d.low_; }

  // ±magnitude / 10^scale in shortest form.
  static Decimal Make(Uint128 magnitude, unsigned scale, bool negative) {
    while (scale > 0) {
      // Most magnitudes fit 64 bits, whose division is the cheaper.
      const bool small = (magnitude >> 64) == 0;
      const unsigned digit = small ? static_cast<unsigned>(static_cast<std::uint64_t>(magnitude) % 10)
                                   : static_cast<unsigned>(magnitude % 10);
      if (digit != 0) break;
      magnitude = small ? static_cast<std::uint64_t>(magnitude) / 10 : magnitude / 10;
      --scale;
    }
    Decimal d;
    d.high_ = static_cast<std::uint64_t>(magnitude >> 64);
    d.low_ = static_cast<std::uint64_t>(magnitude);
    d.scale_ = static_cast<std::uint8_t>(scale);
    d.negative_ = negative && magnitude != 0;
    return d;
  }

  // ±(magnitude + rest) / 10^scale, where rest is what lies below the
  // magnitude's last digit, fitted to the result range: the largest scale
  // of at most kMaxResultScale at which the rounded magnitude is below
  // 2^96, rounded to the nearest, ties to even. Throws OverflowError when
  // not even scale 0 will do.
  static Decimal Fit(Wide magnitude, unsigned scale, bool negative, Rest rest) {
    int first = -1;       // the first (most significant) digit dropped; -1: none
    bool sticky = false;  // whether anything below that digit is not zero
    auto drop_digit = [&] {
      sticky = first < 0 ? rest != Rest::kZero : (sticky || first != 0);
      first = IsZero(magnitude) ? 0 : static_cast<int>(DivideSmall(magnitude, 10));
      --scale;
    };
    while (scale > Decimal::kMaxResultScale) drop_digit();
    while (scale > 0 && Compare(magnitude, kResultLimit) >= 0) drop_digit();
    for (;;) {
      Wide rounded = magnitude;
      const bool odd = (rounded[0] & 1) != 0;
      const bool up = first < 0 ? (rest == Rest::kAboveHalf || (rest == Rest::kHalf && odd))
                                : (first > 5 || (first == 5 && (sticky || odd)));
      if (up) Add(rounded, Wide{1, 0, 0, 0, 0, 0});
      if (Compare(rounded, kResultLimit) < 0) return Make(NarrowOf(rounded), scale, negative);
      // Rounding up reached the limit: one digit fewer.
      if (scale == 0) throw OverflowError();
      drop_digit();
    }
  }

  // The value of to_chars' scientific text of a finite number, fitted.
  static Decimal FromScientific(std::string_view text) {
    const DigitForm form = FormOfScientific(text);
    if (form.digits.empty()) return Decimal();
    std::uint64_t digits = 0;
    for (const char c : form.digits) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    // The value is digits × 10^power.
    const long power = form.exponent - static_cast<long>(form.digits.size());
    Wide magnitude = WideOf(digits);
    if (power >= 0) {
      // A whole number of 30 digits or more is beyond 2^96 already.
      if (power > 30) throw OverflowError();
      MultiplyByPowerOfTen(magnitude, static_cast<unsigned>(power));
      return Fit(magnitude, 0, form.negative, Rest::kZero);
    }
    return Fit(magnitude, static_cast<unsigned>(-power), form.negative, Rest::kZero);
  }

  static DigitForm FormOf(const Decimal& d) {
    DigitForm form;
    if (d.IsZero()) return form;
    form.negative = d.negative_;
    form.digits = DigitsOf(Magnitude(d));
    form.exponent = static_cast<long>(form.digits.size()) - d.scale_;
    while (form.digits.back() == '0') form.digits.pop_back();
    return form;
  }

  // a + b, or a - b when subtract.
  static Decimal AddOrSubtract(const Decimal& a, const Decimal& b, bool subtract) {
    const bool b_negative = subtract ? !b.negative_ && !b.IsZero() : b.negative_;
    const unsigned scale = std::max(a.scale_, b.scale_);
    Wide x = WideOf(Magnitude(a));
    Wide y = WideOf(Magnitude(b));
    MultiplyByPowerOfTen(x, scale - a.scale_);
    MultiplyByPowerOfTen(y, scale - b.scale_);
    if (a.negative_ == b_negative) {
      Add(x, y);
      return Fit(x, scale, a.negative_, Rest::kZero);
    }
    const int c = Compare(x, y);
    if (c == 0) return Decimal();
    if (c > 0) {
      Subtract(x, y);
      return Fit(x, scale, a.negative_, Rest::kZero);
    }
    Subtract(y, x);
    return Fit(y, scale, b_negative, Rest::kZero);
  }

  static Decimal Multiply(const Decimal& a, const Decimal& b) {
    return Fit(MultiplyWide(Magnitude(a), Magnitude(b)), unsigned{a.scale_} + b.scale_, a.negative_ != b.negative_,
               Rest::kZero);
  }

  static Decimal Divide(const Decimal& a, const Decimal& b) {
    assert(!b.IsZero());
    // The quotient at the largest result scale: a's magnitude × 10^(28 +
    // b's scale - a's scale) / b's magnitude, whatever lies below its last
    // digit kept for the rounding.
    Wide numerator = WideOf(Magnitude(a));
    Wide divisor = WideOf(Magnitude(b));
    const int power = static_cast<int>(Decimal::kMaxResultScale) + b.scale_ - a.scale_;
    if (power >= 0) {
      MultiplyByPowerOfTen(numerator, static_cast<unsigned>(power));
    } else {
      MultiplyByPowerOfTen(divisor, static_cast<unsigned>(-power));
    }
    Wide quotient;
    Wide remainder;
    DivideWide(numerator, divisor, quotient, remainder);
    Rest rest = Rest::kZero;
    if (!IsZero(remainder)) {
      ShiftLeftOne(remainder);
      const int c = Compare(remainder, divisor);
      rest = c < 0 ? Rest::kBelowHalf : (c == 0 ? Rest::kHalf : Rest::kAboveHalf);
    }
    return Fit(quotient, Decimal::kMaxResultScale, a.negative_ != b.negative_, rest);
  }

  static std::strong_ordering Order(const Decimal& a, const Decimal& b) {
    if (a.negative_ != b.negative_) {
      return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    const unsigned scale = std::max(a.scale_, b.scale_);
    Wide x = WideOf(Magnitude(a));
    Wide y = WideOf(Magnitude(b));
    MultiplyByPowerOfTen(x, scale - a.scale_);
    MultiplyByPowerOfTen(y, scale - b.scale_);
    int c = Compare(x, y);
    if (a.negative_) c = -c;
    return c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
  }
};

Decimal Decimal::FromInteger(std::int64_t value) {
  const Uint128 magnitude =
      value < 0 ? static_cast<Uint128>(0 - static_cast<std::uint64_t>(value)) : static_cast<Uint128>(value);
  return DecimalMaker::Make(magnitude, 0, value < 0);
}

Decimal Decimal::FromMoney(Money value) {
  const std::int64_t scaled = value.scaled();
  const Uint128 magnitude =
      scaled < 0 ? static_cast<Uint128>(0 - static_cast<std::uint64_t>(scaled)) : static_cast<Uint128>(scaled);
  return DecimalMaker::Make(magnitude, 4, scaled < 0);
}

Decimal Decimal::FromDouble(double value) {
  if (!std::isfinite(value)) throw OverflowError();
  return DecimalMaker::FromScientific(ScientificText(value));
}

Decimal Decimal::FromSingle(float value) {
  if (!std::isfinite(value)) throw OverflowError();
  return DecimalMaker::FromScientific(ScientificText(value));
}

Decimal Decimal::FromText(std::string_view text, char decimal_separator) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  std::string_view whole = text.substr(start, i - start);
  std::string_view fraction;
  if (i < text.size() && text[i] == decimal_separator) {
    start = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    fraction = text.substr(start, i - start);
  }
  if (i != text.size() || (whole.empty() && fraction.empty())) throw ConversionError();
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (fraction.size() > kMaxScale) throw OverflowError();
  Uint128 magnitude = 0;
  constexpr Uint128 kMax = ~Uint128{0};
  for (const std::string_view part : {whole, fraction}) {
    for (const char c : part) {
      const auto digit = static_cast<unsigned>(c - '0');
      if (magnitude > (kMax - digit) / 10) throw OverflowError();
      magnitude = magnitude * 10 + digit;
    }
  }
  return DecimalMaker::Make(magnitude, static_cast<unsigned>(fraction.size()), negative);
}

Decimal Decimal::operator-() const {
  Decimal negated = *this;
  negated.negative_ = !negative_ && !IsZero();
  return negated;
}

Decimal operator+(const Decimal& a, const Decimal& b) { return DecimalMaker::AddOrSubtract(a, b, false); }
Decimal operator-(const Decimal& a, const Decimal& b) { return DecimalMaker::AddOrSubtract(a, b, true); }
Decimal operator*(const Decimal& a, const Decimal& b) { return DecimalMaker::Multiply(a, b); }
Decimal operator/(const Decimal& a, const Decimal& b) { return DecimalMaker::Divide(a, b); }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return DecimalMaker::Order(a, b); }

int Decimal::CompareWithDouble(double value) const {
  assert(std::isfinite(value));
  return CompareForms(DecimalMaker::FormOf(*this), FormOfScientific(ScientificText(value)));
}

int Decimal::CompareWithSingle(float value) const {
  assert(std::isfinite(value));
  return CompareForms(DecimalMaker::FormOf(*this), FormOfScientific(ScientificText(value)));
}

std::string Decimal::ToText(char decimal_separator) const {
  std::string digits = DigitsOf(DecimalMaker::Magnitude(*this));
  if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
  if (scale_ > 0) digits.insert(digits.size() - scale_, 1, decimal_separator);
  if (negative_) digits.insert(0, 1, '-');
  return digits;
}

Money Decimal::ToMoney() const { return Money::FromText(ToText('.'), '.'); }

double Decimal::ToDouble() const {
  const std::string text = ToText('.');
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  assert(result.ec == std::errc());
  (void)result;
  return value;
}

}  // namespace arrevance
