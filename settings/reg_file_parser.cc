/*
 * Turns the bytes of a registry file into a RegistryHive in one pass over its lines. ParseRegFile
 * decodes and splits the text, then Run picks a method for each line by its first character. A key
 * line sets root_, key_ and section_, and the value lines after it act on that key, so order
 * matters. The first failure ends the run with its line and message, and the half-filled hive is
 * then dropped with the parser.
 */
#include "settings/reg_file_parser.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "settings/reg_file_text.h"
#include "settings/text_encoding.h"

namespace arrevance {

namespace {

using reg_file::ConsumeHex;
using reg_file::ConsumeIgnoringCase;
using reg_file::Format;
using reg_file::ParseExportString;
using reg_file::ParseWineString;
using reg_file::TrimLeft;
using reg_file::TrimRight;
using reg_file::Units;

constexpr std::u16string_view kWineRootComment = u";; All keys relative to ";

// Low byte first, whatever the byte order of the machine: 0x20AC is stored as AC 20.
void AppendUtf16Le(Units units, std::vector<std::uint8_t>& out) {
  for (char16_t unit : units) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
}

std::optional<RegistryRoot> RootByName(Units name) {
  static constexpr std::pair<std::string_view, RegistryRoot> kRoots[] = {
      {"HKEY_LOCAL_MACHINE", RegistryRoot::kLocalMachine},
      {"HKLM", RegistryRoot::kLocalMachine},
      {"HKEY_CURRENT_USER", RegistryRoot::kCurrentUser},
      {"HKCU", RegistryRoot::kCurrentUser},
      {"HKEY_CLASSES_ROOT", RegistryRoot::kClassesRoot},
      {"HKCR", RegistryRoot::kClassesRoot},
      {"HKEY_USERS", RegistryRoot::kUsers},
      {"HKU", RegistryRoot::kUsers},
      {"HKEY_CURRENT_CONFIG", RegistryRoot::kCurrentConfig},
      {"HKCC", RegistryRoot::kCurrentConfig},
  };
  for (const auto& [root_name, root] : kRoots) {
    Units rest = name;
    // The rest must be empty, or "HKLMX" would pass for HKLM.
    if (ConsumeIgnoringCase(rest, root_name) && rest.empty()) return root;
  }
  return std::nullopt;
}

class Parser {
 public:
  // The lines are views, not copies: the decoded text they point into must outlive the parser.
  Parser(Format format, std::vector<Units> lines) : format_(format), lines_(std::move(lines)) {}

  // Fills hive_; on damage returns false with error_ set.
  bool Run();

  RegistryHive& hive() { return hive_; }
  const RegFileError& error() const { return error_; }

 private:
  // kNone lasts until the first key line. Under kDeleted, value lines are still checked for syntax
  // but change nothing in the hive.
  enum class Section { kNone, kKey, kDeleted };

  // Returns false so that callers can write return Fail(...). line_ counts from 0 and the reported
  // line from 1, hence the added one.
  bool Fail(std::string message) {
    error_ = {line_ + 1, std::move(message)};
    return false;
  }

  bool ParseRootComment(Units line);
  bool ParseKeyLine(Units rest);
  bool ParseValueLine(Units rest);
  bool ParseHexList(Units rest, std::vector<std::uint8_t>& bytes);
  bool ExpectEnd(Units rest, const char* what);

  // The text of a quoted name or string up to its closing quote, which is
  // consumed; false when the line ends first.
  bool ParseQuoted(Units& rest, std::u16string& out) const {
    return format_ == Format::kWine ? ParseWineString(rest, u'"', out) : ParseExportString(rest, out);
  }

  Format format_;
  std::vector<Units> lines_;
  std::size_t line_ = 0;  // index into lines_ of the line being read
  RegistryHive hive_;
  RegFileError error_;

  // Wine files: where their keys are rooted.
  RegistryRoot wine_root_ = RegistryRoot::kLocalMachine;
  std::u16string wine_base_;

