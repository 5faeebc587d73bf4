/*
 * Gives the program its system services on Windows: files and folders, environment variables, the
 * command line, standard streams and running another program. Text is UTF-8 on the program's side
 * and UTF-16 at the Win32 calls, with the conversion done at the boundary. Failures come back in
 * the return value, such as an empty path, a null pointer or false. The folder functions build on
 * GetEnvironment, which reads the C library's copy of the environment, while RunProgram starts
 * from the system's own block.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "platform/win32/text.h"

namespace arrevance::platform {

bool IsWindows() { return true; }

unsigned UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // Falls back to one, so a caller can divide work by the result without meeting zero.
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0) return 1;
  unsigned count = 0;
  // Each step clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which counts three
  // processors.
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

std::filesystem::path ExecutableFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller
    // length means a whole path. Otherwise the buffer doubles, from 260 to 520 and so on, and the
    // call is repeated.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path ProgramFileName(std::string_view name) { return PathFromUtf8(std::string(name) + ".exe"); }

// Drops only an ".exe" ending, in any letter case: "Tool.EXE" gives "Tool", while "tool.1" stays
// as it is.
std::string ProgramNameOf(const std::filesystem::path& started_as) {
  std::filesystem::path name = started_as.filename();
  std::wstring extension = name.extension().native();
  for (wchar_t& c : extension) c = static_cast<wchar_t>(towlower(c));
  if (extension == L".exe") name.replace_extension();
  return Utf8FromPath(name);
}

FileSearch SearchFile(std::string_view utf8_path) {
  const std::wstring path = win32::Widen(utf8_path);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // A missing file or folder on the way is an ordinary answer; other errors mean the search
    // itself could not be done.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileSearch::kNotFound
                                                                          : FileSearch::kSearchFailed;
  }
  // Folders, hidden and system files and devices are not found.
  constexpr DWORD kNotNormal =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  return (attributes & kNotNormal) == 0 ? FileSearch::kFound : FileSearch::kNotFound;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) { return std::filesystem::path(win32::Widen(utf8)); }

std::string Utf8FromPath(const std::filesystem::path& path) { return win32::Narrow(path.native()); }

std::tm LocalTime(std::time_t t) {
  std::tm result{};
  // Microsoft's version takes the result first, the reverse of the C standard's order.
  localtime_s(&result, &t);
  return result;
}

std::FILE* OpenForAppend(const std::filesystem::path& path) {
  // A reparse point (a link, a junction) is opened as itself, not followed,
  // and refused; so is anything but a file on a disk.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular =
      GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (!regular) {
    CloseHandle(handle);
    return nullptr;
  }
  // From here the descriptor owns the handle, and after _fdopen the stream owns the descriptor.
  // Each failure path therefore closes only the outermost owner: _close below also closes the
  // handle, and a CloseHandle after it would close it twice.
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_APPEND | _O_BINARY | _O_WRONLY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "ab");
  if (file == nullptr) _close(fd);
  return file;
}

std::optional<std::string> GetEnvironment(const std::string& name) {
  // The C library's copy, which _wputenv_s keeps in step with the system's.
  const wchar_t* value = _wgetenv(win32::Widen(name).c_str());
  if (value == nullptr) return std::nullopt;
  return win32::Narrow(value);
}

bool SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  // An empty value removes the variable; Windows keeps no empty ones.
  const std::wstring wide_name = win32::Widen(name);
  // No value and an empty value come to the same thing here: both remove the variable.
  const std::wstring wide_value = value ? win32::Widen(*value) : std::wstring();
  return _wputenv_s(wide_name.c_str(), wide_value.c_str()) == 0;
}

std::filesystem::path SystemFontFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  const UINT length = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  // When the buffer is too small the call returns the size it needs, so a length that is not below
  // the buffer's size means nothing usable was written.
  if (length == 0 || length >= folder.size()) return {};
  folder.resize(length);
  return std::filesystem::path(folder) / L"Fonts";
}

std::filesystem::path UserStateFolder(std::string_view /*posix_name*/, std::string_view windows_name) {
  const std::optional<std::string> local = GetEnvironment("LOCALAPPDATA");
  if (!local || local->empty()) return {};
  const std::filesystem::path folder = PathFromUtf8(*local);
  // A relative value would make the folder depend on the current directory, so it counts as no
  // folder. The result is only a path; nothing is created here.
  if (!folder.is_absolute()) return {};
  return folder / PathFromUtf8(windows_name);
}

