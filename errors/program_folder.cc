// Where the running executable lives.
#include "errors/error_report.h"
#include "platform/system.h"

namespace arrevance {

std::filesystem::path ProgramFolder() { return platform::ExecutableFolder(); }

}  // namespace arrevance