  Section section_ = Section::kNone;
  RegistryRoot root_ = RegistryRoot::kLocalMachine;
  std::u16string key_;
};

bool Parser::Run() {
  if (lines_.empty() || !reg_file::EqualsAscii(TrimRight(lines_[0]), reg_file::HeaderOf(format_))) {
    return Fail("Not a registry file");
  }
  // line_ is a member because ParseHexList moves it over continuation lines; the loop then goes on
  // after the last line that was used.
  for (line_ = 1; line_ < lines_.size(); ++line_) {
    Units line = TrimLeft(lines_[line_]);
    // Tested before comments are skipped, so a NUL inside a comment is damage too.
    if (line.find(u'\0') != Units::npos) return Fail("NUL character in the text");
    if (line.empty() || line[0] == u'#') continue;
    bool ok = true;
    switch (line[0]) {
      case u';':
        if (format_ == Format::kWine && line.starts_with(kWineRootComment)) {
          ok = ParseRootComment(line.substr(kWineRootComment.size()));
        }
        break;
      case u'[': ok = ParseKeyLine(line.substr(1)); break;
      case u'@':
      case u'"': ok = ParseValueLine(line); break;
      default: return Fail("Unrecognised line");
    }
    if (!ok) return false;
  }
  return true;
}

// The path is written with escapes, so its backslashes are doubled in the file: \\User\\abc is
// read as \User\abc and gives the root kUsers with the base "abc". ParseWineString cannot fail
// here, since an end of 0 takes the whole line.
bool Parser::ParseRootComment(Units rest) {
  if (section_ != Section::kNone) return true;  // only the header's counts
  std::u16string base;
  ParseWineString(rest, 0, base);
  const Units path = TrimRight(base);
  Units tail = path;
  if (ConsumeIgnoringCase(tail, "\\Machine") && tail.empty()) {
    wine_root_ = RegistryRoot::kLocalMachine;
    wine_base_.clear();
    return true;
  }
  // Starts again from the full path, because the test above may have consumed "\Machine" from a
  // longer name.
  tail = path;
  if (ConsumeIgnoringCase(tail, "\\User\\") && !tail.empty()) {
    wine_root_ = RegistryRoot::kUsers;
    wine_base_ = std::u16string(tail);
    return true;
  }
  return Fail("Keys relative to an unknown root");
}

bool Parser::ParseKeyLine(Units rest) {
  if (format_ == Format::kWine) {
    std::u16string name;
    if (!ParseWineString(rest, u']', name)) return Fail("Key name without closing bracket");
    // What follows is the time stamp of the key's last change.
    root_ = wine_root_;
    // The base goes in front of each key name: base "abc" and name "Software" give "abc\Software".
    key_ = wine_base_.empty() ? name : wine_base_ + u'\\' + name;
    // Must come before CreateKey, which requires a path within the limits.
    if (std::optional<std::string> fault = RegistryHive::KeyPathFault(key_)) return Fail(std::move(*fault));
    hive_.CreateKey(root_, key_);
    section_ = Section::kKey;
    return true;
  }
  // The last bracket closes an export's key, as names there have no escapes: [HKLM\a]b] is the key
  // "a]b".
  const std::size_t close = rest.rfind(u']');
  if (close == Units::npos) return Fail("Key name without closing bracket");
  if (!ExpectEnd(rest.substr(close + 1), "key")) return false;
  Units name = rest.substr(0, close);
  const bool deleting = !name.empty() && name[0] == u'-';
  if (deleting) name.remove_prefix(1);
  // With no backslash, slash is npos: the whole name is then the root, and the empty key_ stands
  // for the root's own key. [HKCU\Software\X] gives kCurrentUser and "Software\X".
  const std::size_t slash = name.find(u'\\');
  std::optional<RegistryRoot> root = RootByName(name.substr(0, slash));
  if (!root) return Fail("Unknown root key");
  root_ = *root;
  key_ = slash == Units::npos ? std::u16string() : std::u16string(name.substr(slash + 1));
  if (std::optional<std::string> fault = RegistryHive::KeyPathFault(key_)) return Fail(std::move(*fault));
  if (deleting) {
    // Takes effect at once, in file order: a later line for the same key creates it anew, without
    // its former values.
    hive_.DeleteKey(root_, key_);
    section_ = Section::kDeleted;
  } else {
    hive_.CreateKey(root_, key_);
    section_ = Section::kKey;
  }
  return true;
}

bool Parser::ParseValueLine(Units rest) {
  if (section_ == Section::kNone) return Fail("Value outside a key");
  std::u16string name;
  // '@' leaves name empty, so @=data and ""=data set the same value.
  if (rest[0] == u'@') {
    rest.remove_prefix(1);
  } else {
    rest.remove_prefix(1);
    if (!ParseQuoted(rest, name)) return Fail("Value name without closing quote");
  }
  rest = TrimLeft(rest);
  if (rest.empty() || rest[0] != u'=') return Fail("Value name not followed by '='");
  rest = TrimLeft(rest.substr(1));

  // Only exports can delete. In a Wine file the '-' matches no data form below and ends as an
  // unknown value type.
  if (format_ != Format::kWine && !rest.empty() && rest[0] == u'-') {
    if (!ExpectEnd(rest.substr(1), "value")) return false;
    if (section_ == Section::kKey) hive_.DeleteValue(root_, key_, name);
    return true;
  }

  RegistryValue value;
  // Set when the data is quoted text. Each branch also consumes the opening quote, since
  // ParseQuoted starts after it.
  std::optional<std::uint32_t> string_type;
  if (!rest.empty() && rest[0] == u'"') {
    rest.remove_prefix(1);
    string_type = kRegSz;
  } else if (ConsumeIgnoringCase(rest, "str:\"")) {
    string_type = kRegSz;
  } else if (ConsumeIgnoringCase(rest, "str(2):\"")) {
    string_type = kRegExpandSz;
  } else if (ConsumeIgnoringCase(rest, "str(7):\"")) {
    string_type = kRegMultiSz;
  }

  if (string_type) {
    std::u16string text;
    if (!ParseQuoted(rest, text)) return Fail("String without closing quote");
    if (!ExpectEnd(rest, "value")) return false;
    value.type = *string_type;
    // "ab" becomes the bytes 61 00 62 00 00 00. For str(7) in a Wine file this comes after any
    // zero units the text holds through escapes.
    text.push_back(u'\0');  // a quoted string is stored with its terminator
    AppendUtf16Le(text, value.data);
  } else if (ConsumeIgnoringCase(rest, "dword:")) {
    // Fewer than eight digits will do. The bytes are stored lowest first: dword:12c gives 2C 01 00
    // 00.
    std::optional<std::uint32_t> number = ConsumeHex(rest, 8);
    if (!number) return Fail("Bad dword");
    if (!ExpectEnd(rest, "value")) return false;
    value.type = kRegDword;
    for (int shift = 0; shift < 32; shift += 8) {
      value.data.push_back(static_cast<std::uint8_t>(*number >> shift));
    }
  } else {
    if (ConsumeIgnoringCase(rest, "hex:")) {
      value.type = kRegBinary;
    } else if (ConsumeIgnoringCase(rest, "hex(")) {
      // The type is hexadecimal too: hex(10): is type 16.
      std::optional<std::uint32_t> type = ConsumeHex(rest, 8);
      if (!type || !ConsumeIgnoringCase(rest, "):")) return Fail("Bad value type");
      value.type = *type;
    } else {
      return Fail("Unknown value type");
    }
    if (!ParseHexList(rest, value.data)) return false;
    // Strings are UTF-16LE in the hive, so this format's one-byte characters are widened:
    // hex(2):61,00 is stored as 61 00 00 00. Other types keep their bytes as they are.
    if (format_ == Format::kRegedit4 && IsStringType(value.type)) {
      // The 8-bit export writes string data in the ANSI code page.
      std::string ansi(value.data.begin(), value.data.end());
      value.data.clear();
      AppendUtf16Le(AnsiToUtf16(ansi), value.data);
    }
  }
  // Reached only once the whole line has parsed, so a bad value never gets into the hive.
  if (section_ == Section::kKey) hive_.SetValue(root_, key_, name, std::move(value));
  return true;
}

// Reads bytes until the line ends or a comment starts. An empty list is valid and gives no bytes,
// and a comma after the last byte is accepted. Given "01,\" and then "  02", it reads 01, steps to
// the next line, skips the blanks and reads 02.
bool Parser::ParseHexList(Units rest, std::vector<std::uint8_t>& bytes) {
  for (;;) {
    rest = TrimLeft(rest);
    if (rest.empty() || rest[0] == u';') return true;
    if (rest[0] == u'\\') {
      if (!TrimLeft(rest.substr(1)).empty()) return Fail("Text after a line continuation");
      if (line_ + 1 >= lines_.size()) return Fail("Hex list continued past the end of the file");
      // Moving line_ itself makes later errors name the continuation line and keeps Run from
      // reading that line again.
      ++line_;
      rest = lines_[line_];
      // Run tested only the line the list began on.
      if (rest.find(u'\0') != Units::npos) return Fail("NUL character in the text");
      continue;
    }
    std::optional<std::uint32_t> byte = ConsumeHex(rest, 2);
    if (!byte) return Fail("Bad hex byte");
    bytes.push_back(static_cast<std::uint8_t>(*byte));
    rest = TrimLeft(rest);
    if (!rest.empty() && rest[0] == u',') {
      // The comma may be missing before a continuation or a comment, but not between two bytes of
      // one line: "01 02" fails.
      rest.remove_prefix(1);
    } else if (!rest.empty() && rest[0] != u'\\' && rest[0] != u';') {
      return Fail("Bad hex byte");
    }
  }
}

// Blanks and a ';' comment may follow a finished item, nothing else.
bool Parser::ExpectEnd(Units rest, const char* what) {
  rest = TrimLeft(rest);
  if (rest.empty() || rest[0] == u';') return true;
  return Fail(std::string("Unexpected text after the ") + what);
}

}  // namespace

RegFileContents ParseRegFile(std::string_view bytes) {
  RegFileContents contents;
  RegFileError error;
  // file owns the text that the parser's lines point into, so it has to stay alive until Run is
  // done.
  std::optional<reg_file::DecodedFile> file = reg_file::Decode(bytes, error);
  if (!file) {
    contents.error = std::move(error);
    return contents;
  }
  Parser parser(file->format, reg_file::SplitLines(file->text));
  if (!parser.Run()) {
    contents.error = parser.error();
    return contents;
  }
  // Reached only after a full run, so a caller sees either the whole hive or an empty one with an
  // error.
  contents.hive = std::move(parser.hive());
  return contents;
}

}  // namespace arrevance
