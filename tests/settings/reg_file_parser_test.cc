// The registry file reader: what each format stores, and damaged files.
#include "settings/reg_file_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "settings_test_support.h"

namespace arrevance {
namespace {

using test_support::RegFormat;

const RegistryRoot kMachine = RegistryRoot::kLocalMachine;
// The key under which SettingsFile puts its value lines. Wine files in this document spell it
// "Software", so finding it by this constant also relies on lookups that ignore case.
constexpr std::u16string_view kKey = u"SOFTWARE\\Ostrelle\\Settings";

// For files that must be sound. On an error the test is marked failed but goes on with the hive it
// got, so callers still check the pointer before using a value.
RegistryHive Parse(const std::string& bytes) {
  RegFileContents contents = ParseRegFile(bytes);
  // The message is built just when the check fails, so the error is not touched while it is
  // absent.
  EXPECT_FALSE(contents.error) << contents.error->line << ": " << contents.error->message;
  return std::move(contents.hive);
}

// Shortens the tables below. The data are the raw stored bytes, low byte first for numbers and
// UTF-16 text.
RegistryValue Value(std::uint32_t type, std::vector<std::uint8_t> data) { return RegistryValue{type, std::move(data)}; }

// What a value line stores, in every format.
struct StoredCase {
  const char* name;
  // Must define a value called A, the name the test looks up.
  const char* line;
  RegistryValue expected;
};

void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }

// The ten rows are combined with three formats, giving thirty tests: the same line must store the
// same bytes whichever kind of file holds it.
class StoredValueTest : public ::testing::TestWithParam<std::tuple<RegFormat, StoredCase>> {};

TEST_P(StoredValueTest, StoresTheRegistrysData) {
  const auto& [format, c] = GetParam();
  // Kept in a variable because FindValue returns a pointer into the hive.
  RegistryHive hive = Parse(test_support::SettingsFile(format, c.line));
  const RegistryValue* value = hive.FindValue(kMachine, kKey, u"A");
  // Stops here on a missing value, before the pointer is followed.
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, c.expected);
}

// Digits after dword: are hexadecimal, so 12345678 is stored as 78 56 34 12. The type in
// hex(100020) is hexadecimal too. A single digit makes a whole byte, as the last one in de,AD,0. A
// backslash at the end of a line joins the next, whose leading blanks are dropped, so the
// continued row yields five bytes in a row.
INSTANTIATE_TEST_SUITE_P(
    AllFormats, StoredValueTest,
    ::testing::Combine(
        ::testing::Values(RegFormat::kRegedit4, RegFormat::kRegedit5, RegFormat::kWine),
        ::testing::Values(
            // A quoted string is UTF-16 with its terminator.
            StoredCase{"String", R"("A"="C:\\x")", Value(kRegSz, {'C', 0, ':', 0, '\\', 0, 'x', 0, 0, 0})},
            StoredCase{"Dword", R"("A"=dword:12345678)", Value(kRegDword, {0x78, 0x56, 0x34, 0x12})},
            StoredCase{"Binary", R"("A"=hex:de,AD,0)", Value(kRegBinary, {0xDE, 0xAD, 0x00})},
            StoredCase{"TypedHex", R"("A"=hex(100020):01)", Value(0x100020, {0x01})},
            StoredCase{"Continued", "\"A\"=hex:01,02,\\\r\n  03,04,\\\r\n\t05", Value(kRegBinary, {1, 2, 3, 4, 5})},
            StoredCase{"TrailingComma", R"("A"=hex:01,02,)", Value(kRegBinary, {1, 2})},
            StoredCase{"BlanksAroundEquals", "\"A\" \t= \"\"", Value(kRegSz, {0, 0})},
            StoredCase{"TypeTagInCapitals", R"("A"=DWORD:1)", Value(kRegDword, {1, 0, 0, 0})},
            StoredCase{"TrailingComment", R"("A"=dword:2 ; two)", Value(kRegDword, {2, 0, 0, 0})},
            StoredCase{"ExpandString", R"("A"=str(2):"%x")", Value(kRegExpandSz, {'%', 0, 'x', 0, 0, 0})})),
    [](const auto& p) {
      // A row name occurs once for each format, so the format goes in front to keep the test names
      // unique.
      return std::string(test_support::FormatName(std::get<0>(p.param))) + "_" + std::get<1>(p.param).name;
    });