std::filesystem::path UserDataFolder(std::string_view /*posix_name*/, std::string_view windows_name) {
  return UserStateFolder("", windows_name);
}

std::int64_t UnixSecondsOfFileTime(std::int64_t modified) {
  // 100-nanosecond steps since 1601-01-01.
  constexpr std::int64_t kPerSecond = 10000000;
  constexpr std::int64_t kFrom1601To1970 = 11644473600;
  // Rounds down on both sides of zero, where plain division would round negative times up: -1
  // gives -1, not 0. A time of 116444736000000000 gives 11644473600 seconds, and so 0 after the
  // subtraction.
  const std::int64_t seconds = modified >= 0 ? modified / kPerSecond : -((-modified + kPerSecond - 1) / kPerSecond);
  return seconds - kFrom1601To1970;
}

bool MakePrivateFolders(const std::filesystem::path& folder) {
  // The user's profile folder keeps what is under it to the user already.
  std::error_code error;
  // The return value is not used, since it is false for a folder that already exists; the check
  // below decides, and it also fails when a plain file has the name.
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
}

bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target makes it fail.
  return ::MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
}

bool MakePrivateFile(const std::filesystem::path& path) {
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    return true;
  }
  // A file already there is left untouched and counts as success, so true does not say who made
  // it.
  return ::GetLastError() == ERROR_FILE_EXISTS;
}

bool IsSystemProgramFolder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return false;
  // Normalizing resolves ".." and turns "/" into "\", so "C:\Windows\..\Users" is compared as
  // "C:\Users". It works on the text alone and follows no links.
  const std::wstring path = folder.lexically_normal().wstring();
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
    const std::optional<std::string> value = GetEnvironment(name);
    if (!value || value->empty()) continue;
    const std::wstring system = PathFromUtf8(*value).lexically_normal().wstring();
    if (path.size() < system.size()) continue;
    // Names ignore letter case; the folder itself or one inside it.
    if (CompareStringOrdinal(path.data(), static_cast<int>(system.size()), system.data(),
                             static_cast<int>(system.size()), TRUE) != CSTR_EQUAL) {
      continue;
    }
    // An equal prefix must end at a folder boundary: with "C:\Program Files", the path "C:\Program
    // Files\App" matches but "C:\Program FilesX" does not. A system value that ends in a backslash
    // already ends at one.
    if (path.size() == system.size() || path[system.size()] == L'\\' || system.back() == L'\\') return true;
  }
  return false;
}

