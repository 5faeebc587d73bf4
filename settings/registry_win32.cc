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
  return HKEY_LOCAL_MACHINE;
}

// Closes the key on every way out.
class OpenKey {
 public:
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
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
  DWORD size = static_cast<DWORD>(capacity);
  const LSTATUS status =
      RegQueryValueExA(open.get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
  // ERROR_MORE_DATA: the value does not fit the buffer.
  if (status != ERROR_SUCCESS || size > capacity) return std::nullopt;
  buffer.resize(size);
  return AnsiValue{type, std::move(buffer)};
}

}  // namespace arrevance