TEST(RegFileParserTest, EightBitExportWritesStringDataInTheAnsiCodePage) {
  RegistryHive hive =
      Parse(test_support::SettingsFile(RegFormat::kRegedit4, "\"A\"=hex(2):25,80,00\r\n\"B\"=\"\xE9\""));
  // In an 8-bit export the bytes of hex(2) are characters of the code page, not UTF-16. Byte 80 is
  // the euro sign, U+20AC, stored as AC 20, so the three bytes 25,80,00 become six.
  EXPECT_EQ(*hive.FindValue(kMachine, kKey, u"A"), Value(kRegExpandSz, {'%', 0, 0xAC, 0x20, 0, 0}));
  EXPECT_EQ(*hive.FindValue(kMachine, kKey, u"B"), Value(kRegSz, {0xE9, 0, 0, 0}));
}

// The counterpart of the test above: here the bytes are UTF-16 already, so the four given are
// stored as they are and no terminator is added.
TEST(RegFileParserTest, UnicodeExportKeepsStringDataAsGiven) {
  RegistryHive hive = Parse(test_support::SettingsFile(RegFormat::kRegedit5, "\"A\"=hex(2):25,00,ac,20"));
  EXPECT_EQ(*hive.FindValue(kMachine, kKey, u"A"), Value(kRegExpandSz, {'%', 0, 0xAC, 0x20}));
}

// In exports a backslash counts as an escape just before a quote or another backslash. In
// C:\Data\new the \n therefore stays two characters and does not become a line break. Value names
// follow the same rule, as C\"D shows.
TEST(RegFileParserTest, UnescapedBackslashesInExportStrings) {
  RegistryHive hive = Parse(test_support::SettingsFile(
      RegFormat::kRegedit4, "\"A\"=\"C:\\Data\\new\"\r\n\"B\"=\"q\\\"\\\\\"\r\n\"C\\\"D\"=\"x\""));
  // Takes the low byte of each UTF-16 unit, which is enough for the ASCII texts here. The
  // terminator is kept, so the expected strings count it.
  auto text = [&](std::u16string_view name) {
    const RegistryValue* value = hive.FindValue(kMachine, kKey, name);
    // An ASSERT would not compile in a lambda that returns a string, so the test goes on and the
    // loop guards against null itself.
    EXPECT_NE(value, nullptr);
    std::string ascii;
    for (std::size_t i = 0; value && i + 1 < value->data.size(); i += 2) {
      ascii.push_back(static_cast<char>(value->data[i]));
    }
    return ascii;
  };
  // Eleven characters and the terminator make twelve; the explicit length keeps the zero in the
  // string.
  EXPECT_EQ(text(u"A"), std::string("C:\\Data\\new\0", 12));
  EXPECT_EQ(text(u"B"), std::string("q\"\\\0", 4));
  EXPECT_EQ(text(u"C\"D"), std::string("x\0", 2));
}

// Wine files have richer escapes than exports: \t is a tab, \x41 and the octal \101 both give A,
// and a backslash before a letter without meaning, or \x without digits, leaves just the letter.
// The #time line and the number after the key are skipped.
TEST(RegFileParserTest, WineEscapesAndRoot) {
  RegistryHive hive = Parse(
      "WINE REGISTRY Version 2\n"
      ";; All keys relative to \\\\Machine\n"
      "\n"
      "[Software\\\\Ostrelle\\\\Settings] 1700000000\n"
      "#time=1d9f1e2c3b4a596\n"
      "\"A\"=\"tab\\there\\x41\\101\\x\\q\\\\\\\"\"\n"
      "@=\"default\"\n"
      "\n"
      "[Software\\\\Odd\\]Name] 1700000000\n"
      "\"B\"=dword:00000003\n");
  const RegistryValue* a = hive.FindValue(kMachine, kKey, u"A");
  ASSERT_NE(a, nullptr);
  std::u16string units;
  for (std::size_t i = 0; i + 1 < a->data.size(); i += 2) {
    // Puts the low byte first, as the data are stored.
    units.push_back(static_cast<char16_t>(a->data[i] | a->data[i + 1] << 8));
  }
  EXPECT_EQ(units, std::u16string(u"tab\there"
                                  u"AAxq\\\"\0",
                                  15));
  // The line starting with @ stores the default value, which is looked up by the empty name.
  EXPECT_NE(hive.FindValue(kMachine, kKey, u""), nullptr);
  // An escaped bracket belongs to the key name and does not end it.
  EXPECT_NE(hive.FindValue(kMachine, u"Software\\Odd]Name", u"B"), nullptr);
}

