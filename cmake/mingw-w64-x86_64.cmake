# The cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX
# thread model, for std::thread): an ordinary CMake build with
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# The C and C++ runtimes are linked in statically, so the programs need
# nothing that Windows 10 does not have (KERNEL32 and the other system
# DLLs); the programs with the window need Qt's DLLs and the runtime DLLs
# beside them. ARREVANCE_WINDOWS_PREFIX may name folders (a list) of
# libraries built for Windows (GoogleTest, Qt), searched like the
# compiler's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
if(ARREVANCE_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ARREVANCE_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 and later: the process attributes and job limits used.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
# Static runtimes, except in a program whose ARREVANCE_SHARED_RUNTIME
# property is on: the programs that link Qt's DLLs share the C++ runtime
# DLLs those were built with (shipped beside them), so that one runtime
# serves the program and Qt.
add_link_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:ARREVANCE_SHARED_RUNTIME>>>:-static;-static-libgcc;-static-libstdc++>")

# Programs built here run under Wine where the build needs to run one.
find_program(ARREVANCE_WINE wine)
if(ARREVANCE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ARREVANCE_WINE})
endif()
