// ICU's U8_NEXT where ICU is not at hand (the Windows build): the next code
// point of UTF-8 text, or a negative value for an ill-formed sequence, of
// which the maximal subpart is passed over (as ICU does: the lead byte and
// the trail bytes that could still have begun a well-formed sequence).
#ifndef ARREVANCE_PLATFORM_WIN32_ICU_UTF8_H_
#define ARREVANCE_PLATFORM_WIN32_ICU_UTF8_H_

#include <cstdint>

#include "unicode/uchar.h"

namespace arrevance::platform::icu {

inline UChar32 NextUtf8(const std::uint8_t* s, std::int32_t& i, std::int32_t length) {
  const std::uint8_t lead = s[i++];
  if (lead < 0x80) return lead;
  int trails = 0;
  UChar32 c = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trails = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trails = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trails = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int k = 0; k < trails; ++k) {
    if (i >= length || s[i] < low || s[i] > high) return -1;
    c = (c << 6) | (s[i] & 0x3F);
    ++i;
    low = 0x80;
    high = 0xBF;
  }
  return c;
}

}  // namespace arrevance::platform::icu

#define U8_NEXT(s, i, length, c) ((c) = arrevance::platform::icu::NextUtf8((s), (i), (length)))

#endif  // ARREVANCE_PLATFORM_WIN32_ICU_UTF8_H_