// The "relative to" line looks like a comment but decides the root of the keys below it. A user's
// file goes under HKEY_USERS with the user's identifier in front, so its Networkable can't pass
// for a machine-wide setting.
TEST(RegFileParserTest, WineUserFileIsNotMachineWide) {
  RegistryHive hive = Parse(
      "WINE REGISTRY Version 2\n"
      ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
      "[Software\\\\Ostrelle\\\\Settings] 1700000000\n"
      "\"Networkable\"=dword:00000001\n");
  EXPECT_EQ(hive.FindValue(kMachine, kKey, u"Networkable"), nullptr);
  EXPECT_NE(hive.FindValue(RegistryRoot::kUsers, u"S-1-5-21-0-0-0-1000\\Software\\Ostrelle\\Settings", u"Networkable"),
            nullptr);
}

// Roots may be abbreviated (HKLM) or written in lower case, and a backslash at the end of a path
// adds no level.
TEST(RegFileParserTest, KeysAndRoots) {
  RegistryHive hive = Parse(
      "REGEDIT4\n"
      "[HKLM\\SOFTWARE\\Ostrelle\\Settings]\n\"A\"=\"x\"\n"
      "[hkey_current_user\\Software\\Empty]\n"
      "[HKEY_USERS\\.DEFAULT\\Trailing\\]\n");
  EXPECT_NE(hive.FindValue(kMachine, kKey, u"A"), nullptr);
  EXPECT_TRUE(hive.HasKey(RegistryRoot::kCurrentUser, u"Software\\Empty"));
  // Naming Software\Empty creates its parent as well, even though no line of the file names
  // Software alone.
  EXPECT_TRUE(hive.HasKey(RegistryRoot::kCurrentUser, u"SOFTWARE"));
  EXPECT_TRUE(hive.HasKey(RegistryRoot::kUsers, u".default\\trailing"));
  // A lookup compares whole names; "Emp" is merely the start of one.
  EXPECT_FALSE(hive.HasKey(RegistryRoot::kCurrentUser, u"Software\\Emp"));
}

// Lines take effect in file order, so "B"=- removes the value set further up. A key line starting
// with a minus removes the key and what lies below it, again without regard to case.
TEST(RegFileParserTest, ExportsDeleteKeysAndValues) {
  RegistryHive hive = Parse(
      "REGEDIT4\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\r\n\"A\"=\"x\"\r\n\"B\"=\"y\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings\\Sub]\r\n\"C\"=\"z\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings\\Sub!]\r\n\"D\"=\"w\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\r\n\"B\"=-\r\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\settings\\SUB]\r\n\"E\"=\"ignored\"\r\n");
  EXPECT_NE(hive.FindValue(kMachine, kKey, u"A"), nullptr);
  EXPECT_EQ(hive.FindValue(kMachine, kKey, u"B"), nullptr);
  EXPECT_FALSE(hive.HasKey(kMachine, u"SOFTWARE\\Ostrelle\\Settings\\Sub"));
  // Value lines under a deleted key are ignored; storing E would bring the key back.
  EXPECT_EQ(hive.FindValue(kMachine, u"SOFTWARE\\Ostrelle\\Settings\\Sub", u"E"), nullptr);
  // A key whose name merely starts like the deleted one stays.
  EXPECT_NE(hive.FindValue(kMachine, u"SOFTWARE\\Ostrelle\\Settings\\Sub!", u"D"), nullptr);

  // Deletes a key that exists just as the parent of Sub. Its child goes with it, while SOFTWARE
  // above it stays.
  hive = Parse(
      "REGEDIT4\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings\\Sub]\r\n\"C\"=\"z\"\r\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle]\r\n");
  EXPECT_FALSE(hive.HasKey(kMachine, u"SOFTWARE\\Ostrelle\\Settings\\Sub"));
  EXPECT_FALSE(hive.HasKey(kMachine, u"SOFTWARE\\Ostrelle"));
  EXPECT_TRUE(hive.HasKey(kMachine, u"SOFTWARE"));
}

