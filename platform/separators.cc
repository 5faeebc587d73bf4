/*
 * Finds the text between the first two fields of a date or time format in one pass from left to
 * right: to the first field, past it, then up to the next. The two scanners differ in what they
 * take for a field, and both let PunctuationOrBlank judge the text found. An empty result covers a
 * missing second field, adjoining fields and refused text alike.
 */
#include "platform/separators.h"

namespace arrevance::platform {
namespace {

bool PunctuationOrBlank(std::string_view between) {
  if (between.empty() || between.size() > 2) return false;
  for (const char c : between) {
    // Unsigned, so that bytes of 0x80 and above fail the range test whether or not char is signed.
    const auto u = static_cast<unsigned char>(c);
    const bool alphanumeric = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    if (!(u == ' ' || (u > ' ' && u < 0x7f && !alphanumeric))) return false;
  }
  return true;
}

}  // namespace

std::string StrftimeSeparator(std::string_view format) {
  std::size_t i = 0;
  // Skips one conversion starting at format[i] == '%', flags and modifiers
  // included ("%-d", "%Ey", "%Om").
  auto skip_conversion = [&] {
    ++i;
    while (i < format.size() && std::string_view("-_0^#EO").find(format[i]) != std::string_view::npos) ++i;
    // Steps over the conversion letter, unless the format ends first, as a lone "%" does.
    if (i < format.size()) ++i;
  };
  while (i < format.size() && format[i] != '%') ++i;
  if (i == format.size()) return {};
  skip_conversion();
  // In "%-d.%m" the first conversion ends at 3 and the next "%" is at 4, which leaves ".".
  const std::size_t start = i;
  while (i < format.size() && format[i] != '%') ++i;
  if (i == format.size()) return {};
  const std::string_view between = format.substr(start, i - start);
  return PunctuationOrBlank(between) ? std::string(between) : std::string();
}

std::string WindowsFormatSeparator(std::string_view format) {
  // Fields are runs of d, M, y, g (dates) or h, H, m, s, t (times); quoted
  // text is literal.
  constexpr std::string_view kFieldLetters = "dMyghHmst";
  auto is_field = [&](char c) { return kFieldLetters.find(c) != std::string_view::npos; };
  std::size_t i = 0;
  while (i < format.size() && !is_field(format[i])) ++i;
  if (i == format.size()) return {};
  // A field is a run of one letter, so "HHmm" has two fields with nothing between them, and the
  // result is empty.
  const char first = format[i];
  while (i < format.size() && format[i] == first) ++i;
  const std::size_t start = i;
  while (i < format.size() && !is_field(format[i])) {
    if (format[i] == '\'') return {};
    ++i;
  }
  if (i == format.size()) return {};
  const std::string_view between = format.substr(start, i - start);
  return PunctuationOrBlank(between) ? std::string(between) : std::string();
}

}  // namespace arrevance::platform
