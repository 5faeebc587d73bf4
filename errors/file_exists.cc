#include "errors/file_exists.h"

#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace arrevance {

FileSearch SearchForFile(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return FileSearch::kSearchFailed;
  if (path.empty()) return FileSearch::kNotFound;
#ifdef _WIN32
  const std::filesystem::path native(std::u8string(path.begin(), path.end()));
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileSearch::kNotFound
                                                                           : FileSearch::kSearchFailed;
  }
  constexpr DWORD kNotNormal = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_DEVICE;
  return (attributes & kNotNormal) == 0 ? FileSearch::kFound : FileSearch::kNotFound;
#else
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(path), ec);
  // A missing name, or a name on the way that is not a folder, is not found;
  // any other error is a search that could not be made.
  if (status.type() == std::filesystem::file_type::not_found) return FileSearch::kNotFound;
  if (ec) return FileSearch::kSearchFailed;
  return status.type() == std::filesystem::file_type::regular ? FileSearch::kFound : FileSearch::kNotFound;
#endif
}

bool FileExists(std::string_view path) { return SearchForFile(path) == FileSearch::kFound; }

}  // namespace arrevance
