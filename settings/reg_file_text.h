// The text level of a registry file (see reg_file_parser.h): which of the
// three formats its first bytes announce, its bytes decoded to UTF-16 and cut
// into lines, and the small pieces of syntax lines are made of: blanks,
// hexadecimal digits and the two ways of writing a quoted string. Internal to
// the parser.
#ifndef ARREVANCE_SETTINGS_REG_FILE_TEXT_H_
#define ARREVANCE_SETTINGS_REG_FILE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/reg_file_parser.h"

namespace arrevance::reg_file {

enum class Format { kRegedit4, kRegedit5, kWine };

using Units = std::u16string_view;

// The header line the format requires.
std::string_view HeaderOf(Format format);

struct DecodedFile {
  Format format = Format::kRegedit4;
  std::u16string text;
};

// The format is the 5.00 export's for bytes starting with the UTF-16LE
// byte-order mark, Wine's for bytes starting with its header, otherwise the
// 8-bit export's; the header itself is not yet checked. The 8-bit export is
// read as UTF-8 when it is valid UTF-8 throughout (after a UTF-8 byte-order
// mark, which is dropped), otherwise as Windows-1252. Fails (filling error)
// on UTF-16 of an odd length and on Wine text that is not UTF-8.
std::optional<DecodedFile> Decode(std::string_view bytes, RegFileError& error);

// The lines of text, broken at CR LF, LF or CR.
std::vector<Units> SplitLines(Units text);

bool IsBlank(char16_t c);
Units TrimLeft(Units s);
Units TrimRight(Units s);

// s is exactly the ASCII text ascii.
bool EqualsAscii(Units s, std::string_view ascii);

// Consumes the ASCII text ascii from the front of s, letters in either case.
bool ConsumeIgnoringCase(Units& s, std::string_view ascii);

// The value of a hexadecimal digit, -1 for another character.
int HexDigit(char16_t c);

// Consumes 1 to max_digits hexadecimal digits; nullopt when there are none or
// more follow.
std::optional<std::uint32_t> ConsumeHex(Units& s, std::size_t max_digits);

// The strings of the exports, after their opening quote: up to the closing
// quote, which is consumed. Only \\ and \" are escapes; any other backslash
// stands for itself, as in a path typed by hand. False when the line ends
// first.
bool ParseExportString(Units& rest, std::u16string& out);

// Wine's strings and key names: up to the character end (consumed), or to
// the end of the line when end is 0. Escapes are \a \b \e \f \n \r \t \v, \x
// and up to four hexadecimal digits, a backslash and up to three octal
// digits; a backslash before any other character stands for that character.
// False when end is not 0 and the line ends first.
bool ParseWineString(Units& rest, char16_t end, std::u16string& out);

}  // namespace arrevance::reg_file

#endif  // ARREVANCE_SETTINGS_REG_FILE_TEXT_H_