// A lone \r ends a line too. The continued value shows that a backslash before any of the three
// kinds joins the lines, and the comment lines that both ; and # are accepted.
TEST(RegFileParserTest, LineBreaksOfEveryKind) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    const std::string e = eol;
    RegistryHive hive = Parse("REGEDIT4" + e + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]" + e +
                              "\"A\"=hex:01,\\" + e + " 02" + e + "; comment" + e + "# too" + e + e);
    const RegistryValue* value = hive.FindValue(kMachine, kKey, u"A");
    // PrintToString escapes the line break, which would otherwise be invisible in the message.
    ASSERT_NE(value, nullptr) << "line break " << ::testing::PrintToString(e);
    EXPECT_EQ(*value, Value(kRegBinary, {1, 2}));
  }
}

// Up to Windows' own limits a key path is read: names of 255 characters,
// 512 levels; doubled backslashes make no level.
TEST(RegFileParserTest, KeyPathsUpToTheLimitsAreRead) {
  const std::string name(255, 'n');
  std::string deep;
  std::u16string deep_path;
  for (int i = 0; i < 512; ++i) {
    deep += "\\" + name;
    deep_path += u"\\" + std::u16string(name.begin(), name.end());
  }
  RegistryHive hive = Parse("REGEDIT4\r\n[HKEY_LOCAL_MACHINE" + deep + "\\\\]\r\n\"A\"=\"x\"\r\n");
  // The path looked up begins with a backslash and still matches, so empty levels are ignored here
  // as well.
  EXPECT_NE(hive.FindValue(kMachine, deep_path, u"A"), nullptr);
  // A level takes 256 units, the backslash and 255 characters, so the cut after 300 levels falls
  // exactly between two names.
  EXPECT_TRUE(hive.HasKey(kMachine, deep_path.substr(0, 256 * 300)));
  EXPECT_FALSE(hive.HasKey(kMachine, deep_path + u"\\n"));
}

// Having no keys is not damage. The header may lack a line break or have a blank after it, and the
// two-byte form needs its byte order mark.
TEST(RegFileParserTest, HeaderOnlyIsSoundAndEmpty) {
  for (const std::string& file :
       {std::string("REGEDIT4"), std::string("REGEDIT4 \r\n"), std::string("WINE REGISTRY Version 2\n"),
        "\xFF\xFE" + test_support::AsciiToUtf16Le("Windows Registry Editor Version 5.00")}) {
    RegFileContents contents = ParseRegFile(file);
    EXPECT_FALSE(contents.error) << file;
    EXPECT_TRUE(contents.hive.empty());
  }
}

