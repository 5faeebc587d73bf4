// Whether the window can be shown: a display to show it on is named
// (DISPLAY for X11, WAYLAND_DISPLAY for Wayland), or a Qt platform has been
// chosen (QT_QPA_PLATFORM, "offscreen" among them).
#ifndef ARREVANCE_APP_WINDOW_DISPLAY_H_
#define ARREVANCE_APP_WINDOW_DISPLAY_H_

#include <functional>

namespace arrevance {

// getenv stands in for std::getenv; an empty variable counts as unset.
using EnvironmentReader = std::function<const char*(const char* name)>;
bool HasDisplay(const EnvironmentReader& getenv);
bool HasDisplay();  // this process's environment

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_DISPLAY_H_
