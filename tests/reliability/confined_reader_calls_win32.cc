#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/reliability/confined_reader_calls.h"

namespace arrevance::testing {
namespace {

[[noreturn]] void End(bool made) { std::_Exit(made ? kCallMade : kCallRefused); }

}  // namespace

//   thread   starts a thread and joins it (the decoding threads' way)
//   spawn    starts a second process (the job allows one)
//   wait     waits for ever
void MakeCall(std::string_view name) {
  if (name == "wait") {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (name == "thread") {
    bool ran = false;
    std::thread thread([&] { ran = true; });
    thread.join();
    End(ran);
  }
  if (name == "spawn") {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    const std::wstring program = std::wstring(folder) + L"\\cmd.exe";
    std::wstring line = L"cmd.exe /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    if (started) {
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
    }
    End(started != FALSE);
  }
  std::_Exit(kCallBadRequest);
}

}  // namespace arrevance::testing
