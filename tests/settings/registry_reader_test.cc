// Reading values as text through the ANSI rules, from settings files in each
// format.
#include "settings/registry_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "settings/reg_file_parser.h"
#include "settings/settings_file.h"
#include "settings_test_support.h"

namespace arrevance {
namespace {

using test_support::RegFormat;

constexpr const char* kSettingsKey = "SOFTWARE\\Ostrelle\\Settings";

// Takes the whole text of a settings file through the parser, so these tests cover parsing and
// reading together. A file with an error fails the test here and not later as a value that seems
// to be missing.
FileSettingsStore StoreOf(const std::string& bytes) {
  RegFileContents contents = ParseRegFile(bytes);
  EXPECT_FALSE(contents.error) << contents.error->line << ": " << contents.error->message;
  return FileSettingsStore(std::move(contents.hive), std::nullopt);
}

// Cases written the same way in every format.
struct CommonCase {
  std::string name;
  std::string body;        // value lines of the settings key
  std::string value_name;  // the value read
  // Whether the value was found, and its text. The two are separate because a value can be found
  // and still read as empty.
  RegistryRead expected;
};

void PrintTo(const CommonCase& c, std::ostream* out) { *out << c.name; }

// A DWORD reads as &h and two digits a byte, highest byte first: bytes 01,02 give "&h0201". Of
// four bytes a zero top byte is left out, so 0x100 gives "&h000100" but 0x01000000 keeps all eight
// digits. Binary, 64-bit, unknown and expandable values are found but empty. The buffer holds 1024
// bytes with the terminator: 1023 characters fit, while 1024 and their zero make 1025 and read as
// not found.
std::vector<CommonCase> CommonCases() {
  return {
      {"StringWithTerminator",
       R"("DatabaseLocation"="C:\\Data\\property.mdb")",
       "DatabaseLocation",
       {true, "C:\\Data\\property.mdb"}},
      {"EmptyString", R"("A"="")", "A", {true, ""}},
      {"QuoteInString", R"("A"="say \"hi\"")", "A", {true, "say \"hi\""}},
      {"Dword1", R"("Networkable"=dword:00000001)", "Networkable", {true, "&h000001"}},
      {"Dword256", R"("Networkable"=dword:00000100)", "Networkable", {true, "&h000100"}},
      {"Dword305419896", R"("Networkable"=dword:12345678)", "Networkable", {true, "&h12345678"}},
      {"Dword0", R"("Networkable"=dword:00000000)", "Networkable", {true, "&h000000"}},
      {"DwordHighByteOnly", R"("Networkable"=dword:01000000)", "Networkable", {true, "&h01000000"}},
      {"DwordShortForm", R"("Networkable"=dword:1)", "Networkable", {true, "&h000001"}},
      {"DwordOfTwoBytes", R"("A"=hex(4):01,02)", "A", {true, "&h0201"}},
      {"DwordOfNoBytes", R"("A"=hex(4):)", "A", {true, "&h"}},
      {"BinaryFoundEmpty", R"("A"=hex:01,02,03)", "A", {true, ""}},
      {"BinaryOfNoBytes", R"("A"=hex:)", "A", {true, ""}},
      {"QwordFoundEmpty", R"("A"=hex(b):01,00,00,00,00,00,00,00)", "A", {true, ""}},
      {"UnknownTypeFoundEmpty", R"("A"=hex(100):41,42)", "A", {true, ""}},
      {"BinaryOf1024Bytes",
       "\"A\"=hex:" +
           [] {
             std::string list;
             // Builds "07,07,..." with no comma in front of the first byte. These 1024 bytes fill
             // the buffer exactly.
             for (int i = 0; i < 1024; ++i) list += i == 0 ? "07" : ",07";
             return list;
           }(),
       "A",
       {true, ""}},
      {"BinaryOf1025Bytes",
       "\"A\"=hex:" +
           [] {
             std::string list;
             // One byte more than the buffer holds. The value is then not found, although binary
             // data of a fitting size are found and empty: size matters even for types that give
             // no text.
             for (int i = 0; i < 1025; ++i) list += i == 0 ? "07" : ",07";
             return list;
           }(),
       "A",
       {false, ""}},
      {"MissingValue", R"("Other"="x")", "DatabaseLocation", {false, ""}},
      {"NameWithoutRegardToCase", R"("networkable"=dword:00000001)", "NETWORKABLE", {true, "&h000001"}},
      {"LaterLineWins", "\"APPPath\"=\"/first\"\r\n\"apppath\"=\"/second\"", "APPPath", {true, "/second"}},
      {"DefaultValue", R"(@="the default")", "", {true, "the default"}},
      {"NullStringMarkerReadsAsItself", R"("A"="vbNullString")", "A", {true, "vbNullString"}},
      {"StringFillingTheBuffer", "\"A\"=\"" + std::string(1023, 'x') + "\"", "A", {true, std::string(1023, 'x')}},
      {"StringTooLongForTheBuffer", "\"A\"=\"" + std::string(1024, 'x') + "\"", "A", {false, ""}},
      {"ExpandStringFoundEmpty", R"("A"=str(2):"%SystemRoot%\\x")", "A", {true, ""}},
  };
}

