// The fingerprint of a database file: its size and the SHA-256 of all of its
// bytes, read through the read-only handle the check already holds (the
// file is never opened again by name, so a file put in its place is not what
// is fingerprinted). A report carries it so that it provably comes from one
// exact file.
//
// A file that changes while it is read is handled as the check's own
// reading handles it: the file's state (size, modification time) is taken
// before and after; when they differ the digest is void and is taken again,
// a few times, and then not at all.
#ifndef ARREVANCE_HISTORY_FINGERPRINT_H_
#define ARREVANCE_HISTORY_FINGERPRINT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "platform/read_only_file.h"

namespace arrevance::history {

struct FileFingerprint {
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
  // The state of the file the digest was taken of.
  platform::FileState state;
};

// Why no fingerprint could be taken.
enum class FingerprintFailure { kNone, kUnreadable, kKeptChanging };

struct [[nodiscard]] FingerprintResult {
  std::optional<FileFingerprint> fingerprint;
  FingerprintFailure failure = FingerprintFailure::kNone;
};

// Reads the whole file through file and digests it; up to attempts tries
// while the file changes under the reading. The blocks are read a few ahead
// of the digest on a thread of its own, joined before it returns.
// REQUIRES: file.valid(), attempts >= 1.
FingerprintResult FingerprintFile(const platform::ReadOnlyFile& file, int attempts = 3);

// The text of a failure, for a message ("the file kept changing while ...").
std::string FingerprintFailureText(FingerprintFailure failure);

// A fingerprint taken on a thread of its own while the check runs on the
// same handle (positioned reads share no file position). Take() waits for
// it and, when the file's state is no longer the one digested (the file
// changed after it was read), takes it again at once, so that the
// fingerprint is of the file as the check left it.
// Thread-safe as far as its one owner goes: construct, then Take() once,
// from the same thread.
class FingerprintTask {
 public:
  // The task works on a duplicate of file, its own; file stays the caller's.
  // An invalid file (or a duplicate that cannot be had) gives kUnreadable.
  explicit FingerprintTask(const platform::ReadOnlyFile& file);
  ~FingerprintTask();
  FingerprintTask(const FingerprintTask&) = delete;
  FingerprintTask& operator=(const FingerprintTask&) = delete;

  // REQUIRES: called at most once.
  FingerprintResult Take();

 private:
  platform::ReadOnlyFile file_;
  FingerprintResult result_;
  std::thread thread_;
  bool taken_ = false;
};

}  // namespace arrevance::history

#endif  // ARREVANCE_HISTORY_FINGERPRINT_H_
