#include "base/money.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/program_error.h"
#include "platform/locale_info.h"

namespace arrevance {

namespace money_internal {
void ThrowOverflow() { throw OverflowError(); }
}  // namespace money_internal

namespace {

// The magnitude of Min(); the largest magnitude either sign can hold.
constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
constexpr std::uint64_t kMaxMagnitude = kMinMagnitude - 1;

// The signed Money of a magnitude, or OverflowError when it does not fit.
Money FromMagnitude(std::uint64_t magnitude, bool negative) {
  if (negative) {
    if (magnitude > kMinMagnitude) money_internal::ThrowOverflow();
    if (magnitude == kMinMagnitude) return Money::Min();
    return Money::FromScaled(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude > kMaxMagnitude) money_internal::ThrowOverflow();
  return Money::FromScaled(static_cast<std::int64_t>(magnitude));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a decimal number in text: [-] digits [sep digits] [e [+-] digits],
// at least one digit in the mantissa.
struct DecimalText {
  bool negative = false;
  std::string_view whole;     // digits before the separator
  std::string_view fraction;  // digits after it
  std::int64_t exponent = 0;  // clamped, so that huge exponents cannot wrap
};

// Splits text into its parts; throws ConversionError when it is not a number.
DecimalText SplitDecimal(std::string_view text, char decimal_separator) {
  DecimalText parts;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    parts.negative = true;
    ++i;
  }
  std::size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  parts.whole = text.substr(start, i - start);
  if (i < text.size() && text[i] == decimal_separator) {
    ++i;
    start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    parts.fraction = text.substr(start, i - start);
  }
  if (parts.whole.empty() && parts.fraction.empty()) throw ConversionError();
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    if (i == text.size() || !IsDigit(text[i])) throw ConversionError();
    constexpr std::int64_t kExponentCap = std::int64_t{1} << 40;
    std::int64_t exponent = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
    }
    parts.exponent = exponent_negative ? -exponent : exponent;
  }
  if (i != text.size()) throw ConversionError();
  return parts;
}

// Ten-thousandths of the magnitude of parts, rounded to the nearest with
// ties to even; throws OverflowError when it exceeds any Money.
std::uint64_t ScaledMagnitude(const DecimalText& parts) {
  // Digit k of whole + fraction has the weight 10^(point - 1 - k) in units,
  // so the digits before index `keep` form the count of ten-thousandths.
  const std::int64_t digit_count = static_cast<std::int64_t>(parts.whole.size() + parts.fraction.size());
  const std::int64_t keep = static_cast<std::int64_t>(parts.whole.size()) + parts.exponent + 4;
  auto digit = [&](std::int64_t k) {
    const auto index = static_cast<std::size_t>(k);
    const char c = index < parts.whole.size() ? parts.whole[index] : parts.fraction[index - parts.whole.size()];
    return static_cast<std::uint64_t>(c - '0');
  };

  std::uint64_t magnitude = 0;
  auto append_digit = [&](std::uint64_t d) {
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) money_internal::ThrowOverflow();
    magnitude = magnitude * 10 + d;
    if (magnitude > kMinMagnitude) money_internal::ThrowOverflow();
  };
  const std::int64_t kept = keep < 0 ? 0 : (keep < digit_count ? keep : digit_count);
  for (std::int64_t k = 0; k < kept; ++k) append_digit(digit(k));
  if (magnitude != 0) {
    for (std::int64_t k = kept; k < keep; ++k) append_digit(0);
  }

  // Rounding: the first dropped digit and whether any later one is not zero.
  if (keep >= 0 && keep < digit_count) {
    const std::uint64_t first_dropped = digit(keep);
    bool rest_nonzero = false;
    for (std::int64_t k = keep + 1; k < digit_count && !rest_nonzero; ++k) rest_nonzero = digit(k) != 0;
    const bool round_up = first_dropped > 5 || (first_dropped == 5 && (rest_nonzero || magnitude % 2 == 1));
    if (round_up) {
      ++magnitude;
      if (magnitude > kMinMagnitude) money_internal::ThrowOverflow();
    }
  }
  return magnitude;
}

}  // namespace

Money Money::FromInteger(std::int64_t units) {
  if (units > INT64_MAX / kScale || units < INT64_MIN / kScale) money_internal::ThrowOverflow();
  return Money(units * kScale);
}

Money Money::FromDouble(double value) {
  if (!std::isfinite(value)) money_internal::ThrowOverflow();
  // The shortest fixed-notation digits that read back as value, which is
  // the text a Double value is written as: converted directly or through
  // that text, a double rounds alike. Any double's takes under 330
  // characters (309 whole digits at most; a tiny one's zeros after the
  // point and at most 17 significant digits).
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) money_internal::ThrowOverflow();
  return FromText(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), '.');
}

Money Money::FromText(std::string_view text, char decimal_separator) {
  const DecimalText parts = SplitDecimal(text, decimal_separator);
  return FromMagnitude(ScaledMagnitude(parts), parts.negative);
}

Money Money::FromText(std::string_view text) { return FromText(text, LocaleDecimalSeparator()); }

std::string Money::ToText(char decimal_separator) const {
  const std::uint64_t magnitude =
      scaled_ < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(scaled_) : static_cast<std::uint64_t>(scaled_);
  const std::uint64_t whole = magnitude / kScale;
  std::uint64_t fraction = magnitude % kScale;

  char buffer[32];
  char* out = buffer;
  if (scaled_ < 0) *out++ = '-';
  out = std::to_chars(out, buffer + sizeof buffer, whole).ptr;
  if (fraction != 0) {
    *out++ = decimal_separator;
    int digits = 4;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    for (int i = digits - 1; i >= 0; --i) {
      out[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    out += digits;
  }
  return std::string(buffer, out);
}

std::string Money::ToText() const { return ToText(LocaleDecimalSeparator()); }

char LocaleDecimalSeparator() {
  const std::string point = platform::LocaleDecimalSeparator();
  if (point.size() != 1) return '.';
  return point[0];
}

}  // namespace arrevance
