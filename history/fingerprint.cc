#include "history/fingerprint.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sha256.h"

namespace arrevance::history {

namespace {

// Large enough that a read, and handing the block over, cost little beside
// the digest; small enough that the blocks read ahead stay in the
// processor's last-level cache. (On the large benchmark file, beside a whole
// check, 2 MiB blocks took the fingerprint from about 0.78 to 0.74 s; 256 KiB
// ones made it slower, 0.86 s.)
constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
// Blocks read ahead of the digest, by a thread of their own: copying the
// file's bytes costs about a third of digesting them, and the two overlap.
constexpr std::size_t kBlocksAhead = 3;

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

// Digests the first size bytes of file into sha, reading each block on the
// calling thread. False when a read failed (sha then holds what came before).
bool DigestInTurn(const platform::ReadOnlyFile& file, std::uint64_t size, platform::Sha256& sha) {
  std::vector<unsigned char> block(kBlockBytes);
  for (std::uint64_t offset = 0; offset < size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, size - offset));
    if (!file.ReadAt(offset, block.data(), n)) return false;
    sha.Update(block.data(), n);
    offset += n;
  }
  return true;
}

// DigestInTurn with the blocks read ahead on a thread of their own, up to
// kBlocksAhead of them, and digested in the file's order as they come.
bool DigestBytes(const platform::ReadOnlyFile& file, std::uint64_t size, platform::Sha256& sha) {
  const std::uint64_t blocks = (size + kBlockBytes - 1) / kBlockBytes;
  if (blocks < 2) return DigestInTurn(file, size, sha);
  struct Slot {
    std::vector<unsigned char> bytes;
    std::size_t size = 0;
    bool full = false;  // read, not digested yet
  };
  std::vector<Slot> slots(kBlocksAhead);
  for (Slot& slot : slots) slot.bytes.resize(kBlockBytes);
  std::mutex mutex;
  std::condition_variable changed;
  bool failed = false;  // a read failed: no block after it comes
  bool stop = false;    // the digest wants no more blocks
  auto read_ahead = [&] {
    for (std::uint64_t b = 0; b < blocks; ++b) {
      Slot& slot = slots[b % kBlocksAhead];
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || !slot.full; });
        if (stop) return;
      }
      const std::uint64_t offset = b * kBlockBytes;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, size - offset));
      const bool ok = file.ReadAt(offset, slot.bytes.data(), n);
      {
        std::lock_guard lock(mutex);
        if (ok) {
          slot.size = n;
          slot.full = true;
        } else {
          failed = true;
        }
      }
      changed.notify_all();
      if (!ok) return;
    }
  };
  std::thread reader;
  try {
    reader = std::thread(read_ahead);
  } catch (const std::system_error&) {
    return DigestInTurn(file, size, sha);  // no thread to be had
  }
  bool read = true;
  for (std::uint64_t b = 0; b < blocks && read; ++b) {
    Slot& slot = slots[b % kBlocksAhead];
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return failed || slot.full; });
      read = slot.full;
    }
    if (!read) break;
    sha.Update(slot.bytes.data(), slot.size);
    {
      std::lock_guard lock(mutex);
      slot.full = false;
    }
    changed.notify_all();
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  reader.join();
  return read;
}
}  // namespace

FingerprintResult FingerprintFile(const platform::ReadOnlyFile& file, int attempts) {
  assert(file.valid());
  assert(attempts >= 1);
  platform::Sha256 sha;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::optional<platform::FileState> before = file.State();
    if (!before || !before->regular) return {std::nullopt, FingerprintFailure::kUnreadable};
    const bool read = DigestBytes(file, before->size, sha);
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
