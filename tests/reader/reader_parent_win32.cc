// A parent for the test that ends a reader's parent (confinement_win32_test.cc):
//
//   reader-parent READER DATABASE ID_FILE [bare]
//
// starts READER on DATABASE as the program does (platform/child_process.h),
// with the test reader's call "wait" so that it never ends by itself, writes
// the reader's process id into ID_FILE and waits to be ended. With "bare"
// the reader is started in no job, handed only the file and a handle to
// this process as ChildProcess hands them: nothing but the reader's own
// watch of its parent can then end it.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/read_only_file.h"
#include "platform/system.h"

namespace {

// The reader started bare (see above); its process id, 0 when it could not
// be started.
DWORD StartBare(const std::filesystem::path& reader, const std::filesystem::path& database) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  HANDLE file = CreateFileW(database.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE self = nullptr;
  if (file == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0)) {
    return 0;
  }
  const std::wstring parent = std::to_wstring(reinterpret_cast<std::uintptr_t>(self));
  if (!SetEnvironmentVariableW(L"ARREVANCE_PARENT_PID", parent.c_str())) return 0;
  std::wstring line = L"\"" + reader.wstring() + L"\" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(file)) +
                      L" 0 30 \"" + database.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(reader.c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                      &info)) {
    return 0;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return info.dwProcessId;
}

}  // namespace

int main() {
  using namespace arrevance;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count < 4 || count > 5) return 64;
  const std::filesystem::path reader_program(wide[1]);
  const std::filesystem::path database(wide[2]);
  const std::filesystem::path id_file(wide[3]);
  if (!platform::SetEnvironment("CONFINED_READER_CALL", "wait")) return 65;
  std::filesystem::path partial = id_file;
  partial += L".tmp";
  std::error_code ignored;
  if (count == 5) {
    if (std::wstring(wide[4]) != L"bare") return 64;
    const DWORD id = StartBare(reader_program, database);
    if (id == 0) return 66;
    std::ofstream(partial) << id << "\n";
    std::filesystem::rename(partial, id_file, ignored);
    for (;;) Sleep(INFINITE);
  }
  platform::OpenError open_error;
  const platform::ReadOnlyFile file = platform::ReadOnlyFile::Open(database.string(), open_error);
  platform::StartError error;
  const std::unique_ptr<platform::ChildProcess> reader =
      platform::ChildProcess::Start(reader_program, file, {"0", "30", database.string()}, {}, error);
  if (!reader) return 66;
  std::ofstream(partial) << reader->id() << "\n";
  std::filesystem::rename(partial, id_file, ignored);
  for (;;) Sleep(INFINITE);
}
