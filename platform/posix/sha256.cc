#include "platform/sha256.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace arrevance::platform {

// OpenSSL's digest uses the processor's SHA instructions where there are
// some; on the large files this is digested beside a whole check, and it is
// the faster of the kept implementations Debian has (Nettle's takes about an
// eighth longer). A context or digest the library cannot give is a failure
// of the installation itself, which nothing here can mend: the program ends
// rather than record a digest that is not the file's.
struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

void Start(EVP_MD_CTX* context) { Require(EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1); }

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  Require(state_->context != nullptr);
  Start(state_->context);
}

Sha256::~Sha256() = default;

void Sha256::Update(const unsigned char* data, std::size_t size) {
  if (size > 0) Require(EVP_DigestUpdate(state_->context, data, size) == 1);
}

Sha256::Digest Sha256::Finish() {
  Digest digest{};
  unsigned int length = 0;
  Require(EVP_DigestFinal_ex(state_->context, digest.data(), &length) == 1 && length == digest.size());
  Start(state_->context);
  return digest;
}

}  // namespace arrevance::platform
