/*
 * Converts between the ANSI code page, UTF-8 and UTF-16, and compares names without regard to
 * letter case. The conversions work one character or unit at a time and put kAnsiReplacement where
 * the code page has no match, so they never fail. Both comparisons rest on FoldCase, which keeps
 * their idea of equal names the same.
 */
#include "settings/text_encoding.h"

#include <array>
#include <cassert>

namespace arrevance {

namespace {}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) AppendUtf8(AnsiToUnicode(static_cast<std::uint8_t>(c)), out);
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // The loop relies on DecodeUtf8 to move pos forward even when it returns nullopt; otherwise it
    // would not end.
    std::optional<char32_t> cp = DecodeUtf8(utf8, pos);
    std::optional<std::uint8_t> byte = cp ? UnicodeToAnsi(*cp) : std::nullopt;
    out.push_back(byte ? static_cast<char>(*byte) : kAnsiReplacement);
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (char c : ansi) out.push_back(AnsiToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (char16_t unit : utf16) {
    std::optional<std::uint8_t> byte = UnicodeToAnsi(unit);
    out.push_back(byte ? static_cast<char>(*byte) : kAnsiReplacement);
  }
  return out;
}

char32_t FoldCase(char32_t cp) {
  if (cp >= U'A' && cp <= U'Z') return cp + 0x20;
  // 0xD7 is the multiplication sign amid the capitals; adding 0x20 would make it equal to the
  // division sign, 0xF7.
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  switch (cp) {
    case 0x0152: return 0x0153;  // OE
    case 0x0160: return 0x0161;  // S with caron
    case 0x017D: return 0x017E;  // Z with caron
    case 0x0178: return 0x00FF;  // Y with diaeresis
    default: return cp;
  }
}

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const std::size_t start_a = i;
    const std::size_t start_b = j;
    std::optional<char32_t> ca = DecodeUtf8(a, i);
    std::optional<char32_t> cb = DecodeUtf8(b, j);
    if (ca && cb) {
      if (FoldCase(*ca) != FoldCase(*cb)) return false;
    } else if (a.substr(start_a, i - start_a) != b.substr(start_b, j - start_b)) {
      return false;
    }
  }
  // Fails when one name is only the beginning of the other.
  return i == a.size() && j == b.size();
}

bool NamesEqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

}  // namespace arrevance
