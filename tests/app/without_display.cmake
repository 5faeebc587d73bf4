# The program started as a user starts it, on a machine without a display:
# it says so on standard error and prints the report of the demo database
# beside it instead of failing to start.
#   cmake -DPROGRAM=... -DEXPECTED=... -DHOME_FOLDER=... -P without_display.cmake
file(REMOVE_RECURSE "${HOME_FOLDER}")
file(MAKE_DIRECTORY "${HOME_FOLDER}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          "HOME=${HOME_FOLDER}" "ARREVANCE_REGISTRY=${HOME_FOLDER}/none.reg" "WINEPREFIX=${HOME_FOLDER}/no-wine"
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
if(NOT err MATCHES "^arrevance: no display \\(neither DISPLAY nor WAYLAND_DISPLAY is set\\); checking without the window\\.\n\n$")
  message(FATAL_ERROR "standard error:\n${err}")
endif()
