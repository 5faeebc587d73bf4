/*
 * Measures UTF-8 text in code points and fills it out to a column's width with spaces.
 */
#include "app/text_columns.h"

namespace arrevance {

std::size_t ShownWidth(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) {
    // Every byte but a UTF-8 continuation byte starts a code point.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

std::string Padded(std::string_view text, std::size_t width, bool right) {
  std::string out;
  AppendPadded(out, text, width, right);
  return out;
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right) {
  const std::size_t shown = ShownWidth(text);
  // The comparison keeps the unsigned subtraction from wrapping: width 4 and a text of 6 columns
  // give 0 spaces, not a huge count.
  const std::size_t padding = width > shown ? width - shown : 0;
  if (right) out.append(padding, ' ');
  out += text;
  if (!right) out.append(padding, ' ');
}

}  // namespace arrevance
