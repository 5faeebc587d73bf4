#include "settings/registry_hive.h"

#include "settings/text_encoding.h"

namespace arrevance {

namespace {

std::u16string Folded(std::u16string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (char16_t unit : name) out.push_back(static_cast<char16_t>(FoldCase(unit)));
  return out;
}

}  // namespace

std::u16string RegistryHive::FoldedPath(std::u16string_view key_path) {
  std::u16string out;
  std::size_t start = 0;
  while (start <= key_path.size()) {
    std::size_t end = key_path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = key_path.size();
    if (end > start) {
      if (!out.empty()) out.push_back(u'\\');
      out += Folded(key_path.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

void RegistryHive::CreateKey(RegistryRoot root, std::u16string_view key_path) {
  const std::u16string path = FoldedPath(key_path);
  // The keys above it exist as well, the root's own key included.
  keys_.try_emplace({root, std::u16string()});
  for (std::size_t cut = path.find(u'\\'); cut != std::u16string::npos; cut = path.find(u'\\', cut + 1)) {
    keys_.try_emplace({root, path.substr(0, cut)});
  }
  keys_.try_emplace({root, path});
}

void RegistryHive::SetValue(RegistryRoot root, std::u16string_view key_path, std::u16string_view name,
                            RegistryValue value) {
  CreateKey(root, key_path);
  keys_[{root, FoldedPath(key_path)}].values[Folded(name)] = std::move(value);
}

void RegistryHive::DeleteKey(RegistryRoot root, std::u16string_view key_path) {
  const std::u16string path = FoldedPath(key_path);
  keys_.erase({root, path});
  // The keys below share the prefix path + '\', so they sort together.
  const std::u16string below = path.empty() ? path : path + u'\\';
  auto it = keys_.lower_bound({root, below});
  while (it != keys_.end() && it->first.first == root && it->first.second.starts_with(below)) {
    it = keys_.erase(it);
  }
}

void RegistryHive::DeleteValue(RegistryRoot root, std::u16string_view key_path, std::u16string_view name) {
  auto it = keys_.find({root, FoldedPath(key_path)});
  if (it != keys_.end()) it->second.values.erase(Folded(name));
}

bool RegistryHive::HasKey(RegistryRoot root, std::u16string_view key_path) const {
  return keys_.contains({root, FoldedPath(key_path)});
}

const RegistryValue* RegistryHive::FindValue(RegistryRoot root, std::u16string_view key_path,
                                             std::u16string_view name) const {
  auto key = keys_.find({root, FoldedPath(key_path)});
  if (key == keys_.end()) return nullptr;
  auto value = key->second.values.find(Folded(name));
  return value == key->second.values.end() ? nullptr : &value->second;
}

}  // namespace arrevance
