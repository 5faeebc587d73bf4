#include "app/window/display.h"

#include <cstdlib>

namespace arrevance {

bool HasDisplay(const EnvironmentReader& getenv) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool HasDisplay() {
  return HasDisplay([](const char* name) { return std::getenv(name); });
}

}  // namespace arrevance
