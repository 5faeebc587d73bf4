#include "platform/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace arrevance::platform {

// OpenSSL's digest uses the processor's SHA instructions where there are
// some; on the large files this is digested beside a whole check, and it is
// the faster of the kept implementations Debian has (Nettle's takes about an
// eighth longer).
struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

namespace {

void Start(EVP_MD_CTX* context) {
  // Fails only when the library has no SHA-256 at all (a broken install or a
  // configuration that forbids it); a fingerprint cannot be taken then.
  if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr) throw std::bad_alloc();
  Start(state_->context);
}

Sha256::~Sha256() = default;

void Sha256::Update(const unsigned char* data, std::size_t size) {
  if (size > 0) EVP_DigestUpdate(state_->context, data, size);
}

Sha256::Digest Sha256::Finish() {
  Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest.data(), &length);
  Start(state_->context);
  return digest;
}

}  // namespace arrevance::platform
