#include "history/fingerprint.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "platform/sha256.h"

namespace arrevance::history {

namespace {

// Large enough that a read costs little beside the digest; small enough to
// stay in the cache.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

std::string Hex(const platform::Sha256::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const unsigned char byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace

FingerprintResult FingerprintFile(const platform::ReadOnlyFile& file, int attempts) {
  assert(file.valid());
  assert(attempts >= 1);
  std::vector<unsigned char> block(kBlockBytes);
  platform::Sha256 sha;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::optional<platform::FileState> before = file.State();
    if (!before || !before->regular) return {std::nullopt, FingerprintFailure::kUnreadable};
    bool read = true;
    for (std::uint64_t offset = 0; offset < before->size;) {
      const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, before->size - offset));
      if (!file.ReadAt(offset, block.data(), size)) {
        read = false;
        break;
      }
      sha.Update(block.data(), size);
      offset += size;
    }
    const platform::Sha256::Digest digest = sha.Finish();
    const std::optional<platform::FileState> after = file.State();
    if (!after) return {std::nullopt, FingerprintFailure::kUnreadable};
    // A read that fails on a file whose state moved is the change, not
    // damage: it is taken again like any other change.
    if (*after != *before) continue;
    if (!read) return {std::nullopt, FingerprintFailure::kUnreadable};
    return {FileFingerprint{before->size, Hex(digest), *before}, FingerprintFailure::kNone};
  }
  return {std::nullopt, FingerprintFailure::kKeptChanging};
}

std::string FingerprintFailureText(FingerprintFailure failure) {
  switch (failure) {
    case FingerprintFailure::kNone: return {};
    case FingerprintFailure::kUnreadable: return "the file could not be read to the end";
    case FingerprintFailure::kKeptChanging: return "the file kept changing while it was read";
  }
  return {};
}

FingerprintTask::FingerprintTask(const platform::ReadOnlyFile& file) {
  if (file.valid()) file_ = file.Duplicate();
  if (!file_.valid()) {
    result_.failure = FingerprintFailure::kUnreadable;
    return;
  }
  thread_ = std::thread([this] { result_ = FingerprintFile(file_); });
}

FingerprintTask::~FingerprintTask() {
  if (thread_.joinable()) thread_.join();
}

FingerprintResult FingerprintTask::Take() {
  assert(!taken_);
  taken_ = true;
  if (thread_.joinable()) thread_.join();
  if (!file_.valid() || !result_.fingerprint) return result_;
  const std::optional<platform::FileState> now = file_.State();
  if (now && *now == result_.fingerprint->state) return result_;
  return FingerprintFile(file_);
}

}  // namespace arrevance::history
