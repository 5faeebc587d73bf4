/*
 * Builds a new string from the input, copying what merely shows and escaping what would act. ASCII
 * is decided by the byte alone; a higher byte is first tried as the start of a UTF-8 sequence,
 * which separates malformed bytes, escaped singly, from valid controls, escaped by code point.
 * Each pass consumes at least one byte, so the walk ends on malformed input too.
 */
#include "base/visible_text.h"

#include <cstdint>

namespace arrevance {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

void AppendCodePointEscape(std::string& out, std::uint32_t code_point) {
  out += "\\u";
  // Four digits are enough because the code points ActsInsteadOfShowing selects all lie below
  // 0x10000; 0x202E is written as 2, 0, 2, e.
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code_point >> shift) & 0xF];
}

bool ActsInsteadOfShowing(std::uint32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The length of the valid UTF-8 sequence at text[at] (2 to 4) and its code
// point; 0 when the bytes there are no such sequence.
std::size_t Utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& code_point) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(at + i) & 0x3Fu);
  }
  // The lead's range does not settle everything: E0 80 80 gives 0, ED A0 80 gives the surrogate
  // 0xD800, and F4 90 80 80 gives 0x110000.
  if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string VisibleText(std::string_view utf8, LineBreaks breaks) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80) {
      // A carriage return not followed by a newline is escaped even under kKept, since alone it
      // would send a terminal back over the line already shown.
      const bool kept_break = breaks == LineBreaks::kKept &&
                              (byte == '\n' || (byte == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n'));
      if ((byte >= 0x20 && byte != 0x7F) || kept_break) {
        out += static_cast<char>(byte);
      } else if (byte == '\n') {
        out += "\\n";
      } else if (byte == '\r') {
        out += "\\r";
      } else if (byte == '\t') {
        out += "\\t";
      } else {
        AppendByteEscape(out, byte);
      }
      ++at;
      continue;
    }
    std::uint32_t code_point = 0;
    const std::size_t length = Utf8Sequence(utf8, at, code_point);
    if (length == 0) {
      AppendByteEscape(out, byte);
      // Only this byte is consumed, so the ones after it are judged afresh: E2 followed by "A"
      // becomes "\xe2A".
      ++at;
    } else {
      if (ActsInsteadOfShowing(code_point)) {
        AppendCodePointEscape(out, code_point);
      } else {
        out.append(utf8.substr(at, length));
      }
      at += length;
    }
  }
  return out;
}

}  // namespace arrevance
