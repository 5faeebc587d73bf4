# The program started as a user starts it, on a machine without a display it
# can use: it says so on standard error and prints the report of the demo
# database beside it instead of failing to start.
#   cmake -DPROGRAM=... -DEXPECTED=... -DHOME_FOLDER=... [-DCASE=...] -P without_display.cmake
# CASE: "none" (the default: no display is named), "x11" (DISPLAY names a
# display no server serves), "wayland" (WAYLAND_DISPLAY names no compositor,
# the Wayland platform chosen), "wayland_only" (the same, no platform chosen).
if(NOT CASE)
  set(CASE none)
endif()
file(REMOVE_RECURSE "${HOME_FOLDER}")
file(MAKE_DIRECTORY "${HOME_FOLDER}/runtime")
set(display_env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
set(expected_err "^arrevance: no display \\(neither DISPLAY nor WAYLAND_DISPLAY is set\\); checking without the window\\.\n\n$")
if(CASE STREQUAL "x11")
  # A display number whose socket is not there.
  set(display 987)
  while(EXISTS "/tmp/.X11-unix/X${display}")
    math(EXPR display "${display} + 1")
  endwhile()
  set(display_env ${display_env} "DISPLAY=:${display}")
  set(expected_err "^arrevance: the display cannot be reached \\(DISPLAY=:${display}\\); checking without the window\\.\n\n$")
elseif(CASE STREQUAL "wayland_only")
  # No platform chosen: Qt tries its default with no display to use.
  set(display_env ${display_env} "WAYLAND_DISPLAY=no-compositor")
  set(expected_err "^arrevance: the display cannot be reached \\(WAYLAND_DISPLAY=no-compositor\\); checking without the window\\.\n\n$")
elseif(CASE STREQUAL "wayland")
  set(display_env ${display_env} "WAYLAND_DISPLAY=no-compositor" "QT_QPA_PLATFORM=wayland")
  set(expected_err "^arrevance: the display cannot be reached \\(WAYLAND_DISPLAY=no-compositor, QT_QPA_PLATFORM=wayland\\); checking without the window\\.\n\n$")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${display_env}
          "HOME=${HOME_FOLDER}" "XDG_RUNTIME_DIR=${HOME_FOLDER}/runtime"
          "ARREVANCE_REGISTRY=${HOME_FOLDER}/none.reg" "WINEPREFIX=${HOME_FOLDER}/no-wine"
          "${PROGRAM}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(READ "${EXPECTED}" expected)
string(REPLACE "\r\n" "\n" expected "${expected}")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit status ${status}, not 1 (variances listed); standard error:\n${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "report:\n${out}\nexpected:\n${expected}")
endif()
if(NOT err MATCHES "${expected_err}")
  message(FATAL_ERROR "standard error:\n${err}")
endif()
