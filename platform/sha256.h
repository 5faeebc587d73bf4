// Sha256: the SHA-256 digest of a stream of bytes, by the system's kept
// implementation (OpenSSL's libcrypto on POSIX, Windows' own CNG BCryptHash on Windows),
// never a hand-written one. Feed it with Update, then take the digest once.
// A digest the system's library cannot make ends the program: no digest is
// ever given that is not the bytes'.
// Not thread-safe: one thread uses one Sha256.
#ifndef ARREVANCE_PLATFORM_SHA256_H_
#define ARREVANCE_PLATFORM_SHA256_H_

#include <array>
#include <cstddef>
#include <memory>

namespace arrevance::platform {

class Sha256 {
 public:
  static constexpr std::size_t kDigestSize = 32;
  using Digest = std::array<unsigned char, kDigestSize>;

  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const unsigned char* data, std::size_t size);
  // The digest of everything fed so far; the object then starts afresh.
  Digest Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_SHA256_H_
