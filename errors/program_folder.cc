// Where the running executable lives, one way per platform.
#include <system_error>

#include "errors/error_report.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace arrevance {

std::filesystem::path ProgramFolder() {
#if defined(__linux__)
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable.parent_path();
#elif defined(_WIN32)
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
#else
  // Unknown here: the log then goes to the state folder.
  return {};
#endif
}

}  // namespace arrevance
