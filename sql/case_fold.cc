#include "sql/case_fold.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/text_encoding.h"
#include "sql/case_fold_table.h"

namespace arrevance::sql {
namespace {

namespace table = case_fold_table;

static_assert(sizeof table::kBlock == (table::kLastFolded >> table::kBlockBits) + 1,
              "case_fold_table.h: kBlock must cover U+0000..kLastFolded");
static_assert(sizeof table::kDeltaIndex[0] == table::kBlockMask + 1,
              "case_fold_table.h: a block must hold kBlockMask + 1 code points");

// The code point that starts at s[i], i advanced past it. An ill-formed
// sequence is U+FFFD, and i is advanced past its maximal subpart: the lead
// byte and those trail bytes that could still have led to a well-formed
// sequence (a lead byte that can start none is passed over alone).
char32_t NextCodePoint(const std::uint8_t* s, std::size_t size, std::size_t& i) {
  const std::uint8_t lead = s[i++];
  if (lead < 0x80) return lead;
  std::size_t trails = 0;
  char32_t c = 0;
  // The second byte's range: E0 and F0 would otherwise allow overlong forms,
  // ED surrogates and F4 code points beyond U+10FFFF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trails = 1;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trails = 2;
    c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trails = 3;
    c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementCharacter;  // a trail byte, C0, C1 or F5..FF
  }
  for (std::size_t k = 0; k < trails; ++k) {
    if (i == size) return kReplacementCharacter;
    const std::uint8_t byte = s[i];
    if (byte < low || byte > high) return kReplacementCharacter;
    c = (c << 6) | (byte & 0x3Fu);
    ++i;
    low = 0x80;
    high = 0xBF;
  }
  return c;
}

}  // namespace

char32_t FoldCodePoint(char32_t code_point) {
  if (code_point > table::kLastFolded) return code_point;
  const std::uint8_t index =
      table::kDeltaIndex[table::kBlock[code_point >> table::kBlockBits]][code_point & table::kBlockMask];
  return static_cast<char32_t>(static_cast<std::int32_t>(code_point) + table::kDelta[index]);
}

std::string FoldCase(std::string_view utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t byte = s[i];
    if (byte < 0x80) {
      folded.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
      ++i;
      continue;
    }
    AppendUtf8(FoldCodePoint(NextCodePoint(s, size, i)), folded);
  }
  return folded;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // ASCII needs no allocation; anything else is folded in full.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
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
