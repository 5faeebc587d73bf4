/*
 * Defines the hook as an empty function, so calling it changes nothing.
 */
#include "reader/reader_hooks.h"

namespace arrevance::jet {

void AfterReaderConfined() {}

}  // namespace arrevance::jet
