/*
 * Brings the encodings of registry files to one UTF-16 text and reads the small parts its lines
 * are made of. Decode picks the format from the first bytes and SplitLines cuts the text into
 * views of it, without copying. The parsing functions then take what they read off the front of
 * the caller's view, so calls follow one another along a line. Those that build a string append to
 * out and do not clear it.
 */
#include "settings/reg_file_text.h"

#include "settings/text_encoding.h"

namespace arrevance::reg_file {

namespace {

constexpr std::string_view kRegedit4Header = "REGEDIT4";
constexpr std::string_view kRegedit5Header = "Windows Registry Editor Version 5.00";
// Decode looks for this only as a prefix, so a first line that goes on after it still selects
// kWine; the parser's exact comparison then refuses it.
constexpr std::string_view kWineHeader = "WINE REGISTRY Version 2";

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// bytes as UTF-16 when they are UTF-8 throughout; nullopt, with the line of
// the first byte that is not, otherwise.
std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes, std::size_t& bad_line) {
  std::u16string text;
  // Enough for any input: no UTF-8 sequence gives more UTF-16 units than it has bytes.
  text.reserve(bytes.size());
  std::size_t line = 1;
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (bytes[pos] == '\n') ++line;
    const std::optional<char32_t> cp = DecodeUtf8(bytes, pos);
    if (!cp) {
      bad_line = line;
      return std::nullopt;
    }
    if (*cp < 0x10000) {
      text.push_back(static_cast<char16_t>(*cp));
    } else {
      // A code point above 0xFFFF needs two units, ten bits in each: 0x1F600 less 0x10000 is
      // 0xF600, which gives 0xD83D and 0xDE00.
      text.push_back(static_cast<char16_t>(0xD800 + ((*cp - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((*cp - 0x10000) & 0x3FF)));
    }
  }
  return text;
}

}  // namespace

std::string_view HeaderOf(Format format) {
  switch (format) {
    case Format::kRegedit4: return kRegedit4Header;
    case Format::kRegedit5: return kRegedit5Header;
    case Format::kWine: return kWineHeader;
  }
  // Reached only by a value outside the enumeration.
  return kRegedit4Header;
}

std::optional<DecodedFile> Decode(std::string_view bytes, RegFileError& error) {
  DecodedFile file;
  // The mark alone decides: the text after it is held to the 5.00 header, whichever header it has.
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    file.format = Format::kRegedit5;
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) {
      error = {1, "UTF-16 text with an odd number of bytes"};
      return std::nullopt;
    }
    file.text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      // The casts come first because char may be signed, and a byte such as 0xE9 would then fill
      // the upper bits with ones. The bytes AC 20 give 0x20AC.
      file.text.push_back(
          static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
  } else if (bytes.starts_with(kWineHeader)) {
    // Wine writes plain ASCII with escapes; a file edited by hand is UTF-8.
    file.format = Format::kWine;
    std::size_t bad_line = 0;
    std::optional<std::u16string> text = Utf8ToUtf16(bytes, bad_line);
    if (!text) {
      error = {bad_line, "Text that is not UTF-8"};
      return std::nullopt;
    }
    file.text = std::move(*text);
  } else {
    // The 8-bit export: Windows-1252 as regedit writes it, unless it is
    // UTF-8 throughout, as editors on Linux write it (a text in ASCII reads
    // the same either way; Windows-1252 that also reads as UTF-8 takes
    // sequences of accented capitals and symbols that names do not hold).
    file.format = Format::kRegedit4;
    const bool marked = bytes.starts_with(kUtf8ByteOrderMark);
    const std::string_view body = marked ? bytes.substr(kUtf8ByteOrderMark.size()) : bytes;
    std::size_t bad_line = 0;
    std::optional<std::u16string> text = Utf8ToUtf16(body, bad_line);
    // The fallback decodes bytes, not body: a mark before text that is not UTF-8 stays in as
    // ordinary characters, and the header comparison then fails.
    file.text = text ? std::move(*text) : AnsiToUtf16(bytes);
  }
  return file;
}

