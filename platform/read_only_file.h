// ReadOnlyFile: a file opened for reading only, the way the database is
// opened: it is never written, locked or given a lock file, and another
// program that holds it open (for writing too) does not stop the open.
// Reads are positioned (no shared file position). On POSIX the handle is a
// descriptor; on Windows a HANDLE opened with GENERIC_READ and every share
// mode.
#ifndef ARREVANCE_PLATFORM_READ_ONLY_FILE_H_
#define ARREVANCE_PLATFORM_READ_ONLY_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace arrevance::platform {

// A descriptor (POSIX) or a HANDLE (Windows), as an integer.
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

// Why an open failed.
enum class OpenError {
  kNone,
  kNotFound,  // no such file (or folder on the way)
  kDenied,    // not permitted
  kInvalid,   // the path cannot be searched, or names no plain file
};

// What tells one state of a file from another.
struct FileState {
  bool regular = false;
  std::uint64_t size = 0;
  // The last modification, in the system's own units (nanoseconds on POSIX,
  // 100 ns on Windows): only ever compared.
  std::int64_t modified = 0;

  bool operator==(const FileState&) const = default;
};

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  // Takes native as its own.
  explicit ReadOnlyFile(NativeFile native) : native_(native) {}
  ~ReadOnlyFile() { Close(); }
  ReadOnlyFile(ReadOnlyFile&& other) noexcept : native_(other.native_) { other.native_ = kNoFile; }
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Opens the plain file at utf8_path for reading. A FIFO or device does not
  // stall the open; anything but a plain file is refused (kInvalid). On
  // failure the result is not valid() and error says why.
  static ReadOnlyFile Open(std::string_view utf8_path, OpenError& error);

  // The file a parent handed to this process (ChildProcess), named by the
  // text it put on the command line; not valid() when the text names none.
  static ReadOnlyFile FromChildArgument(std::string_view text);

  bool valid() const { return native_ != kNoFile; }
  NativeFile native() const { return native_; }

  // A second handle of the same open file (not valid() on failure).
  ReadOnlyFile Duplicate() const;

  // Reads exactly size bytes at offset; false when the read fails or the
  // file ends first.
  bool ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size) const;

  // The file's kind, size and modification time; nullopt when they cannot
  // be had.
  std::optional<FileState> State() const;

  void Close();

 private:
  NativeFile native_ = kNoFile;
};

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_READ_ONLY_FILE_H_
