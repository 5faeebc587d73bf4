// Files that are not regular files, made where the system has them, for
// tests of what the program does when one stands where it expects a file: a
// FIFO, a listening socket, a device node. Each answers false where the
// system cannot make one (Windows has no FIFOs or device nodes in its file
// system), and the test then says so and skips.
#ifndef ARREVANCE_TESTS_SUPPORT_NON_REGULAR_FILES_H_
#define ARREVANCE_TESTS_SUPPORT_NON_REGULAR_FILES_H_

#include <filesystem>

namespace arrevance::test_support {

// Makes a FIFO at path.
bool MakeFifo(const std::filesystem::path& path);

// Makes a listening local socket at path; it lives until the process ends.
bool MakeSocket(const std::filesystem::path& path);

// Makes a character device at path that is the system's null device (only
// root may).
bool MakeNullDevice(const std::filesystem::path& path);

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_NON_REGULAR_FILES_H_
