/*
 * Converts a design length to whole pixels in 64-bit integer arithmetic.
 */
#include "app/window/twips.h"

#include <cassert>
#include <cstdint>

namespace arrevance {

int TwipsToPixels(int twips, int logical_dpi) {
  assert(twips >= 0);
  assert(logical_dpi > 0);
  const std::int64_t scaled = std::int64_t{twips} * logical_dpi;
  // Adding half the divisor rounds to nearest: 100 twips at 96 dpi are 6.67 pixels, giving 7.
  return static_cast<int>((scaled + kTwipsPerInch / 2) / kTwipsPerInch);
}

}  // namespace arrevance
