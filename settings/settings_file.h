// The settings file: where the Ostrelle application's registry settings are
// found on a system without the Windows registry, and the store that reads
// them. The first of these that applies is used:
//
//   1. the file named by the environment variable ARREVANCE_REGISTRY, when it
//      is set and not empty;
//   2. the Wine prefix's system.reg ($WINEPREFIX, or ~/.wine when that is not
//      set), when the file exists;
//   3. /etc/ostrelle/settings.reg.
//
// The file is a registry export or a Wine registry file (reg_file_parser.h).
// A file that sits in a Wine prefix (its folder has a dosdevices folder) holds
// Windows paths that lead into that prefix's drives (wine_paths.h). A file
// that is missing, unreadable or damaged gives no settings: every value reads
// as not found.
#ifndef ARREVANCE_SETTINGS_SETTINGS_FILE_H_
#define ARREVANCE_SETTINGS_SETTINGS_FILE_H_

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "settings/reg_file_parser.h"
#include "settings/registry_hive.h"
#include "settings/settings_store.h"

namespace arrevance {

inline constexpr const char* kRegistryFileVariable = "ARREVANCE_REGISTRY";
inline constexpr const char* kSystemSettingsFile = "/etc/ostrelle/settings.reg";

// A settings file larger than this is not read.
inline constexpr std::size_t kMaxSettingsFileBytes = 64u << 20;

// The settings of one file, held in memory.
class FileSettingsStore : public SettingsStore {
 public:
  // No settings.
  FileSettingsStore() = default;
  FileSettingsStore(RegistryHive hive, std::optional<std::filesystem::path> wine_prefix)
      : hive_(std::move(hive)), wine_prefix_(std::move(wine_prefix)) {}

  std::optional<AnsiValue> QueryValue(RegistryRoot root, std::string_view key_path, std::string_view value_name,
                                      std::size_t capacity) const override;
  std::optional<std::filesystem::path> WinePrefix() const override { return wine_prefix_; }

  // Why the file gave no settings, when it was damaged; for diagnostics only.
  const std::optional<RegFileError>& damage() const { return damage_; }
  void set_damage(RegFileError error) { damage_ = std::move(error); }

 private:
  RegistryHive hive_;
  std::optional<std::filesystem::path> wine_prefix_;
  std::optional<RegFileError> damage_;
};

struct SettingsFileLocation {
  std::filesystem::path file;
  // Set when the file lies in a Wine prefix: the prefix's folder.
  std::optional<std::filesystem::path> wine_prefix;
};

// The value of an environment variable, nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The settings file that applies, by the rules above. system_file stands in
// for /etc/ostrelle/settings.reg.
SettingsFileLocation FindSettingsFile(const EnvironmentLookup& environment,
                                      const std::filesystem::path& system_file = kSystemSettingsFile);

// The folder holding file when it is a Wine prefix (has a dosdevices folder).
std::optional<std::filesystem::path> WinePrefixOf(const std::filesystem::path& file);

// Reads and parses the file; never fails (see above).
FileSettingsStore LoadSettingsFile(const SettingsFileLocation& location);

// The settings of this process: on Windows the registry, unless
// ARREVANCE_REGISTRY names a file; elsewhere the settings file that the
// process's environment selects.
std::unique_ptr<SettingsStore> LoadSettings();

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_SETTINGS_FILE_H_
