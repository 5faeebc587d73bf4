/*
 * Converts one character at a time between Windows-1252 bytes, Unicode code points and UTF-8. Only
 * bytes 0x80 to 0x9F need a table, read by index one way and searched the other; the remaining
 * bytes equal their code points. DecodeUtf8 moves the caller's position forward on failure too, so
 * a loop over malformed text still ends.
 */
#include "base/text_encoding.h"

#include <array>
#include <cassert>

namespace arrevance {

namespace {

// Bytes 0x80..0x9F of Windows-1252; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char16_t AnsiToUnicode(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80u];
  return static_cast<char16_t>(byte);
}

std::optional<std::uint8_t> UnicodeToAnsi(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<std::uint8_t>(code_point);
  }
  // Code points 0x80 to 0x9F are searched for as well: U+0081 finds its own byte, while U+0080 is
  // not in the table and gives nullopt. U+20AC matches at index 0 and becomes 0x80.
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == code_point) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
  assert(pos < text.size());
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // The sequence's length, the lead byte's bits and the least value that
  // needs that length.
  struct Form {
    unsigned char mask, pattern;
    std::size_t length;
    char32_t min;
  };
  static constexpr Form kForms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  const Form* form = nullptr;
  // The patterns exclude one another, so at most one matches; a stray continuation byte or a lead
  // from 0xF8 up matches none.
  for (const Form& f : kForms) {
    if ((lead & f.mask) == f.pattern) form = &f;
  }
  if (form == nullptr) {
    ++pos;
    return std::nullopt;
  }
  const std::size_t length = form->length;
  const char32_t min = form->min;
  // Clearing the mask bits leaves the lead's share of the value. For E2 82 AC that is 0x2, which
  // the loop below extends to 0x82 and then 0x20AC.
  char32_t cp = lead & static_cast<unsigned char>(~form->mask);
  if (text.size() - pos < length) {
    ++pos;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(byte)) {
      // Only the lead is skipped, so the byte that broke the sequence can start one of its own on
      // the next call.
      ++pos;
      return std::nullopt;
    }
    cp = (cp << 6) | (byte & 0x3Fu);
  }
  // C0 80 reaches this point with the value 0, under the two-byte minimum of 0x80, and is refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += length;
  return cp;
}

void AppendUtf8(char32_t cp, std::string& out) {
  // Replaced before the length is chosen, so the substitute takes the three-byte branch.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace arrevance
