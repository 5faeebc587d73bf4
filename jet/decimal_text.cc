/*
 * Converts a stored Decimal to text with integer arithmetic alone, so no digit is rounded, and
 * checks that a text has the same form. Both functions keep one spelling per value: no trailing
 * fraction zeros and no sign on zero.
 */
#include "jet/decimal_text.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace arrevance::jet {
namespace {

std::uint32_t Word(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsDecimalText(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  const std::size_t whole_start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::size_t whole_digits = i - whole_start;
  if (whole_digits == 0) return false;
  // A lone 0 before the point passes, as in 0.5; 007 does not.
  if (whole_digits > 1 && text[whole_start] == '0') return false;
  std::size_t fraction_digits = 0;
  if (i < text.size()) {
    if (text[i] != '.') return false;
    const std::size_t fraction_start = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    fraction_digits = i - fraction_start;
    if (i != text.size() || fraction_digits == 0 || text.back() == '0') return false;
  }
  if (whole_digits + fraction_digits > kMaxDecimalDigits) return false;
  // Zero has no sign.
  if (negative && fraction_digits == 0 && text[whole_start] == '0') return false;
  return true;
}

std::optional<std::string> DecimalTextOfField(const unsigned char* bytes, unsigned scale) {
  assert(bytes != nullptr);
  // A scale of 38 still leaves one whole digit within the 39 allowed.
  if (scale > kMaxDecimalDigits - 1) return std::nullopt;
  // The magnitude as four 32-bit words, most significant first, divided by
  // ten word by word for each digit.
  std::uint32_t words[4];
  for (std::size_t w = 0; w < 4; ++w) words[w] = Word(bytes + 1 + 4 * w);
  std::string digits;
  auto is_zero = [&] { return (words[0] | words[1] | words[2] | words[3]) == 0; };
  // The body runs once even for a zero magnitude, which therefore yields the digit 0. Digits come
  // out lowest first and are reversed below.
  do {
    std::uint64_t rest = 0;
    for (std::uint32_t& word : words) {
      // The remainder carried from the higher word is at most 9, so part / 10 always fits back
      // into 32 bits.
      const std::uint64_t part = (rest << 32) | word;
      word = static_cast<std::uint32_t>(part / 10);
      rest = part % 10;
    }
    digits.push_back(static_cast<char>('0' + static_cast<int>(rest)));
  } while (!is_zero());
  // At least one whole digit before the point.
  while (digits.size() <= scale) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  // Magnitude 50325 at scale 3 splits into 50 and 325. Magnitude 5 was padded to 0005, giving 0
  // and 005, hence 0.005.
  std::string whole = digits.substr(0, digits.size() - scale);
  std::string fraction = digits.substr(digits.size() - scale);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text;
  // Tested after the fraction's zeros are trimmed, so a zero stored with the sign bit set still
  // reads 0.
  const bool zero = whole == "0" && fraction.empty();
  if ((bytes[0] & 0x80) != 0 && !zero) text.push_back('-');
  text += whole;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace arrevance::jet
