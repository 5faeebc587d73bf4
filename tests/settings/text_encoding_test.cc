// The ANSI code page, UTF-8 and the folding of names.
#include "settings/text_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace arrevance {
namespace {

// Checks conversion between the ANSI code page, UTF-8 and UTF-16, strict UTF-8 decoding, and
// case-blind name comparison. The tests share no state. Non-ASCII text is spelled as byte escapes,
// so results do not depend on how the source file is encoded. Encoders and decoders are run back
// to back, then pinned to fixed bytes, since a round trip alone would miss two errors that cancel
// out.
TEST(TextEncodingTest, EveryAnsiByteSurvivesTheRoundTrip) {
  std::string all;
  // Includes the bytes Windows-1252 leaves unassigned, such as 0x81, so these too need a distinct
  // Unicode counterpart. The counter is an int because an unsigned char could never reach 256.
  for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(all)), all);
}

TEST(TextEncodingTest, CodePageCharacters) {
  EXPECT_EQ(AnsiToUtf8("\x80\x8A\x9F\xA0\xFF"),
            "\xE2\x82\xAC\xC5\xA0\xC5\xB8\xC2\xA0\xC3\xBF");  // euro, S caron, Y diaeresis
  EXPECT_EQ(UnicodeToAnsi(0x20AC), std::optional<std::uint8_t>(0x80));
  EXPECT_EQ(UnicodeToAnsi(0x0100), std::nullopt);
  EXPECT_EQ(UnicodeToAnsi(0x0080), std::nullopt);   // a control the code page puts elsewhere
  EXPECT_EQ(Utf8ToAnsi("a\xC4\x80z\xFF"), "a?z?");  // U+0100, then a byte that is no UTF-8
}

TEST(TextEncodingTest, DecodesOnlyWellFormedUtf8) {
  struct Case {
    std::string text;
    std::optional<char32_t> code_point;
    // How far pos moves: the whole sequence on success, one byte on failure, so a caller's loop
    // still moves forward and retries at the next byte.
    std::size_t advance;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC0\x80", std::nullopt, 1},          // overlong
      {"\xE0\x80\x80", std::nullopt, 1},      // overlong
      {"\xED\xA0\x80", std::nullopt, 1},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt, 1},  // past U+10FFFF
      {"\xE2\x82", std::nullopt, 1},          // cut short
      {"\xE2\x41\x41", std::nullopt, 1},      // no continuation
      {"\x80", std::nullopt, 1},
      {"\xFF", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(c.text, pos), c.code_point) << testing::PrintToString(c.text);
    EXPECT_EQ(pos, c.advance) << testing::PrintToString(c.text);
  }
  // Both sides of each change in encoded length: 0x7F takes one byte and 0x80 two, 0x7FF two and
  // 0x800 three, 0xFFFF three and 0x10000 four.
  for (char32_t cp : {U'\0', U'\x7F', char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xFFFF},
                      char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string text;
    AppendUtf8(cp, text);
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(text, pos), cp);
    EXPECT_EQ(pos, text.size());
  }
}

TEST(TextEncodingTest, NamesCompareWithoutRegardToCase) {
  EXPECT_TRUE(NamesEqualIgnoringCase("Networkable", "NETWORKABLE"));
  EXPECT_TRUE(NamesEqualIgnoringCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));  // Ete
  EXPECT_TRUE(NamesEqualIgnoringCase("\xC5\xA0\xC5\x92\xC5\xB8", "\xC5\xA1\xC5\x93\xC3\xBF"));
  // U+00D7 and U+00F7 lie 0x20 apart, just like the accented letter pairs around them, so folding
  // by offset alone would wrongly join them.
  EXPECT_FALSE(NamesEqualIgnoringCase("\xC3\x97", "\xC3\xB7"));  // times and divide differ
  EXPECT_FALSE(NamesEqualIgnoringCase("abc", "abcd"));
  EXPECT_FALSE(NamesEqualIgnoringCase("a\xFF", "A\xFE"));
  EXPECT_TRUE(NamesEqualIgnoringCase("a\xFF", "A\xFF"));
  EXPECT_TRUE(NamesEqualIgnoringCase(u"SOFTWARE", u"software"));
  EXPECT_FALSE(NamesEqualIgnoringCase(u"SOFTWARE", u"softwar"));
}

}  // namespace
}  // namespace arrevance
