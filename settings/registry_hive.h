// A RegistryHive is a registry held in memory: keys under the predefined
// roots, each with named values, the way the registry stores them (string
// types as UTF-16LE bytes). Key and value names match without regard to
// letter case. A key exists once it, or any key below it, has been created.
//
// Keys are held as a tree, each key knowing its own name only: a path of
// many levels costs its names once, not once per key above it. Not
// thread-safe for writing; const use from several threads is safe.
#ifndef ARREVANCE_SETTINGS_REGISTRY_HIVE_H_
#define ARREVANCE_SETTINGS_REGISTRY_HIVE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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
  // Windows' own limits on a key path: a name of at most 255 characters
  // (UTF-16 units), at most 512 levels below the root.
  static constexpr std::size_t kMaxKeyNameLength = 255;
  static constexpr std::size_t kMaxKeyDepth = 512;

  // Why key_path lies beyond those limits ("Key name longer than 255
  // characters", ...), or nothing.
  static std::optional<std::string> KeyPathFault(std::u16string_view key_path);

  // key_path is a list of key names separated by backslashes; empty names
  // (a doubled, leading or trailing backslash) are skipped.
  // REQUIRES (CreateKey, SetValue): !KeyPathFault(key_path).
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

  bool empty() const { return roots_.empty(); }

 private:
  struct Key {
    std::map<std::u16string, RegistryValue> values;          // by folded name
    std::map<std::u16string, std::unique_ptr<Key>> subkeys;  // by folded name
  };

  // The key at key_path, made with the keys above it when missing.
  Key& Make(RegistryRoot root, std::u16string_view key_path);
  // The key at key_path in self (a hive, const or not); nullptr when there
  // is none.
  template <typename Self>
  static auto Find(Self& self, RegistryRoot root, std::u16string_view key_path);

  std::map<RegistryRoot, Key> roots_;
};

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_REGISTRY_HIVE_H_
