/*
 * Opens inheritable handles through security attributes; the permission case is turned down
 * without calling open_it.
 */
#include "tests/support/awkward_files.h"

#include <windows.h>

namespace arrevance::test_support {

bool WithoutReadPermission(const std::filesystem::path& /*file*/, const std::filesystem::path& /*folder*/,
                           const std::function<void()>& /*open_it*/) {
  return false;
}

platform::NativeFile OpenInheritable(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  // Sharing only reads means that, while this handle is open, nobody else can open the file for
  // writing or deletion.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? platform::kNoFile : reinterpret_cast<platform::NativeFile>(handle);
}

}  // namespace arrevance::test_support
