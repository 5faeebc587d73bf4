// The system's own registry, where it has one: on Windows the registry the
// Ostrelle application keeps its settings in (registry_win32.h); elsewhere
// none, and the settings come from a REGEDIT4 file (settings_file.h).
#ifndef ARREVANCE_SETTINGS_SYSTEM_REGISTRY_H_
#define ARREVANCE_SETTINGS_SYSTEM_REGISTRY_H_

#include <memory>

#include "settings/settings_store.h"

namespace arrevance {

// The system's registry as a store, or null where the system has none.
std::unique_ptr<SettingsStore> SystemRegistryStore();

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_SYSTEM_REGISTRY_H_
