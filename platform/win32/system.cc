#include "platform/system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>

#include "platform/win32/text.h"

namespace arrevance::platform {

std::filesystem::path ExecutableFolder() {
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
}

std::filesystem::path ProgramFileName(std::string_view name) {
  return PathFromUtf8(std::string(name) + ".exe");
}

FileSearch SearchFile(std::string_view utf8_path) {
  const std::wstring path = win32::Widen(utf8_path);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileSearch::kNotFound
                                                                           : FileSearch::kSearchFailed;
  }
  // Folders, hidden and system files and devices are not found.
  constexpr DWORD kNotNormal =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  return (attributes & kNotNormal) == 0 ? FileSearch::kFound : FileSearch::kNotFound;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(win32::Widen(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) { return win32::Narrow(path.native()); }

std::tm LocalTime(std::time_t t) {
  std::tm result{};
  localtime_s(&result, &t);
  return result;
}

std::FILE* OpenForAppend(const std::filesystem::path& path) { return _wfopen(path.c_str(), L"ab"); }

std::optional<std::string> GetEnvironment(const std::string& name) {
  // The C library's copy, which _wputenv_s keeps in step with the system's.
  const wchar_t* value = _wgetenv(win32::Widen(name).c_str());
  if (value == nullptr) return std::nullopt;
  return win32::Narrow(value);
}

bool SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  // An empty value removes the variable; Windows keeps no empty ones.
  const std::wstring wide_name = win32::Widen(name);
  const std::wstring wide_value = value ? win32::Widen(*value) : std::wstring();
  return _wputenv_s(wide_name.c_str(), wide_value.c_str()) == 0;
}

std::filesystem::path UserStateFolder(std::string_view /*posix_name*/, std::string_view windows_name) {
  const std::optional<std::string> local = GetEnvironment("LOCALAPPDATA");
  if (!local || local->empty()) return {};
  const std::filesystem::path folder = PathFromUtf8(*local);
  if (!folder.is_absolute()) return {};
  return folder / PathFromUtf8(windows_name);
}

void LimitThisProcess(std::uint64_t /*address_space_bytes*/, std::uint64_t /*cpu_seconds*/,
                      bool /*cap_address_space*/) {
  // No dialog for a crash or a missing disk: the process just ends, and
  // its parent hears of it. The memory and processor caps are the job's
  // that the parent put this process in (child_process.cc), and files are
  // never opened for writing here.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void UseBinaryStandardStreams() {
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
}

bool WriteToDescriptor(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned int chunk = size > (1u << 20) ? (1u << 20) : static_cast<unsigned int>(size);
    const int n = _write(fd, data, chunk);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

void PrepareConsole() {
  // The text goes out as the program made it (UTF-8, "\r\n" where it says
  // so), and a console shows it as UTF-8.
  UseBinaryStandardStreams();
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) == FILE_TYPE_CHAR) {
    SetConsoleOutputCP(CP_UTF8);
  }
}

}  // namespace arrevance::platform
