#include <windows.h>

#include "app/window/display.h"

namespace arrevance {

// On Windows the window system is the desktop of the session the program
// runs in: there is nothing to name and nothing to reach beyond it. A
// process without a visible window station (a service, a scheduled task
// without a logged-on user) has no desktop to show the window on.

bool HasDisplay(const EnvironmentReader& /*getenv*/) { return HasDisplay(); }

bool HasDisplay() {
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr) return false;
  USEROBJECTFLAGS flags{};
  if (GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) == 0) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

std::string NamedDisplay(const EnvironmentReader& /*getenv*/) { return "the desktop"; }

bool CanReachDisplay(int /*argc*/, char** /*argv*/, std::chrono::milliseconds /*timeout*/) { return true; }

}  // namespace arrevance
