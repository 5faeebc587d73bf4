#include "platform/sandbox.h"

#include <windows.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace arrevance::platform {
namespace {

constexpr UINT kParentGoneStatus = 66;

DWORD WINAPI WatchParent(void* parent) {
  if (WaitForSingleObject(static_cast<HANDLE>(parent), INFINITE) == WAIT_OBJECT_0) {
    // Whatever the other threads are doing (a read that blocks, say), the
    // process ends now.
    TerminateProcess(GetCurrentProcess(), kParentGoneStatus);
  }
  return 0;
}

}  // namespace

// The job the parent puts this process in should end it with the parent
// (platform/win32/child_process.cc), but not every system enforces a
// job's end: the parent also hands over a handle to itself, which a thread
// of this process waits on.
bool EndWithParent() {
  const char* named = std::getenv(kParentProcessVariable);
  if (named == nullptr) return true;  // not started by ChildProcess: nothing to watch
  std::uintptr_t value = 0;
  const std::string_view text(named);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) return true;
  const auto parent = reinterpret_cast<HANDLE>(value);  // NOLINT(performance-no-int-to-ptr): a handle's value
  const DWORD now = WaitForSingleObject(parent, 0);
  if (now == WAIT_OBJECT_0) return false;
  if (now != WAIT_TIMEOUT) return true;  // not a handle this process can wait on
  HANDLE thread = CreateThread(nullptr, 64 * 1024, WatchParent, parent, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

// The parent has confined this process already: a restricted token, a job
// of one process without access to the desktop.
std::optional<std::string> ConfineThisProcess() { return std::nullopt; }

}  // namespace arrevance::platform