void LimitThisProcess(std::uint64_t /*address_space_bytes*/, std::uint64_t /*cpu_seconds*/,
                      bool /*cap_address_space*/) {
  // No dialog for a crash or a missing disk: the process just ends, and
  // its parent hears of it. The memory and processor caps are the job's
  // that the parent put this process in (child_process.cc), and files are
  // never opened for writing here.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

// In text mode the C library would write "\n" as "\r\n" and take Ctrl+Z in the input for its end.
void UseBinaryStandardStreams() {
  (void)_setmode(_fileno(stdin), _O_BINARY);
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
}

// Does a single read of at most 1 MiB and may return less than asked, so a caller that needs more
// must call again. Zero means the end of the input and -1 an error.
long ReadFromDescriptor(int fd, char* out, std::size_t size) {
  const unsigned int chunk = size > (1u << 20) ? (1u << 20) : static_cast<unsigned int>(size);
  const int n = _read(fd, out, chunk);
  return n < 0 ? -1 : static_cast<long>(n);
}

bool WriteToDescriptor(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned int chunk = size > (1u << 20) ? (1u << 20) : static_cast<unsigned int>(size);
    const int n = _write(fd, data, chunk);
    // Stopping on zero as well as on an error keeps the loop from running forever without
    // progress.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> arguments;
  int count = 0;
  // Parsed from the UTF-16 command line, because argv comes in the process's code page and can
  // lose characters.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  // Starts at 1 to leave out the program's own name.
  for (int i = 1; i < count; ++i) arguments.push_back(win32::Narrow(wide[i]));
  // The pointers and the strings lie in one block, so a single call frees them all.
  LocalFree(wide);
  return arguments;
}

// Runs the program to its end, with no time limit, and returns its exit status, or -1 if an output
// file could not be created or the process did not start. Both output files are emptied first. The
// environment entries have the form NAME=value.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::filesystem::path& out,
               const std::filesystem::path& err) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  // The child can use the three standard handles only if they are inheritable.
  inherit.bInheritHandle = TRUE;
  auto create = [&](const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE out_file = create(out);
  const HANDLE err_file = create(err);
  const HANDLE input =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  // This process's variables, then the given ones in their place.
  std::vector<std::wstring> variables;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    // The block is a run of NUL-terminated strings that ends with an empty one.
    for (const wchar_t* e = block; *e != L'\0'; e += wcslen(e) + 1) variables.emplace_back(e);
    FreeEnvironmentStringsW(block);
  }
  auto name_of = [](const std::wstring& entry) {
    // The search starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose names begin
    // with "="; this one's name is "=C:". Upper case makes "Path" and "PATH" the same name.
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
    return name;
  };
  for (const std::string& entry : environment) {
    const std::wstring wide = win32::Widen(entry);
    const std::wstring name = name_of(wide);
    // Removing the old entry first leaves one per name, so the last one given wins: "Path=a"
    // followed by "PATH=b" leaves only "PATH=b".
    std::erase_if(variables, [&](const std::wstring& v) { return name_of(v) == name; });
    variables.push_back(wide);
  }
  std::wstring block;
  for (const std::wstring& v : variables) {
    block += v;
    block += L'\0';
  }
  // The extra NUL is the empty string that ends the block.
  block += L'\0';

  std::wstring line = L"\"" + program.native() + L"\"";
  for (const std::string& a : arguments) {
    // Arguments with blanks or quotes are quoted as CommandLineToArgvW reads them.
    const std::wstring wide = win32::Widen(a);
    line += L' ';
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos) {
      line += wide;
      continue;
    }
    line += L'"';
    std::size_t slashes = 0;
    for (const wchar_t c : wide) {
      if (c == L'\\') {
        ++slashes;
        continue;
      }
      // Backslashes are special only before a quote, so they are held back until the next
      // character is known. One backslash before a quote becomes three and the quote, read back as
      // one backslash and a literal quote; before another character it stays single.
      line.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
      slashes = 0;
      line += c;
    }
    // Trailing backslashes are doubled so the last does not escape the closing quote: "C:\my dir\"
    // ends in two backslashes and then the quote.
    line.append(slashes * 2, L'\\');
    line += L'"';
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = out_file;
  startup.hStdError = err_file;
  PROCESS_INFORMATION info{};
  int result = -1;
  if (out_file != INVALID_HANDLE_VALUE && err_file != INVALID_HANDLE_VALUE &&
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), nullptr, &startup, &info)) {
    // Before the process ends, GetExitCodeProcess would report STILL_ACTIVE instead of its status.
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(info.hProcess, &status);
    result = static_cast<int>(status);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  for (const HANDLE h : {out_file, err_file, input}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  return result;
}

std::optional<std::pair<unsigned, unsigned>> AccountIds(const std::string& /*name*/) { return std::nullopt; }

void AnnounceRunningProgram() {
  // Held, never closed: the system closes them when the process ends. A
  // name that cannot be made (the global one without the right) is skipped.
  const std::wstring name = win32::Widen(kRunningProgramMarker);
  // As static locals the handles are made on the first call only, so calling again opens no more.
  // FALSE means the mutex is not owned: its mere existence is the sign.
  static HANDLE const session = CreateMutexW(nullptr, FALSE, name.c_str());
  static HANDLE const global = CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str());
  (void)session;
  (void)global;
}

void PrepareConsole() {
  // The text goes out as the program made it (UTF-8, "\r\n" where it says
  // so), and a console shows it as UTF-8.
  UseBinaryStandardStreams();
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // Output sent to a file or a pipe is not a character device, so the console's code page is then
  // left alone.
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) == FILE_TYPE_CHAR) {
    SetConsoleOutputCP(CP_UTF8);
  }
}

}  // namespace arrevance::platform
