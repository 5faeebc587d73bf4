/*
 * Asks the system about the path in one query, where a failed query counts as no file.
 */
#include "settings/file_exists.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace arrevance {

bool FileExists(std::string_view path) {
  // The system call stops at a zero byte, so "a\0b" would be looked up as "a".
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
#ifdef _WIN32
  const std::filesystem::path native(std::u8string(path.begin(), path.end()));
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
#else
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
#endif
}

}  // namespace arrevance
