// Files the bad-input tests put in place of a database where the system has
// them: the special files of non_regular_files.h, and a file the program may not
// read. Each answers false
// where the system cannot make one (Windows has no FIFOs in its file
// system, and Wine does not enforce a file's access control list), and the
// test then says so and skips.
#ifndef ARREVANCE_TESTS_SUPPORT_AWKWARD_FILES_H_
#define ARREVANCE_TESTS_SUPPORT_AWKWARD_FILES_H_

#include <filesystem>
#include <functional>

#include "platform/read_only_file.h"
#include "tests/support/non_regular_files.h"

namespace arrevance::test_support {

// Takes every permission to read file away (folder, which holds it, stays
// searchable) and runs open_it as a user to whom that applies (root reads
// any file: there it runs as nobody, the effective ids given back after).
bool WithoutReadPermission(const std::filesystem::path& file, const std::filesystem::path& folder,
                           const std::function<void()>& open_it);

// Opens path for reading as a handle (descriptor) that programs started
// from here would inherit unless told not to; kNoFile on failure. The
// caller closes it (platform::ReadOnlyFile takes it).
platform::NativeFile OpenInheritable(const std::filesystem::path& path);

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_AWKWARD_FILES_H_