// The views point into text, which must outlive them. Empty lines are kept so that an index plus
// one is the line number: "a\r\n\r\nb" gives "a", "" and "b". A line break at the very end adds no
// empty line.
std::vector<Units> SplitLines(Units text) {
  std::vector<Units> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Skips the LF of a CR LF pair, which would otherwise count as a second line.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

Units TrimLeft(Units s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

Units TrimRight(Units s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsAscii(Units s, std::string_view ascii) {
  if (s.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != static_cast<char16_t>(ascii[i])) return false;
  }
  return true;
}

// Consumes ascii from the front of s, letters in either case.
bool ConsumeIgnoringCase(Units& s, std::string_view ascii) {
  if (s.size() < ascii.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    if (FoldCase(s[i]) != FoldCase(static_cast<unsigned char>(ascii[i]))) return false;
  }
  // Nothing is removed until all of ascii has matched, so after a mismatch a caller can try the
  // next keyword on the same view.
  s.remove_prefix(ascii.size());
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Consumes 1 to max_digits hexadecimal digits (no more may follow).
std::optional<std::uint32_t> ConsumeHex(Units& s, std::size_t max_digits) {
  // Leading zeros count as digits: with max_digits 2, "0a" is 10 but "00a" fails. A max_digits of
  // at most 8 keeps the value within 32 bits. On failure the digits read so far are already gone
  // from s.
  std::uint32_t value = 0;
  std::size_t digits = 0;
  while (!s.empty() && HexDigit(s.front()) >= 0) {
    if (++digits > max_digits) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(HexDigit(s.front()));
    s.remove_prefix(1);
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// For C:\\a\b" the result is C:\a\b: the pair becomes one backslash and the single one is kept. A
// backslash right before a quote always escapes it, so the string does not end there.
bool ParseExportString(Units& rest, std::u16string& out) {
  while (!rest.empty()) {
    const char16_t c = rest.front();
    rest.remove_prefix(1);
    if (c == u'"') return true;
    if (c == u'\\' && !rest.empty() && (rest.front() == u'\\' || rest.front() == u'"')) {
      out.push_back(rest.front());
      rest.remove_prefix(1);
    } else {
      out.push_back(c);
    }
  }
  return false;
}

bool ParseWineString(Units& rest, char16_t end, std::u16string& out) {
  while (!rest.empty()) {
    char16_t c = rest.front();
    rest.remove_prefix(1);
    // Tested before escapes, so a bare end character closes the string while one after a backslash
    // is consumed below as text.
    if (end != 0 && c == end) return true;
    // A backslash that is last on the line has nothing to escape and is kept.
    if (c != u'\\' || rest.empty()) {
      out.push_back(c);
      continue;
    }
    c = rest.front();
    rest.remove_prefix(1);
    switch (c) {
      case u'a': out.push_back(u'\a'); break;
      case u'b': out.push_back(u'\b'); break;
      case u'e': out.push_back(u'\x1B'); break;
      case u'f': out.push_back(u'\f'); break;
      case u'n': out.push_back(u'\n'); break;
      case u'r': out.push_back(u'\r'); break;
      case u't': out.push_back(u'\t'); break;
      case u'v': out.push_back(u'\v'); break;
      case u'x': {
        // Up to four hex digits; none leaves a plain 'x'.
        std::uint32_t unit = 0;
        int digits = 0;
        // Takes as many digits as it can: \x41g is 'A' and 'g', but \x41b is the single unit
        // 0x41B. Four digits just fill a char16_t.
        while (digits < 4 && !rest.empty() && HexDigit(rest.front()) >= 0) {
          unit = unit * 16 + static_cast<std::uint32_t>(HexDigit(rest.front()));
          rest.remove_prefix(1);
          ++digits;
        }
        out.push_back(digits == 0 ? u'x' : static_cast<char16_t>(unit));
        break;
      }
      default:
        if (c >= u'0' && c <= u'7') {
          // Up to three octal digits.
          std::uint32_t unit = static_cast<std::uint32_t>(c - u'0');
          // The first digit is already in unit, so two more are read at most: \101 is 65, 'A'. The
          // largest, \777, is 511 and fits. \0 puts a zero unit into the string, which the raw
          // text of a line may not hold.
          for (int i = 0; i < 2 && !rest.empty() && rest.front() >= u'0' && rest.front() <= u'7'; ++i) {
            unit = unit * 8 + static_cast<std::uint32_t>(rest.front() - u'0');
            rest.remove_prefix(1);
          }
          out.push_back(static_cast<char16_t>(unit));
        } else {
          out.push_back(c);  // \\, \", \] and any other character stand for themselves
        }
        break;
    }
  }
  // The line has run out: that is the normal end when end is 0, and a missing closing character
  // otherwise.
  return end == 0;
}

}  // namespace arrevance::reg_file
