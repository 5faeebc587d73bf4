#include "platform/sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>

namespace arrevance::platform {

// One reusable hash object of CNG's SHA-256 provider. A provider or hash
// that cannot be had is a failure of the system itself, which nothing here
// can mend: the program ends.
struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {

void Require(NTSTATUS status) {
  if (!BCRYPT_SUCCESS(status)) std::abort();
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  Require(::BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
  Require(::BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG));
}

Sha256::~Sha256() {
  if (state_->hash != nullptr) ::BCryptDestroyHash(state_->hash);
  if (state_->algorithm != nullptr) ::BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::Update(const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    // BCryptHashData takes a non-const pointer but only reads.
    Require(::BCryptHashData(state_->hash, const_cast<unsigned char*>(data), chunk, 0));
    data += chunk;
    size -= chunk;
  }
}

Sha256::Digest Sha256::Finish() {
  Digest digest{};
  // A reusable hash starts afresh once finished.
  Require(::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  return digest;
}

}  // namespace arrevance::platform
