/*
 * Reads files on disk through Win32 handles. A handle comes from a path, from a number a parent
 * process passed on, or from copying another object's handle; when that fails the result is an
 * object without one. Each read names its own offset, so it does not depend on where an earlier
 * read stopped.
 */
#include "platform/read_only_file.h"

#include <windows.h>

#include <charconv>

#include "platform/win32/text.h"

namespace arrevance::platform {
namespace {

HANDLE Handle(NativeFile native) { return reinterpret_cast<HANDLE>(native); }
NativeFile Native(HANDLE handle) { return reinterpret_cast<NativeFile>(handle); }

// A plain file on a disk: not a folder, pipe, console or device.
bool IsPlainFile(HANDLE handle) {
  // Folder handles count as disk files too, so the attributes are needed to tell them apart.
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  // Without this test, moving an object onto itself would close its handle and lose the file.
  if (this != &other) {
    Close();
    native_ = other.native_;
    // The source gives up the handle, so that only one object closes it.
    other.native_ = kNoFile;
  }
  return *this;
}

void ReadOnlyFile::Close() {
  if (native_ != kNoFile) CloseHandle(Handle(native_));
  // Cleared so that a second Close does nothing and cannot close a handle value the system has
  // since given to something else.
  native_ = kNoFile;
}

ReadOnlyFile ReadOnlyFile::Open(std::string_view utf8_path, OpenError& error) {
  error = OpenError::kNone;
  // CreateFileW stops at the first NUL, so "a\0b" would open "a"; such a path is refused as
  // invalid, an empty one as not found.
  if (utf8_path.find('\0') != std::string_view::npos || utf8_path.empty()) {
    error = utf8_path.empty() ? OpenError::kNotFound : OpenError::kInvalid;
    return {};
  }
  const std::wstring path = win32::Widen(utf8_path);
  // Reading only, and every share mode: a database the application holds
  // open (for writing too) is still read, and this open never stands in
  // the application's way. The handle is not inherited.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
      error = OpenError::kNotFound;
    } else if (e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION) {
      // A folder is refused as access denied: it is no plain file.
      const DWORD attributes = GetFileAttributesW(path.c_str());
      error = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                  ? OpenError::kInvalid
                  : OpenError::kDenied;
    } else {
      error = OpenError::kInvalid;
    }
    return {};
  }
  ReadOnlyFile file(Native(handle));
  if (!IsPlainFile(handle)) {
    error = OpenError::kInvalid;
    return {};
  }
  return file;
}

ReadOnlyFile ReadOnlyFile::FromChildArgument(std::string_view text) {
  std::uintptr_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a nonzero decimal number: "12x", "0" and an empty text all give an
  // object without a handle.
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) return {};
  const HANDLE handle = reinterpret_cast<HANDLE>(value);
  DWORD flags = 0;
  // This succeeds for an open handle of whatever kind; State tells whether it is a plain file.
  if (!GetHandleInformation(handle, &flags)) return {};
  // Not to be handed on to any child of this one.
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  return ReadOnlyFile(Native(handle));
}

ReadOnlyFile ReadOnlyFile::Duplicate() const {
  if (!valid()) return {};
  HANDLE own = nullptr;
  // The copy has the same access, is not inherited by children, and stays open when this object
  // closes its own handle.
  if (!DuplicateHandle(GetCurrentProcess(), Handle(native_), GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return ReadOnlyFile(Native(own));
}

// Fills all of out or returns false. Reaching the end of the file early is a failure, and out may
// then be partly written. A size of zero succeeds without a read.
bool ReadOnlyFile::ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size) const {
  std::size_t got = 0;
  while (got < size) {
    const std::uint64_t at = offset + got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const std::size_t left = size - got;
    // ReadFile counts in 32 bits, so one call asks for 1 GiB at most; a 3 GiB read takes at least
    // three rounds.
    const DWORD want = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!ReadFile(Handle(native_), out + got, want, &n, &where) || n == 0) return false;
    got += n;
  }
  return true;
}

std::optional<FileState> ReadOnlyFile::State() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(Handle(native_), &info)) return std::nullopt;
  FileState state;
  state.regular = IsPlainFile(Handle(native_));
  state.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // Kept as the raw file time, in 100-nanosecond steps since 1601; UnixSecondsOfFileTime turns it
  // into Unix seconds.
  state.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                             info.ftLastWriteTime.dwLowDateTime);
  return state;
}

}  // namespace arrevance::platform
