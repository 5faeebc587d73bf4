/*
 * Reads values from the live Windows registry through its ANSI calls. QueryValue and
 * OnlyInOtherView copy their arguments into terminated strings and open the key afresh on each
 * call, so the store holds no handle between calls. KeyName reads nothing from the registry and
 * only composes a name to show. RootKey and RootName must stay in step, since one opens the key
 * that the other spells out.
 */
#include "settings/registry_win32.h"

#include <windows.h>

#include <cassert>
#include <string>

namespace arrevance {

namespace {

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::kCurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::kLocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::kUsers: return HKEY_USERS;
    case RegistryRoot::kCurrentConfig: return HKEY_CURRENT_CONFIG;
  }
  // Reached only by a value outside the enumeration; RootName falls back to the same root.
  return HKEY_LOCAL_MACHINE;
}

const char* RootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegistryRoot::kCurrentUser: return "HKEY_CURRENT_USER";
    case RegistryRoot::kLocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::kUsers: return "HKEY_USERS";
    case RegistryRoot::kCurrentConfig: return "HKEY_CURRENT_CONFIG";
  }
  return "HKEY_LOCAL_MACHINE";
}

// Whether value_name exists under root\key_path in the view that view
// (KEY_WOW64_32KEY or KEY_WOW64_64KEY) selects.
bool ValueExists(RegistryRoot root, const std::string& key, const std::string& name, REGSAM view) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(RootKey(root), key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return false;
  // With no type, data or size pointer the call only tests whether the value exists, so no buffer
  // is needed.
  const LSTATUS status = RegQueryValueExA(handle, name.c_str(), nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

bool StartsWithSoftware(std::string_view key_path) {
  constexpr std::string_view kSoftware = "SOFTWARE\\";
  if (key_path.size() < kSoftware.size()) return false;
  for (std::size_t i = 0; i < kSoftware.size(); ++i) {
    const char c = key_path[i];
    // Folds ASCII letters to upper case to match kSoftware, whatever the locale.
    const char lower = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (lower != kSoftware[i]) return false;
  }
  return true;
}

// Closes the key on every way out.
class OpenKey {
 public:
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    // The handle is still null when the open failed, and then there is nothing to close.
    if (handle_ != nullptr) RegCloseKey(handle_);
  }
  HKEY* out() { return &handle_; }
  HKEY get() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
};

}  // namespace

std::optional<AnsiValue> Win32RegistryStore::QueryValue(RegistryRoot root, std::string_view key_path,
                                                        std::string_view value_name, std::size_t capacity) const {
  assert(capacity <= MAXDWORD);
  // The calls want terminated strings; a name with a zero inside names
  // nothing that exists.
  const std::string key(key_path);
  const std::string name(value_name);
  if (key.find('\0') != std::string::npos || name.find('\0') != std::string::npos) {
    return std::nullopt;
  }

  // Read access is all this program needs, and all an ordinary user is
  // granted under HKEY_LOCAL_MACHINE.
  OpenKey open;
  if (RegOpenKeyExA(RootKey(root), key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, open.out()) != ERROR_SUCCESS) {
    return std::nullopt;
  }

  std::string buffer(capacity, '\0');
  DWORD type = REG_NONE;
  // Goes in as the room in the buffer and comes back as the number of bytes the data take.
  DWORD size = static_cast<DWORD>(capacity);
  const LSTATUS status =
      RegQueryValueExA(open.get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
  // ERROR_MORE_DATA: the value does not fit the buffer.
  if (status != ERROR_SUCCESS || size > capacity) return std::nullopt;
  // Cuts the zero filling after the data. A terminating zero that is part of the stored data
  // stays, and ReadRegistryValue removes it.
  buffer.resize(size);
  return AnsiValue{type, std::move(buffer)};
}

std::string Win32RegistryStore::KeyName(RegistryRoot root, std::string_view key_path) const {
  // The 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE is its WOW6432Node
  // subkey when the 64-bit registry editor shows it.
  std::string name = std::string(RootName(root)) + "\\";
  // Nine is the length of "SOFTWARE\", kept as the caller wrote it: "Software\Ostrelle" gives
  // "HKEY_LOCAL_MACHINE\Software\WOW6432Node\Ostrelle". A bare "SOFTWARE" without the backslash is
  // left unchanged.
  if (root == RegistryRoot::kLocalMachine && StartsWithSoftware(key_path)) {
    name += std::string(key_path.substr(0, 9)) + "WOW6432Node\\" + std::string(key_path.substr(9));
  } else {
    name += key_path;
  }
  return name;
}

std::optional<std::string> Win32RegistryStore::OnlyInOtherView(RegistryRoot root, std::string_view key_path,
                                                               std::string_view value_name) const {
  const std::string key(key_path);
  const std::string name(value_name);
  if (key.find('\0') != std::string::npos || name.find('\0') != std::string::npos) return std::nullopt;
  // A value present in the 32-bit view gives nullopt even when the 64-bit view holds one too. On
  // 32-bit Windows both flags lead to the same keys, so the result is nullopt there as well.
  if (ValueExists(root, key, name, KEY_WOW64_32KEY) || !ValueExists(root, key, name, KEY_WOW64_64KEY)) {
    return std::nullopt;
  }
  return std::string(RootName(root)) + "\\" + key;
}

}  // namespace arrevance
