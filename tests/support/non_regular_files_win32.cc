/*
 * Answers false to each request without touching the path, which tells the calling test to skip.
 */
#include "tests/support/non_regular_files.h"

namespace arrevance::test_support {

bool MakeFifo(const std::filesystem::path& /*path*/) { return false; }

bool MakeSocket(const std::filesystem::path& /*path*/) { return false; }

bool MakeNullDevice(const std::filesystem::path& /*path*/) { return false; }

}  // namespace arrevance::test_support
