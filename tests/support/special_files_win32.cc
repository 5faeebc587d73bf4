/*
 * Reports both special file set-ups as unavailable by returning false, touching no file and never
 * calling open_it.
 */
#include "tests/support/special_files.h"

namespace arrevance::testing {

bool MakeFifo(const std::filesystem::path& /*path*/) { return false; }

bool WithoutReadPermission(const std::filesystem::path& /*file*/,
                           const std::filesystem::path& /*folder*/,
                           const std::function<void()>& /*open_it*/) {
  return false;
}

}  // namespace arrevance::testing
