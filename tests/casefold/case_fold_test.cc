// Our case folding (sql/case_fold_table.h) against ICU's, the oracle:
// every code point, all of Unicode's text in one go, and malformed UTF-8.
#include "sql/case_fold.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sql/case_fold_table.h"

namespace arrevance {
namespace {

constexpr UChar32 kLastCodePoint = 0x10FFFF;

std::string Hex(UChar32 c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

void AppendUtf8(UChar32 c, std::string* out) {
  std::uint8_t bytes[U8_MAX_LENGTH];
  std::int32_t length = 0;
  const auto code_point = static_cast<std::uint32_t>(c);
  U8_APPEND_UNSAFE(bytes, length, code_point);
  out->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// ICU's folding of UTF-8 text, each ill-formed sequence as U+FFFD, as
// sql/case_fold.cc folded it when it read through ICU.
std::string IcuFoldCase(const std::string& text) {
  std::string folded;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) c = 0xFFFD;
    AppendUtf8(u_foldCase(c, U_FOLD_CASE_DEFAULT), &folded);
  }
  return folded;
}

// The code points both our table and ICU know: all of them when both come
// from the same version of Unicode, else those assigned in both versions.
class CodePoints {
 public:
  CodePoints() {
    u_versionFromString(table_version_, sql::case_fold_table::kUnicodeVersion);
    u_getUnicodeVersion(icu_version_);
    same_version_ = std::memcmp(table_version_, icu_version_, sizeof table_version_) == 0;
  }

  bool same_version() const { return same_version_; }

  std::string Versions() const {
    char table[U_MAX_VERSION_STRING_LENGTH];
    char icu[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(table_version_, table);
    u_versionToString(icu_version_, icu);
    return std::string{"table Unicode "} + table + ", ICU " + U_ICU_VERSION + " Unicode " + icu;
  }

  bool Compared(UChar32 c) const {
    if (same_version_) return true;
    if (u_charType(c) == U_UNASSIGNED) return false;
    UVersionInfo age;
    u_charAge(c, age);
    return std::memcmp(age, table_version_, sizeof age) <= 0;
  }

 private:
  UVersionInfo table_version_{};
  UVersionInfo icu_version_{};
  bool same_version_ = false;
};

TEST(CaseFoldTableTest, EveryCodePointFoldsAsIcuFoldsIt) {
  const CodePoints code_points;
  RecordProperty("versions", code_points.Versions());
  if (!code_points.same_version()) {
    std::printf("%s: comparing only the code points assigned in both\n", code_points.Versions().c_str());
  }
  int compared = 0;
  int folding = 0;
  std::vector<std::string> differences;
  for (UChar32 c = 0; c <= kLastCodePoint; ++c) {
    if (!code_points.Compared(c)) continue;
    ++compared;
    const auto ours = static_cast<UChar32>(sql::FoldCodePoint(static_cast<char32_t>(c)));
    const UChar32 icu = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (icu != c) ++folding;
    if (ours != icu) differences.push_back(Hex(c) + " folds to " + Hex(ours) + ", ICU " + Hex(icu));
  }
  EXPECT_GT(compared, 250000) << code_points.Versions();
  EXPECT_GT(folding, 1400) << "ICU folds too few code points to be a witness";
  EXPECT_TRUE(differences.empty()) << differences.size() << " code points differ (" << code_points.Versions()
                                   << "), first " << (differences.empty() ? "" : differences.front());
  // Past the last code point the table folds none.
  EXPECT_EQ(sql::FoldCodePoint(0x110000), char32_t{0x110000});
  EXPECT_EQ(sql::FoldCodePoint(0xFFFFFFFF), char32_t{0xFFFFFFFF});
}

TEST(CaseFoldTableTest, AllOfUnicodeInOneTextFoldsAsIcuFoldsIt) {
  // Every scalar value, one after another, so that each lead and trail byte
  // meets every neighbour the decoder can leave it beside.
  const CodePoints code_points;
  std::string text;
  for (UChar32 c = 0; c <= kLastCodePoint; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || !code_points.Compared(c)) continue;
    AppendUtf8(c, &text);
  }
  const std::string ours = sql::FoldCase(text);
  const std::string icu = IcuFoldCase(text);
  ASSERT_GT(icu.size(), 4000000u);
  if (ours != icu) {
    const auto at = std::mismatch(ours.begin(), ours.end(), icu.begin(), icu.end());
    FAIL() << "the folded texts (" << ours.size() << " and " << icu.size() << " bytes) first differ at byte "
           << (at.first - ours.begin());
  }
  EXPECT_TRUE(sql::EqualIgnoringCase(text, icu));
}

TEST(CaseFoldTableTest, MalformedUtf8BecomesReplacementsAsIcuReadsIt) {
  // Each byte class at its edges: ASCII, trail bytes at the limits of the
  // second-byte ranges of E0, ED, F0 and F4, the leads that can start no
  // sequence (C0, C1, F5..FF), and the leads of each length.
  const std::uint8_t bytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3,
                                0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  constexpr std::size_t n = sizeof bytes;
  int replaced = 0;
  int checked = 0;
  for (std::size_t length = 1; length <= 4; ++length) {
    std::vector<std::size_t> digits(length, 0);
    for (;;) {
      std::string sequence = "x";
      for (std::size_t d : digits) sequence.push_back(static_cast<char>(bytes[d]));
      // At the end of the text, and followed by more.
      ASSERT_EQ(sql::FoldCase(sequence), IcuFoldCase(sequence)) << "bytes " << ::testing::PrintToString(sequence);
      sequence += "Q";
      const std::string expected = IcuFoldCase(sequence);
      ASSERT_EQ(sql::FoldCase(sequence), expected) << "bytes " << ::testing::PrintToString(sequence);
      if (expected.find("\xEF\xBF\xBD") != std::string::npos) ++replaced;
      ++checked;
      std::size_t k = 0;
      while (k < length && ++digits[k] == n) digits[k++] = 0;
      if (k == length) break;
    }
  }
  EXPECT_GT(checked, 450000);
  EXPECT_GT(replaced, checked / 2);
  EXPECT_EQ(sql::FoldCase("\xE2\x82"), "\xEF\xBF\xBD");                              // a cut-off sequence: one
  EXPECT_EQ(sql::FoldCase("\xC0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // an overlong NUL: two
  EXPECT_EQ(sql::FoldCase("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate: three
}

}  // namespace
}  // namespace arrevance