struct DamagedCase {
  const char* name;
  std::string file;
  // Counted from 1, the line where the reader must report the damage.
  std::size_t line;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

// "\\k" levels times (a Wine file doubles each backslash).
std::string Levels(int levels) {
  std::string path;
  for (int i = 0; i < levels; ++i) path += "\\k";
  return path;
}
// The limit rows for Wine start with a name of their own, so "k" followed by 512 of these levels
// makes 513.
std::string WineLevels(int levels) {
  std::string path;
  for (int i = 0; i < levels; ++i) path += "\\\\k";
  return path;
}

std::vector<DamagedCase> DamagedCases() {
  // Holds a good value before the damage, so that an empty hive afterwards proves the value was
  // thrown away.
  const std::string head =
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\r\n"
      "\"Networkable\"=dword:00000001\r\n";
  const std::string wine =
      "WINE REGISTRY Version 2\n[Software\\\\Ostrelle\\\\Settings] 1\n"
      "\"Networkable\"=dword:00000001\n";
  return {
      {"EmptyFile", "", 1},
      {"NoHeader", "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n", 1},
      {"WrongHeader", "REGEDIT5\r\n", 1},
      {"HeaderInWrongCase", "regedit4\r\n", 1},
      {"UnicodeHeaderInEightBits", "Windows Registry Editor Version 5.00\r\n", 1},
      {"EightBitHeaderInUnicode", "\xFF\xFE" + test_support::AsciiToUtf16Le("REGEDIT4\r\n"), 1},
      {"UnicodeWithoutByteOrderMark", test_support::AsciiToUtf16Le("Windows Registry Editor Version 5.00\r\n"), 1},
      {"OddUnicodeLength", "\xFF\xFE" + test_support::AsciiToUtf16Le("Windows Registry Editor Version 5.00\r\n") + "x",
       1},
      {"ValueOutsideKey", "REGEDIT4\r\n\"A\"=\"x\"\r\n", 2},
      {"UnterminatedString", head + "\"A\"=\"x\r\n", 4},
      {"StringEndingInEscapedQuote", head + "\"A\"=\"C:\\Data\\\"\r\n", 4},
      {"UnterminatedName", head + "\"A=\"x\"\r\n", 4},
      {"NameWithoutEquals", head + "\"A\" \"x\"\r\n", 4},
      {"DefaultWithoutEquals", head + "@\"x\"\r\n", 4},
      {"TextAfterString", head + "\"A\"=\"x\" y\r\n", 4},
      {"UnknownType", head + "\"A\"=word:1\r\n", 4},
      {"BadDword", head + "\"A\"=dword:xyz\r\n", 4},
      {"DwordTooLong", head + "\"A\"=dword:123456789\r\n", 4},
      {"DwordWithText", head + "\"A\"=dword:12 34\r\n", 4},
      {"BadHexByte", head + "\"A\"=hex:0g\r\n", 4},
      {"HexByteTooLong", head + "\"A\"=hex:123\r\n", 4},
      {"DoubleComma", head + "\"A\"=hex:01,,02\r\n", 4},
      {"BadHexType", head + "\"A\"=hex(zz):01\r\n", 4},
      {"HexTypeWithoutColon", head + "\"A\"=hex(2)01\r\n", 4},
      {"TextAfterContinuation", head + "\"A\"=hex:01,\\ 02\r\n", 4},
      {"ContinuationPastEnd", head + "\"A\"=hex:01,\\", 4},
      {"BadByteOnContinuationLine", head + "\"A\"=hex:01,\\\r\n  zz\r\n", 5},
      {"KeyWithoutBracket", head + "[HKEY_LOCAL_MACHINE\\SOFTWARE\r\n", 4},
      {"TextAfterKey", head + "[HKEY_LOCAL_MACHINE\\SOFTWARE] x\r\n", 4},
      {"UnknownRoot", head + "[HKEY_NOWHERE\\SOFTWARE]\r\n", 4},
      {"RootWithoutName", head + "[\\SOFTWARE]\r\n", 4},
      {"UnrecognisedLine", head + "Networkable=1\r\n", 4},
      {"NulInText", head + std::string("\"A\"=\"x\0\"\r\n", 9), 4},
      {"WineNotUtf8", wine + "\"A\"=\"\xE9\"\n", 4},
      {"WineDeletion", wine + "\"A\"=-\n", 4},
      {"WineUnterminatedKey", wine + "[Software\\\\X\n", 4},
      {"WineUnknownRoot", "WINE REGISTRY Version 2\n;; All keys relative to \\\\Elsewhere\n[A] 1\n", 2},
      {"BinaryNoise", std::string("\x00\x01\x02\xFF\xFE\x80\n\n\x7F", 9), 1},
      // Beyond Windows' own limits: a name of 256 characters, 513 levels
      // (and the 30,000 of a hostile file); a deletion counts alike.
      {"KeyNameTooLong", head + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\" + std::string(256, 'k') + "]\r\n", 4},
      {"KeyPathTooDeep", head + "[HKEY_LOCAL_MACHINE" + Levels(513) + "]\r\n", 4},
      {"KeyPathFarTooDeep", head + "[HKEY_LOCAL_MACHINE" + Levels(30000) + "]\r\n", 4},
      {"DeletedKeyTooDeep", head + "[-HKEY_LOCAL_MACHINE" + Levels(513) + "]\r\n", 4},
      {"WineKeyNameTooLong", wine + "[Software\\\\" + std::string(256, 'k') + "] 1\n", 4},
      {"WineKeyPathTooDeep", wine + "[k" + WineLevels(512) + "] 1\n", 4},
  };
}

class DamagedFileTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFileTest, GivesNoSettingsAndSaysWhere) {
  const DamagedCase& c = GetParam();
  RegFileContents contents = ParseRegFile(c.file);
  // Stops a row that was wrongly accepted before its missing error is read.
  ASSERT_TRUE(contents.error);
  EXPECT_EQ(contents.error->line, c.line) << contents.error->message;
  EXPECT_FALSE(contents.error->message.empty());
  // Not even the values before the damage are kept.
  EXPECT_TRUE(contents.hive.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFileTest, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace arrevance
