/*
 * Passes the platform layer's answer straight through, keeping no copy.
 */
#include "base/program_folder.h"

#include "platform/system.h"

namespace arrevance {

std::filesystem::path ProgramFolder() { return platform::ExecutableFolder(); }

}  // namespace arrevance
