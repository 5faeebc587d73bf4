#include <windows.h>

#include "app/window/display.h"

namespace arrevance {

// On Windows the window system is the desktop of the session the program
// runs in: there is no variable that names it. A process without a visible
// window station (a service, a task run without a logged-on user) has no
// desktop to show the window on, and where the desktop cannot take a window
// (Wine without its X11 connection) creating one fails at once.

bool HasDisplay(const EnvironmentReader& /*getenv*/) { return HasDisplay(); }

bool HasDisplay() {
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr) return false;
  USEROBJECTFLAGS flags{};
  if (GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) == 0) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

std::string NamedDisplay(const EnvironmentReader& /*getenv*/) { return "the desktop"; }

bool CanReachDisplay(int /*argc*/, char** /*argv*/, std::chrono::milliseconds /*timeout*/) {
  // A top-level window of the system's own class, never shown.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return false;
  DestroyWindow(window);
  return true;
}

}  // namespace arrevance
