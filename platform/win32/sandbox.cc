#include "platform/sandbox.h"

namespace arrevance::platform {

// The job the parent puts this process in ends it with the parent
// (platform/win32/child_process.cc).
bool EndWithParent() { return true; }

// The parent has confined this process already: a restricted token, a job
// of one process without access to the desktop.
std::optional<std::string> ConfineThisProcess() { return std::nullopt; }

}  // namespace arrevance::platform
