// Text as each system's build turns it into UTF-8 and folds its case: the
// Jet 3 code pages go through the system's converter (iconv, or
// MultiByteToWideChar on Windows) and the engine's case folding through
// ICU (or, in the Windows build, the table made from CaseFolding.txt).
// Both builds must give the same text for every byte a code page defines
// and fold every code point as Unicode's CaseFolding.txt says.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/text_encoding.h"
#include "jet/text_decoding.h"
#include "sql/case_fold.h"

namespace arrevance {
namespace {

std::string Decode(int code_page, const std::string& bytes) {
  jet::CodePageDecoder decoder(code_page);
  std::string out;
  decoder.Append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
  return out;
}

std::string Utf8(char32_t c) {
  std::string out;
  AppendUtf8(c, out);
  return out;
}

TEST(CodePageTest, DefinedBytesReadAlikeEverywhere) {
  // Windows-1251: А..я at 0xC0..0xFF, Ё and ё, the euro sign at 0x88.
  for (unsigned b = 0xC0; b <= 0xFF; ++b) {
    EXPECT_EQ(Decode(1251, std::string(1, static_cast<char>(b))), Utf8(0x0410 + (b - 0xC0))) << b;
  }
  EXPECT_EQ(Decode(1251, "\xA8\xB8\x88"), Utf8(0x0401) + Utf8(0x0451) + Utf8(0x20AC));
  // Windows-1253 (Greek) and 1250 (Central European).
  EXPECT_EQ(Decode(1253, "\xC1\xE1\xD3\xF3\xF2"),
            Utf8(0x0391) + Utf8(0x03B1) + Utf8(0x03A3) + Utf8(0x03C3) + Utf8(0x03C2));
  EXPECT_EQ(Decode(1250, "\x8A\x9A\xC8\xE8\xA3\xB3"),
            Utf8(0x0160) + Utf8(0x0161) + Utf8(0x010C) + Utf8(0x010D) + Utf8(0x0141) + Utf8(0x0142));
  // Shift-JIS (932), double-byte: あ, 日本, and ASCII between them.
  EXPECT_EQ(Decode(932,
                   "a\x82\xA0"
                   "b\x93\xFA\x96\x7B"),
            "a" + Utf8(0x3042) + "b" + Utf8(0x65E5) + Utf8(0x672C));
  // ASCII is ASCII in every code page.
  EXPECT_EQ(Decode(1251, "tenant_code T1"), "tenant_code T1");
  EXPECT_EQ(Decode(932, "tenant_code T1"), "tenant_code T1");
}

// Unicode's simple case folding (statuses C and S).
std::map<char32_t, char32_t> SimpleFoldings() {
  std::map<char32_t, char32_t> foldings;
  std::ifstream in(ARREVANCE_CASE_FOLDING_TXT);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string code, status, mapping;
    std::getline(fields, code, ';');
    std::getline(fields, status, ';');
    std::getline(fields, mapping, ';');
    if (status != " C" && status != " S") continue;
    foldings[static_cast<char32_t>(std::stoul(code, nullptr, 16))] =
        static_cast<char32_t>(std::stoul(mapping, nullptr, 16));
  }
  return foldings;
}

TEST(CaseFoldingTest, EveryCodePointFoldsAsCaseFoldingTxtSays) {
  const std::map<char32_t, char32_t> foldings = SimpleFoldings();
  ASSERT_GT(foldings.size(), 1400u) << ARREVANCE_CASE_FOLDING_TXT;
  int wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates are no text
    const auto found = foldings.find(c);
    const char32_t expected = found != foldings.end() ? found->second : c;
    if (sql::FoldCase(Utf8(c)) != Utf8(expected) && ++wrong <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(CaseFoldingTest, MalformedBytesBecomeOneReplacementPerMaximalSubpart) {
  const std::string r = Utf8(0xFFFD);
  EXPECT_EQ(sql::FoldCase("A\x80"
                          "B"),
            "a" + r + "b");
  EXPECT_EQ(sql::FoldCase("\xC3"), r);                          // cut short
  EXPECT_EQ(sql::FoldCase("\xF0\x9F\x98"), r);                  // cut short, three bytes of four
  EXPECT_EQ(sql::FoldCase("\xE0\x80\x80"), r + r + r);          // overlong
  EXPECT_EQ(sql::FoldCase("\xED\xA0\x80"), r + r + r);          // a surrogate
  EXPECT_EQ(sql::FoldCase("\xF4\x90\x80\x80"), r + r + r + r);  // beyond U+10FFFF
  EXPECT_EQ(sql::FoldCase("\xC0\xAF"), r + r);
  EXPECT_EQ(sql::FoldCase("\xE2\x82"
                          "A"),
            r + "a");                                        // a trail byte missing
  EXPECT_EQ(sql::FoldCase("\xFF\xC3\x84"), r + Utf8(0xE4));  // Ä after a stray byte
}

}  // namespace
}  // namespace arrevance
