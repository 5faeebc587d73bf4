// The text encodings that settings pass through. The registry keeps strings as
// UTF-16; the ANSI registry interface hands them over in the system's ANSI code
// page, which here is always Windows-1252; the rest of the program speaks
// UTF-8. Names of keys, values and (under Wine) files compare without regard
// to letter case, folded the same way in every place.
#ifndef ARREVANCE_SETTINGS_TEXT_ENCODING_H_
#define ARREVANCE_SETTINGS_TEXT_ENCODING_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text_encoding.h"

namespace arrevance {

// The character that the ANSI conversions put in place of one they cannot
// represent.
inline constexpr char kAnsiReplacement = '?';

// Windows-1252 bytes -> UTF-8.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 -> Windows-1252 bytes; characters the code page lacks, and bytes that
// are not UTF-8, become kAnsiReplacement.
std::string Utf8ToAnsi(std::string_view utf8);

// Windows-1252 bytes -> UTF-16.
std::u16string AnsiToUtf16(std::string_view ansi);

// UTF-16 code units -> Windows-1252 bytes, one byte per unit, as the ANSI
// registry interface converts; a unit the code page lacks (each half of a
// surrogate pair included) becomes kAnsiReplacement.
std::string Utf16ToAnsi(std::u16string_view utf16);

// The case folding used to compare names: upper-case letters of ASCII and of
// Windows-1252 (Latin-1, and the pairs S/s, Z/z, OE/oe and Y with diaeresis
// that the code page adds) become lower case; everything else is unchanged.
char32_t FoldCase(char32_t code_point);

// a and b are the same name without regard to letter case. Both are UTF-8;
// bytes that are not UTF-8 compare exactly.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);
bool NamesEqualIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_TEXT_ENCODING_H_
