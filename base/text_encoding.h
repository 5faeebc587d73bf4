// The two encodings below every other: UTF-8, which the program speaks
// throughout, and Windows-1252, the ANSI code page of the systems the
// property-management application runs on (the registry's ANSI interface
// hands strings over in it; a Jet file of that code page stores text in it).
#ifndef ARREVANCE_BASE_TEXT_ENCODING_H_
#define ARREVANCE_BASE_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace arrevance {

// What stands for a character that cannot be represented.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Windows-1252 byte -> Unicode. Every byte maps; the five bytes the code page
// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control
// characters of the same number, as Windows maps them.
char16_t AnsiToUnicode(std::uint8_t byte);

// Unicode -> Windows-1252 byte, or nullopt when the code page lacks it.
std::optional<std::uint8_t> UnicodeToAnsi(char32_t code_point);

// Decodes one UTF-8 sequence at text[pos] and advances pos past it. Returns
// nullopt (and advances by one byte) for a byte that starts no well-formed
// sequence: overlong forms, surrogates and values past U+10FFFF included.
// REQUIRES: pos < text.size().
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);

// Appends code_point as UTF-8; a surrogate or a value beyond U+10FFFF, which
// are no characters, as kReplacementCharacter.
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace arrevance

#endif  // ARREVANCE_BASE_TEXT_ENCODING_H_
