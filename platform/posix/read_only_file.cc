/*
 * Opens regular files for reading and reads them through a descriptor held in native_, where
 * kNoFile means none. A parent passes a descriptor's number as text, and FromChildArgument makes a
 * file of it again. Reads name their own offset, so duplicates, which share one file position, do
 * not disturb each other.
 */
#include "platform/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace arrevance::platform {
namespace {

int Fd(NativeFile native) { return static_cast<int>(native); }

}  // namespace

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    Close();
    native_ = other.native_;
    // Only one object may close the descriptor, so the source gives it up.
    other.native_ = kNoFile;
  }
  return *this;
}

void ReadOnlyFile::Close() {
  if (native_ != kNoFile) ::close(Fd(native_));
  native_ = kNoFile;
}

ReadOnlyFile ReadOnlyFile::Open(std::string_view utf8_path, OpenError& error) {
  error = OpenError::kNone;
  const std::string path(utf8_path);
  // c_str() would end at the null character and name a different file.
  if (path.find('\0') != std::string::npos) {
    error = OpenError::kInvalid;
    return {};
  }
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; it is cleared once the
  // file proves regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    error = e == ENOENT ? OpenError::kNotFound : (e == EACCES || e == EPERM) ? OpenError::kDenied : OpenError::kInvalid;
    return {};
  }
  ReadOnlyFile file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = OpenError::kInvalid;
    return {};
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

ReadOnlyFile ReadOnlyFile::FromChildArgument(std::string_view text) {
  int fd = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
  // The whole text must be a number: "3" passes, "3x" and "-1" do not.
  if (ec != std::errc() || end != text.data() + text.size() || fd < 0) return {};
  if (::fcntl(fd, F_GETFD) < 0) return {};
  return ReadOnlyFile(fd);
}

ReadOnlyFile ReadOnlyFile::Duplicate() const {
  if (!valid()) return {};
  const int own = ::fcntl(Fd(native_), F_DUPFD_CLOEXEC, 0);
  return own < 0 ? ReadOnlyFile() : ReadOnlyFile(own);
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size) const {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(Fd(native_), out + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    // 0 means the file ends before size bytes were read; out may then be partly filled.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<FileState> ReadOnlyFile::State() const {
  struct stat st {};
  if (::fstat(Fd(native_), &st) != 0) return std::nullopt;
  FileState state;
  state.regular = S_ISREG(st.st_mode);
  state.size = static_cast<std::uint64_t>(st.st_size);
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
  state.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return state;
}

}  // namespace arrevance::platform
