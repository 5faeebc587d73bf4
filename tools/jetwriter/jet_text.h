// Text as Jet 4 stores it: UTF-16 code units (non-BMP characters as
// surrogate pairs), written either as plain UCS-2LE or, when that is
// shorter, in Jet's compressed form: FF FE, then one byte for each character
// from U+0001 to U+00FF and two bytes for any other, a zero byte switching
// between the two modes. A character whose low byte is zero cannot be written
// in two-byte mode (the readers take that zero for a switch), so a text
// holding one is always stored plain.
#ifndef ARREVANCE_TOOLS_JETWRITER_JET_TEXT_H_
#define ARREVANCE_TOOLS_JETWRITER_JET_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace arrevance::jetwriter {

// The UTF-16 form of UTF-8 text; nothing (and *why says what) for text that
// is not well-formed UTF-8 or holds U+0000, which Jet text cannot carry.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, std::string* why);

// The stored bytes of a text: compressed where that is possible and
// shorter, else plain UCS-2LE. The empty text is no bytes at all.
std::string EncodeJetText(std::u16string_view text);

// Plain UCS-2LE bytes (column and table names are stored this way).
std::string Ucs2Bytes(std::u16string_view text);

}  // namespace arrevance::jetwriter

#endif  // ARREVANCE_TOOLS_JETWRITER_JET_TEXT_H_
