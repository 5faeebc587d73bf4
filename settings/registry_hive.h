// A RegistryHive is a registry held in memory: keys under the predefined
// roots, each with named values, the way the registry stores them (string
// types as UTF-16LE bytes). Key and value names match without regard to
// letter case. A key exists once it, or any key below it, has been created.
#ifndef ARREVANCE_SETTINGS_REGISTRY_HIVE_H_
#define ARREVANCE_SETTINGS_REGISTRY_HIVE_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/settings_store.h"

namespace arrevance {

// A value as the registry stores it.
struct RegistryValue {
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;

  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

class RegistryHive {
 public:
  // key_path is a list of key names separated by backslashes; empty names
  // (a doubled, leading or trailing backslash) are skipped.
  void CreateKey(RegistryRoot root, std::u16string_view key_path);
  // Creates the key when needed; replaces a value of the same name.
  void SetValue(RegistryRoot root, std::u16string_view key_path, std::u16string_view name, RegistryValue value);
  // Removes the key and every key below it; nothing when there is none.
  void DeleteKey(RegistryRoot root, std::u16string_view key_path);
  void DeleteValue(RegistryRoot root, std::u16string_view key_path, std::u16string_view name);

  bool HasKey(RegistryRoot root, std::u16string_view key_path) const;
  // nullptr when the key or the value does not exist. The pointer is valid
  // until the hive next changes.
  const RegistryValue* FindValue(RegistryRoot root, std::u16string_view key_path, std::u16string_view name) const;

  bool empty() const { return keys_.empty(); }

 private:
  struct Key {
    std::map<std::u16string, RegistryValue> values;  // by folded name
  };
  using KeyId = std::pair<RegistryRoot, std::u16string>;  // root, folded path

  static std::u16string FoldedPath(std::u16string_view key_path);

  std::map<KeyId, Key> keys_;
};

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_REGISTRY_HIVE_H_
