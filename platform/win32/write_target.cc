/*
 * Opens the path once, without creating anything, and judges the target by that handle. The
 * handle's type and attributes decide the kind; only a regular file is then compared with the
 * standard streams and given its final path. A failed open keeps the path as given.
 */
#include "platform/write_target.h"

#include <windows.h>

#include <cassert>
#include <string>

#include "platform/win32/text.h"

namespace arrevance::platform {
namespace {

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, DWORD standard) {
  const HANDLE handle = GetStdHandle(standard);
  // A stream that is absent, a pipe or a console has no disk file to compare.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION b{};
  if (!GetFileInformationByHandle(handle, &b)) return false;
  // A file index is unique only within its volume, so the serial must match too; a hard link under
  // another name still matches.
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The final path of an open file without the "\\?\" that the system puts
// before it ("\\?\UNC\server\share" becomes "\\server\share").
std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  // On success the length leaves out the terminator; when the buffer is too short it is the size
  // needed, so 300 leads to a second call with 301.
  if (length >= path.size()) {
    path.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  }
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  // Tested first because the shorter prefix matches here too and would leave "UNC\server\share".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

WriteTarget InspectWriteTarget(std::string_view utf8_path) {
  assert(utf8_path.find('\0') == std::string_view::npos);
  WriteTarget target;
  target.resolved = std::string(utf8_path);
  const std::wstring path = win32::Widen(utf8_path);
  // No access asked for: only what the file is. Links and junctions are
  // followed; a folder opens only with backup semantics.
  const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A missing parent folder gives ERROR_PATH_NOT_FOUND instead and stays kUnreachable.
    if (error == ERROR_FILE_NOT_FOUND) target.kind = TargetKind::kMissing;
    return target;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    target.kind = TargetKind::kNotRegular;
  } else {
    target.kind = TargetKind::kRegular;
    target.standard_stream = SameFile(info, STD_OUTPUT_HANDLE) || SameFile(info, STD_ERROR_HANDLE);
    if (const std::wstring final_path = FinalPath(handle); !final_path.empty()) {
      target.resolved = win32::Narrow(final_path);
    }
  }
  CloseHandle(handle);
  return target;
}

}  // namespace arrevance::platform
