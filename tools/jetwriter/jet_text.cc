/*
 * Checks UTF-8 and turns it into UTF-16, and turns UTF-16 into the bytes Jet stores. Utf8ToUtf16
 * comes first for both names and values; names then go through Ucs2Bytes, values through
 * EncodeJetText, which picks compressed or plain form by size.
 */
#include "tools/jetwriter/jet_text.h"

#include <cstdint>

namespace arrevance::jetwriter {
namespace {

void Fail(std::string* why, const char* text) {
  if (why != nullptr) *why = text;
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, std::string* why) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = 0;
    std::size_t extra = 0;
    std::uint32_t min = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      cp = b0 & 0x1Fu;
      extra = 1;
      min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      cp = b0 & 0x0Fu;
      extra = 2;
      min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      cp = b0 & 0x07u;
      extra = 3;
      min = 0x10000;
    } else {
      Fail(why, "the text is not valid UTF-8");
      return std::nullopt;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
        Fail(why, "the text is not valid UTF-8");
        return std::nullopt;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    // min refuses overlong forms: C0 AF decodes to 0x2F, below the 0x80 a two-byte sequence must
    // reach. Lone surrogates and values above U+10FFFF are refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      Fail(why, "the text is not valid UTF-8");
      return std::nullopt;
    }
    if (cp == 0) {
      Fail(why, "the text holds the character U+0000, which Jet text cannot store");
      return std::nullopt;
    }
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return out;
}

std::string Ucs2Bytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

std::string EncodeJetText(std::u16string_view text) {
  const std::size_t plain_size = text.size() * 2;
  std::string packed;
  packed.reserve(text.size() + 2);
  packed.push_back('\xFF');
  packed.push_back('\xFE');
  bool one_byte = true;
  for (char16_t c : text) {
    const auto low = static_cast<char>(c & 0xFF);
    const auto high = static_cast<char>(c >> 8);
    // A zero byte switches between one-byte and two-byte mode, so a character with a zero low
    // byte, such as U+0100, forces the plain form.
    if (c == 0 || (high != 0 && low == 0)) return Ucs2Bytes(text);
    const bool wants_one_byte = high == 0;
    if (wants_one_byte != one_byte) {
      packed.push_back('\0');
      one_byte = wants_one_byte;
    }
    packed.push_back(low);
    if (!one_byte) packed.push_back(high);
    if (packed.size() >= plain_size) return Ucs2Bytes(text);
  }
  // Compression must save space: "abc" packs into 5 bytes against 6, while "T1" stays plain at 4,
  // and an empty text yields no bytes.
  return packed.size() < plain_size ? packed : Ucs2Bytes(text);
}

}  // namespace arrevance::jetwriter
