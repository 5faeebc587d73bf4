// The one rule for text from outside the program: what would act instead of
// showing is escaped, everything else passes as it is.
#include "base/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace arrevance {
namespace {

TEST(VisibleTextTest, EscapesWhatWouldActAndKeepsTheRest) {
  const struct {
    std::string text;
    const char* shown;
  } cases[] = {
      {"T1", "T1"},
      {"C:\\Data\\property.mdb", "C:\\Data\\property.mdb"},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\xA0", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\xA0"},
      {"ZZ\nZZZZ99 will change", "ZZ\\nZZZZ99 will change"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0bel\a", 8), "nul\\x00bel\\x07"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"del\x7f", "del\\x7f"},
      {"nel\xC2\x85 csi\xC2\x9B", "nel\\u0085 csi\\u009b"},
      {"\xE2\x80\xAE"
       "KCAB",
       "\\u202eKCAB"},
      {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\xAA",
       "\\u200e\\u200f\\u061c\\u2066\\u2069\\u202a"},
      {"line\xE2\x80\xA8par\xE2\x80\xA9", "line\\u2028par\\u2029"},
      // Bytes that are no UTF-8: a lone C1 byte, a cut sequence, an
      // overlong form, a surrogate.
      {"\x9b"
       "31m",
       "\\x9b31m"},
      {"cut\xE2\x80", "cut\\xe2\\x80"},
      {"\xC0\xAF", "\\xc0\\xaf"},
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown;
}

TEST(VisibleTextTest, KeptLineBreaksAreOnlyWholeOnes) {
  EXPECT_EQ(VisibleText("General Errors...\r\n\r\n3024 - x\ny\r", LineBreaks::kKept),
            "General Errors...\r\n\r\n3024 - x\ny\\r");
  EXPECT_EQ(VisibleText("a\x1b[2Jb\tc", LineBreaks::kKept), "a\\x1b[2Jb\\tc");
}

}  // namespace
}  // namespace arrevance