// Runs each common row once for each of the three formats, with the same expected result.
class CommonReadTest : public ::testing::TestWithParam<std::tuple<RegFormat, CommonCase>> {};

TEST_P(CommonReadTest, ReadsAsTheAnsiInterfaceWould) {
  const auto& [format, c] = GetParam();
  // SettingsFile adds the header and the settings key, and encodes the body as the format needs.
  FileSettingsStore store = StoreOf(test_support::SettingsFile(format, c.body));
  // Compares the found flag as well as the text, so "found but empty" and "not found" can't be
  // mixed up.
  EXPECT_EQ(ReadRegistryValue(store, RegistryRoot::kLocalMachine, kSettingsKey, c.value_name), c.expected);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, CommonReadTest,
                         ::testing::Combine(::testing::Values(RegFormat::kRegedit4, RegFormat::kRegedit5,
                                                              RegFormat::kWine),
                                            ::testing::ValuesIn(CommonCases())),
                         [](const auto& p) {
                           return std::string(test_support::FormatName(std::get<0>(p.param))) + "_" +
                                  std::get<1>(p.param).name;
                         });

// Cases whose file text differs by format: string data given as bytes, and
// characters beyond ASCII.
struct FormatCase {
  const char* name;
  // The complete file, header included, since the same text needs other bytes in each format.
  std::string file;
  std::string value_name;
  RegistryRead expected;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

// The limit of 1024 applies to the text in the ANSI code page, not to the stored bytes. Several
// literals are split after a hex escape because "\xE9es" would take the following e as a further
// hex digit.
std::vector<FormatCase> FormatCases() {
  using test_support::SettingsFile;
  // 1024 letters A, one byte each, as an 8-bit export writes them.
  const std::string kilo_a = [] {
    std::string list;
    for (int i = 0; i < 1024; ++i) list += i == 0 ? "41" : ",41";
    return list;
  }();
  // The same letters in UTF-16: 2048 bytes in the file, yet 1024 after conversion, so they still
  // fit. With a terminator added they make 1025 and the value is not found.
  const std::string kilo_a_utf16 = [] {
    std::string list;
    for (int i = 0; i < 1024; ++i) list += i == 0 ? "41,00" : ",41,00";
    return list;
  }();
  return {
      // A string whose data lack the terminating zero reads the same.
      {"Regedit4StringWithoutTerminator", SettingsFile(RegFormat::kRegedit4, "\"A\"=hex(1):41,42"), "A", {true, "AB"}},
      {"Regedit4StringWithTerminator", SettingsFile(RegFormat::kRegedit4, "\"A\"=hex(1):41,42,00"), "A", {true, "AB"}},
      {"Regedit5StringWithoutTerminator",
       SettingsFile(RegFormat::kRegedit5, "\"A\"=hex(1):41,00,42,00"),
       "A",
       {true, "AB"}},
      {"Regedit5StringWithTerminator",
       SettingsFile(RegFormat::kRegedit5, "\"A\"=hex(1):41,00,42,00,00,00"),
       "A",
       {true, "AB"}},
      {"WineStringWithoutTerminator", SettingsFile(RegFormat::kWine, "\"A\"=hex(1):41,00,42,00"), "A", {true, "AB"}},
      // Only one zero goes; one inside the text stays.
      {"StringWithTwoTerminators",
       SettingsFile(RegFormat::kRegedit5, "\"A\"=hex(1):41,00,00,00,00,00"),
       "A",
       {true, std::string("A\0", 2)}},
      {"StringWithZeroInside",
       SettingsFile(RegFormat::kRegedit5, "\"A\"=hex(1):41,00,00,00,42,00"),
       "A",
       {true, std::string("A\0B", 3)}},
      // An odd last byte is half a character: the ANSI interface drops it.
      {"StringOfOddLength", SettingsFile(RegFormat::kRegedit5, "\"A\"=hex(1):41,00,42"), "A", {true, "A"}},
      {"StringOfNoBytes", SettingsFile(RegFormat::kRegedit5, "\"A\"=hex(1):"), "A", {true, ""}},
      // 1024 characters without a terminator just fit.
      {"Regedit4StringFillingTheBufferWithoutTerminator",
       SettingsFile(RegFormat::kRegedit4, "\"A\"=hex(1):" + kilo_a),
       "A",
       {true, std::string(1024, 'A')}},
      {"Regedit5StringFillingTheBufferWithoutTerminator",
       SettingsFile(RegFormat::kRegedit5, "\"A\"=hex(1):" + kilo_a_utf16),
       "A",
       {true, std::string(1024, 'A')}},
      {"Regedit5StringTooLongWithTerminator",
       SettingsFile(RegFormat::kRegedit5, "\"A\"=hex(1):" + kilo_a_utf16 + ",00,00"),
       "A",
       {false, ""}},
      {"Regedit4DeletedValue", SettingsFile(RegFormat::kRegedit4, "\"A\"=\"x\"\r\n\"a\"=-"), "A", {false, ""}},
      {"Regedit5DeletedValue", SettingsFile(RegFormat::kRegedit5, "\"A\"=\"x\"\r\n\"a\"=-"), "A", {false, ""}},
      {"Regedit4ExpandString", SettingsFile(RegFormat::kRegedit4, "\"A\"=hex(2):25,50,25,00"), "A", {true, ""}},
      {"Regedit5ExpandString",
       SettingsFile(RegFormat::kRegedit5, "\"A\"=hex(2):25,00,50,00,25,00,00,00"),
       "A",
       {true, ""}},
      {"WineExpandString", SettingsFile(RegFormat::kWine, "\"A\"=str(2):\"%P%\""), "A", {true, ""}},
      {"MultiString", SettingsFile(RegFormat::kWine, "\"A\"=str(7):\"a\\0b\\0\""), "A", {true, ""}},
      // Text beyond ASCII goes through the ANSI code page to UTF-8.
      {"Regedit4AnsiText",
       SettingsFile(RegFormat::kRegedit4,
                    "\"A\"=\"Donn\xE9"
                    "es \x80 \x81\""),
       "A",
       {true,
        "Donn\xC3\xA9"
        "es \xE2\x82\xAC \xC2\x81"}},
      {"Regedit4AnsiHexText", SettingsFile(RegFormat::kRegedit4, "\"A\"=hex(1):E9,00"), "A", {true, "\xC3\xA9"}},
      {"Regedit5Text",
       "\xFF\xFE" + test_support::Utf16Le(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                          u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\r\n"
                                          u"\"A\"=\"Donn\u00E9es \u20AC \u0100 \U0001F600\"\r\n"),
       "A",
       {true,
        "Donn\xC3\xA9"
        "es \xE2\x82\xAC ? ??"}},
      {"WineEscapedText",
       SettingsFile(RegFormat::kWine, "\"A\"=\"Donn\\x00e9es \\x20ac\""),
       "A",
       {true,
        "Donn\xC3\xA9"
        "es \xE2\x82\xAC"}},
      {"WineUtf8Text",
       SettingsFile(RegFormat::kWine,
                    "\"A\"=\"Donn\xC3\xA9"
                    "es\""),
       "A",
       {true,
        "Donn\xC3\xA9"
        "es"}},
      {"Regedit5NonAsciiName",
       "\xFF\xFE" + test_support::Utf16Le(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                          u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\r\n"
                                          u"\"\u00C9t\u00E9\"=\"x\"\r\n"),
       "\xC3\xA9T\xC3\x89",
       {true, "x"}},
  };
}

class FormatReadTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatReadTest, ReadsAsTheAnsiInterfaceWould) {
  const FormatCase& c = GetParam();
  // Rows bring their whole file, so nothing is wrapped around it here.
  FileSettingsStore store = StoreOf(c.file);
  EXPECT_EQ(ReadRegistryValue(store, RegistryRoot::kLocalMachine, kSettingsKey, c.value_name), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ByFormat, FormatReadTest, ::testing::ValuesIn(FormatCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// A missing value, a missing key and another root all give the same answer, the default
// RegistryRead with nothing found.
TEST(ReadRegistryValueTest, MissingKeyIsNotFound) {
  FileSettingsStore store = StoreOf(test_support::SettingsFile(RegFormat::kRegedit4, R"("A"="x")"));
  EXPECT_EQ(ReadRegistryValue(store, RegistryRoot::kLocalMachine, "SOFTWARE\\Ostrelle\\Other", "A"), RegistryRead{});
  EXPECT_EQ(ReadRegistryValue(store, RegistryRoot::kCurrentUser, kSettingsKey, "A"), RegistryRead{});
  // Root, key and value name are right here apart from their case, which shows that the two
  // lookups above fail for the key and the root alone. The extra parentheses keep the comma in the
  // braces from splitting the macro's arguments.
  EXPECT_EQ(ReadRegistryValue(store, RegistryRoot::kLocalMachine, "software\\OSTRELLE\\settings", "a"),
            (RegistryRead{true, "x"}));
}

// This is the store a program without a settings file works with; reading from it must give a
// plain "not found", not an error.
TEST(ReadRegistryValueTest, EmptyStoreFindsNothing) {
  FileSettingsStore store;
  EXPECT_EQ(ReadRegistryValue(store, RegistryRoot::kLocalMachine, kSettingsKey, "Networkable"), RegistryRead{});
}

// The file holds the settings key twice, once plain and once below WOW6432Node. ReadSetting takes
// the section name alone and finds the right key itself, whereas ReadRegistryValue is given the
// full path.
TEST(ReadRegistryValueTest, ThirtyTwoBitViewOnSixtyFourBitSystems) {
  const std::string both =
      "REGEDIT4\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\r\n\"A\"=\"native\"\r\n\"B\"=\"b\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Ostrelle\\Settings]\r\n\"A\"=\"32-bit\"\r\n";
  FileSettingsStore store = StoreOf(both);
  // Both keys have A, and the one from the 32-bit view wins.
  EXPECT_EQ(ReadSetting(store, "Settings", "A", "default"), "32-bit");
  // The 32-bit view has its own key: what is only in the other view is not there.
  EXPECT_EQ(ReadSetting(store, "Settings", "B", "default"), "default");

  // Wine spells the node Wow6432Node, and this file has no plain key at all; the value must be
  // found all the same.
  FileSettingsStore wine = StoreOf(test_support::RegFile(RegFormat::kWine, "Software\\Wow6432Node\\Ostrelle\\Settings",
                                                         "\"Networkable\"=dword:00000001"));
  // The default "0" would show that the key was missed. The DWORD comes back as text in the &h
  // form.
  EXPECT_EQ(ReadSetting(wine, "Settings", "Networkable", "0"), "&h000001");
}

// The strings are plain literals, as no text here holds a zero. The body gives the value lines of
// an 8-bit export.
struct SettingCase {
  const char* name;
  const char* body;
  const char* value_name;
  // Returned when the value is not found. It goes through the same treatment of the null marker as
  // a stored text.
  const char* default_text;
  const char* expected;
};

void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.name; }

class ReadSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ReadSettingTest, GivesTextOrDefault) {
  const SettingCase& c = GetParam();
  // One format is enough, since the tests above already show that the formats read alike.
  FileSettingsStore store = StoreOf(test_support::SettingsFile(RegFormat::kRegedit4, c.body));
  EXPECT_EQ(ReadSetting(store, "Settings", c.value_name, c.default_text), c.expected);
}

// The default replaces a missing value but not an empty one, and binary data count as found, so
// they give an empty text instead of "/fallback". The marker vbNullString becomes empty here,
// spelled exactly so, whether it was stored or passed as the default. ReadRegistryValue returns
// the same marker unchanged, which places the translation in ReadSetting.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSettingTest,
    ::testing::Values(SettingCase{"Present", R"("APPPath"="/opt/ostrelle")", "APPPath", "", "/opt/ostrelle"},
                      SettingCase{"MissingGivesDefault", R"("Other"="x")", "APPPath", "/fallback", "/fallback"},
                      SettingCase{"EmptyIsNotMissing", R"("APPPath"="")", "APPPath", "/fallback", ""},
                      SettingCase{"StoredMarkerIsEmpty", R"("APPPath"="vbNullString")", "APPPath", "/x", ""},
                      SettingCase{"DefaultMarkerIsEmpty", R"("Other"="x")", "APPPath", "vbNullString", ""},
                      SettingCase{"MarkerIsCaseSensitive", R"("APPPath"="VBNULLSTRING")", "APPPath", "",
                                  "VBNULLSTRING"},
                      SettingCase{"BinaryIsFoundEmpty", R"("APPPath"=hex:2f,78)", "APPPath", "/fallback", ""},
                      SettingCase{"DwordAsText", R"("Networkable"=dword:00000001)", "Networkable", "0", "&h000001"}),
    [](const auto& p) { return std::string(p.param.name); });

// The file has the value in a sibling section and in the parent key but has no Settings key.
// Neither may stand in for it.
TEST(ReadSettingTest, ReadsOnlyItsSection) {
  const std::string file =
      "REGEDIT4\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Other]\r\n\"APPPath\"=\"/other\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle]\r\n\"APPPath\"=\"/parent\"\r\n";
  FileSettingsStore store = StoreOf(file);
  EXPECT_EQ(ReadSetting(store, "Settings", "APPPath", "none"), "none");
  // Shows that the value is readable under its own section, so the default above is not due to a
  // file that failed to load.
  EXPECT_EQ(ReadSetting(store, "Other", "APPPath", "none"), "/other");
}

}  // namespace
}  // namespace arrevance
