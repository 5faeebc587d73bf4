// A SettingsStore is the registry as this program sees it: through the ANSI
// registry interface, read only. It answers one question (open a key for
// reading, read one value into a buffer of a given size, close the key) and
// says whether the paths stored in it are Windows paths of a Wine prefix.
//
// Two stores exist: the settings file (settings_file.h), a registry export or
// a Wine prefix's system.reg, and on Windows the real registry
// (registry_win32.h).
#ifndef ARREVANCE_SETTINGS_SETTINGS_STORE_H_
#define ARREVANCE_SETTINGS_SETTINGS_STORE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace arrevance {

// The predefined keys a registry path starts from.
enum class RegistryRoot {
  kClassesRoot,
  kCurrentUser,
  kLocalMachine,
  kUsers,
  kCurrentConfig,
};

// Registry value types (the numbers are the registry's own).
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

// The types whose data the registry keeps as UTF-16 text and the ANSI
// interface converts to the ANSI code page.
constexpr bool IsStringType(std::uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// One value as the ANSI interface returns it: its type and its data bytes,
// string types already in the ANSI code page (with whatever terminating zero
// the stored data have).
struct AnsiValue {
  std::uint32_t type = kRegNone;
  std::string data;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // Opens root\key_path for reading, reads value_name into a buffer of
  // capacity bytes and closes the key again. key_path and value_name are in
  // the ANSI code page and match without regard to letter case; an empty
  // value_name names the key's default value. Returns nullopt when the key
  // cannot be opened, the value does not exist or its data need more than
  // capacity bytes.
  virtual std::optional<AnsiValue> QueryValue(RegistryRoot root, std::string_view key_path, std::string_view value_name,
                                              std::size_t capacity) const = 0;

  // The Wine prefix whose drives the Windows paths in these settings refer
  // to; nullopt when paths in the settings are this machine's own.
  virtual std::optional<std::filesystem::path> WinePrefix() const { return std::nullopt; }

  // The key root\key_path as a user finds it in the system's registry
  // editor, the view this store reads included
  // ("HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Ostrelle\Settings"); empty for
  // a store that is not the system's registry.
  virtual std::string KeyName(RegistryRoot /*root*/, std::string_view /*key_path*/) const { return {}; }

  // Whether value_name cannot be read where this store looks but exists in
  // the registry's other view (on 64-bit Windows, the 64-bit one), where a
  // user may have put it by mistake; the other view's key name in that case.
  virtual std::optional<std::string> OnlyInOtherView(RegistryRoot /*root*/, std::string_view /*key_path*/,
                                                     std::string_view /*value_name*/) const {
    return std::nullopt;
  }
};

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_SETTINGS_STORE_H_
