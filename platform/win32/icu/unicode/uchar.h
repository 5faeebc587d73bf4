// The one ICU character property the engine's case folding asks for,
// u_foldCase with the default options: Unicode's simple case folding
// (CaseFolding.txt, statuses C and S), from a table made at build time from
// the same Unicode data ICU is built from. Used where ICU is not at hand
// (the Windows build); the folding is the same.
#ifndef ARREVANCE_PLATFORM_WIN32_ICU_UCHAR_H_
#define ARREVANCE_PLATFORM_WIN32_ICU_UCHAR_H_

#include <algorithm>
#include <cstdint>
#include <iterator>

using UChar32 = std::int32_t;

inline constexpr std::uint32_t U_FOLD_CASE_DEFAULT = 0;

namespace arrevance::platform::icu {

struct Folding {
  std::int32_t from;
  std::int32_t to;
};

// Sorted by from.
inline constexpr Folding kSimpleFoldings[] = {
#include "case_folding_table.inc"
};

}  // namespace arrevance::platform::icu

inline UChar32 u_foldCase(UChar32 c, std::uint32_t /*options*/) {
  using arrevance::platform::icu::Folding;
  using arrevance::platform::icu::kSimpleFoldings;
  const Folding* end = std::end(kSimpleFoldings);
  const Folding* found = std::lower_bound(std::begin(kSimpleFoldings), end, c,
                                          [](const Folding& f, UChar32 x) { return f.from < x; });
  return found != end && found->from == c ? found->to : c;
}

#endif  // ARREVANCE_PLATFORM_WIN32_ICU_UCHAR_H_
