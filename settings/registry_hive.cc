/*
 * Keeps the tree of keys with names folded to one letter case, so that every look-up is a plain
 * map search. Methods reach a key by walking the names of its path from the root: CreateKey and
 * SetValue through Make, which adds what is missing, the others through Find, which gives up at
 * the first gap and adds nothing.
 */
#include "settings/registry_hive.h"

#include <cassert>
#include <string>

#include "settings/text_encoding.h"

namespace arrevance {

namespace {

// Only the folded form is stored, so the spelling a name was given with is lost.
std::u16string Folded(std::u16string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (char16_t unit : name) out.push_back(static_cast<char16_t>(FoldCase(unit)));
  return out;
}

}  // namespace

namespace {

// Calls each(name) for every non-empty name of key_path, in order, while
// each returns true; false when one did not.
template <typename Each>
bool ForEachName(std::u16string_view key_path, Each each) {
  std::size_t start = 0;
  // After the last name start is one past the size, which ends the loop. An empty path calls each
  // for nothing and returns true, so it leads to the root's own key.
  while (start <= key_path.size()) {
    std::size_t end = key_path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = key_path.size();
    if (end > start && !each(key_path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// Splits the last non-empty name off key_path: the path above it and the
// name; the name is empty when key_path has none.
std::pair<std::u16string_view, std::u16string_view> SplitLast(std::u16string_view key_path) {
  while (!key_path.empty() && key_path.back() == u'\\') key_path.remove_suffix(1);
  // "a\b\" splits into "a" and "b"; "a" alone gives an empty path, whose key is the root's.
  const std::size_t slash = key_path.rfind(u'\\');
  if (slash == std::u16string_view::npos) return {std::u16string_view(), key_path};
  return {key_path.substr(0, slash), key_path.substr(slash + 1)};
}

}  // namespace

// The depth limit also bounds the recursion when a key is destroyed, as each key owns those below
// it.
std::optional<std::string> RegistryHive::KeyPathFault(std::u16string_view key_path) {
  std::size_t depth = 0;
  std::optional<std::string> fault;
  (void)ForEachName(key_path, [&](std::u16string_view name) {
    if (name.size() > kMaxKeyNameLength) {
      fault = "Key name longer than " + std::to_string(kMaxKeyNameLength) + " characters";
    } else if (++depth > kMaxKeyDepth) {
      fault = "Key path deeper than " + std::to_string(kMaxKeyDepth) + " levels";
    }
    // Stops at the first fault, which is the one reported.
    return !fault;
  });
  return fault;
}

RegistryHive::Key& RegistryHive::Make(RegistryRoot root, std::u16string_view key_path) {
  assert(!KeyPathFault(key_path));
  // Creates the root's entry even for an empty path, after which empty() is false.
  Key* key = &roots_[root];
  (void)ForEachName(key_path, [&](std::u16string_view name) {
    // A new entry starts as a null pointer and is filled at once, so Find can follow the pointers
    // it meets without a test.
    std::unique_ptr<Key>& subkey = key->subkeys[Folded(name)];
    if (!subkey) subkey = std::make_unique<Key>();
    key = subkey.get();
    return true;
  });
  return *key;
}

template <typename Self>
auto RegistryHive::Find(Self& self, RegistryRoot root, std::u16string_view key_path) {
  auto it = self.roots_.find(root);
  // Points to a const Key when self is const, so one body serves both readers and writers.
  auto* key = it == self.roots_.end() ? nullptr : &it->second;
  if (key == nullptr) return key;
  const bool found = ForEachName(key_path, [&](std::u16string_view name) {
    auto subkey = key->subkeys.find(Folded(name));
    if (subkey == key->subkeys.end()) return false;
    key = subkey->second.get();
    return true;
  });
  return found ? key : nullptr;
}

void RegistryHive::CreateKey(RegistryRoot root, std::u16string_view key_path) { (void)Make(root, key_path); }

void RegistryHive::SetValue(RegistryRoot root, std::u16string_view key_path, std::u16string_view name,
                            RegistryValue value) {
  Make(root, key_path).values[Folded(name)] = std::move(value);
}

void RegistryHive::DeleteKey(RegistryRoot root, std::u16string_view key_path) {
  const auto [above, name] = SplitLast(key_path);
  if (name.empty()) {
    // The root's own key: everything under it goes.
    roots_.erase(root);
    return;
  }
  // Erasing the entry in the parent frees the key with all below it; a missing parent or name
  // changes nothing.
  if (Key* parent = Find(*this, root, above)) parent->subkeys.erase(Folded(name));
}

void RegistryHive::DeleteValue(RegistryRoot root, std::u16string_view key_path, std::u16string_view name) {
  if (Key* key = Find(*this, root, key_path)) key->values.erase(Folded(name));
}

bool RegistryHive::HasKey(RegistryRoot root, std::u16string_view key_path) const {
  return Find(*this, root, key_path) != nullptr;
}

const RegistryValue* RegistryHive::FindValue(RegistryRoot root, std::u16string_view key_path,
                                             std::u16string_view name) const {
  const Key* key = Find(*this, root, key_path);
  if (key == nullptr) return nullptr;
  auto value = key->values.find(Folded(name));
  return value == key->values.end() ? nullptr : &value->second;
}

}  // namespace arrevance
