/*
 * Supplies a new Win32RegistryStore, owned by the caller, as the system's registry.
 */
#include "settings/system_registry.h"

#include "settings/registry_win32.h"

namespace arrevance {

std::unique_ptr<SettingsStore> SystemRegistryStore() { return std::make_unique<Win32RegistryStore>(); }

}  // namespace arrevance
