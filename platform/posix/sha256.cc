#include "platform/sha256.h"

#include <nettle/sha2.h>

namespace arrevance::platform {

struct Sha256::State {
  sha256_ctx context;
};

Sha256::Sha256() : state_(std::make_unique<State>()) { sha256_init(&state_->context); }

Sha256::~Sha256() = default;

void Sha256::Update(const unsigned char* data, std::size_t size) { sha256_update(&state_->context, size, data); }

Sha256::Digest Sha256::Finish() {
  Digest digest{};
  // Nettle's digest call also starts the context afresh.
  sha256_digest(&state_->context, digest.size(), digest.data());
  return digest;
}

}  // namespace arrevance::platform
