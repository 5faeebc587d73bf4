// Whether the window can be shown: a display to show it on is named
// (DISPLAY for X11, WAYLAND_DISPLAY for Wayland), or a Qt platform has been
// chosen (QT_QPA_PLATFORM, "offscreen" among them); and whether the display
// named can be reached, which only starting the window system's connection
// tells.
#ifndef ARREVANCE_APP_WINDOW_DISPLAY_H_
#define ARREVANCE_APP_WINDOW_DISPLAY_H_

#include <chrono>
#include <functional>
#include <string>

namespace arrevance {

// getenv stands in for std::getenv; an empty variable counts as unset.
using EnvironmentReader = std::function<const char*(const char* name)>;
bool HasDisplay(const EnvironmentReader& getenv);
bool HasDisplay();  // this process's environment

// The display the environment names, for messages: "DISPLAY=:0",
// "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb", those set joined by
// ", "; empty when none is.
std::string NamedDisplay(const EnvironmentReader& getenv);

// Whether Qt can start its window system here as the program would: tried
// in a child process, so that a display that cannot be reached (which Qt
// answers by ending the process) ends only the child. A child that has not
// answered within timeout counts as not reached. argc and argv as given to
// main.
bool CanReachDisplay(int argc, char** argv, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_DISPLAY_H_
