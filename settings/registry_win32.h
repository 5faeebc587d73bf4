// The real Windows registry as a SettingsStore, read through the ANSI
// registry interface (RegOpenKeyExA, RegQueryValueExA, RegCloseKey). Keys are
// opened for reading only, in the 32-bit view of the registry, which is where
// the Ostrelle application (a 32-bit program) keeps its settings on 64-bit
// Windows. Built on Windows only.
#ifndef ARREVANCE_SETTINGS_REGISTRY_WIN32_H_
#define ARREVANCE_SETTINGS_REGISTRY_WIN32_H_

#include "settings/settings_store.h"

namespace arrevance {

class Win32RegistryStore : public SettingsStore {
 public:
  std::optional<AnsiValue> QueryValue(RegistryRoot root, std::string_view key_path, std::string_view value_name,
                                      std::size_t capacity) const override;
  std::string KeyName(RegistryRoot root, std::string_view key_path) const override;
  std::optional<std::string> OnlyInOtherView(RegistryRoot root, std::string_view key_path,
                                             std::string_view value_name) const override;
};

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_REGISTRY_WIN32_H_
