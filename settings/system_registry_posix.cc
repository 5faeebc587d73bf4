/*
 * Returns null, which makes LoadSettings turn to a settings file.
 */
#include "settings/system_registry.h"

namespace arrevance {

std::unique_ptr<SettingsStore> SystemRegistryStore() { return nullptr; }

}  // namespace arrevance
