/*
 * Builds a 256-entry permutation from the key, then draws one key-stream byte from it per data
 * byte; each call starts the stream afresh.
 */
#include "jet/rc4.h"

#include <cassert>
#include <utility>

namespace arrevance::jet {

void ApplyRc4(std::span<const std::uint8_t> key, std::span<unsigned char> data) {
  assert(!key.empty());
  std::uint8_t state[256];
  for (unsigned i = 0; i < 256; ++i) state[i] = static_cast<std::uint8_t>(i);
  unsigned j = 0;
  // A short key is repeated: with 4 bytes, step 5 uses key[1] again.
  for (unsigned i = 0; i < 256; ++i) {
    j = (j + state[i] + key[i % key.size()]) & 0xFF;
    std::swap(state[i], state[j]);
  }
  unsigned a = 0;
  unsigned b = 0;
  for (unsigned char& byte : data) {
    a = (a + 1) & 0xFF;
    b = (b + state[a]) & 0xFF;
    std::swap(state[a], state[b]);
    byte = static_cast<unsigned char>(byte ^ state[(state[a] + state[b]) & 0xFF]);
  }
}

}  // namespace arrevance::jet
