/*
 * Folds UTF-8 text to one letter case for comparison, byte by byte for ASCII and through ICU for
 * the rest. EqualIgnoringCase compares ASCII in place and turns to FoldCase at the first byte
 * outside it.
 */
#include "data/sql/case_fold.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "data/jet/text_decoding.h"

namespace arrevance::sql {

std::string FoldCase(std::string_view utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(utf8.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::uint8_t byte = s[i];
    if (byte < 0x80) {
      folded.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
      ++i;
      continue;
    }
    UChar32 c = 0;
    // U8_NEXT moves i past the sequence it read and gives a negative c for a malformed one, so the
    // loop moves on even over bad bytes.
    U8_NEXT(s, i, length, c);
    if (c < 0) c = 0xFFFD;
    jet::AppendCodePoint(static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)), folded);
  }
  return folded;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // ASCII needs no allocation; anything else is folded in full.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    // The bytes before i were ASCII and matched, so i starts a character in both texts and only
    // the rests need folding.
    if (x >= 0x80 || y >= 0x80) return FoldCase(a.substr(i)) == FoldCase(b.substr(i));
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + ('a' - 'A'));
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + ('a' - 'A'));
    if (x != y) return false;
  }
  if (a.size() == b.size()) return true;
  // The longer one's rest must fold to nothing, which no text does.
  return false;
}

}  // namespace arrevance::sql
