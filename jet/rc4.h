// RC4, the stream cipher Jet uses to mask part of a database's first page
// (under a fixed key) and, in a Jet 3 or Jet 4 database that was "encoded",
// every other page (under a key made from the database key and the page's
// number). It hides nothing today; it is only how those bytes are stored.
#ifndef ARREVANCE_JET_RC4_H_
#define ARREVANCE_JET_RC4_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace arrevance::jet {

// XORs data with the RC4 key stream of key, in place (applying it twice
// gives the data back).
// REQUIRES: !key.empty()
void ApplyRc4(std::span<const std::uint8_t> key, std::span<unsigned char> data);

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_RC4_H_
