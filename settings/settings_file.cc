#include "settings/settings_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "settings/system_registry.h"
#include "settings/text_encoding.h"

namespace arrevance {

namespace {

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The file's bytes; nullopt when it is no regular file, larger than a
// settings file may be, or cannot be read to its end, whatever the reason
// (a read the system refuses, as /proc/self/mem's is; memory).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  if (!IsRegularFile(path)) return std::nullopt;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // By the bytes read, not by the size the system gives: a file of /proc
    // says 0 and holds more.
    std::string bytes;
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
      if (bytes.size() > kMaxSettingsFileBytes) return std::nullopt;
      if (!in) break;
    }
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (...) {
    // The C++ library reports some failed reads by throwing.
    return std::nullopt;
  }
}

std::optional<std::string> NonEmpty(const EnvironmentLookup& environment, const char* name) {
  std::optional<std::string> value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// SOFTWARE\<rest> -> SOFTWARE\Wow6432Node\<rest>; nullopt for a path
// outside SOFTWARE or already inside Wow6432Node.
std::optional<std::u16string> Wow64Path(std::u16string_view key) {
  const std::size_t slash = key.find(u'\\');
  if (slash == std::u16string_view::npos) return std::nullopt;
  const std::u16string_view rest = key.substr(slash + 1);
  if (!NamesEqualIgnoringCase(key.substr(0, slash), u"SOFTWARE") ||
      NamesEqualIgnoringCase(rest.substr(0, rest.find(u'\\')), u"Wow6432Node")) {
    return std::nullopt;
  }
  return u"SOFTWARE\\Wow6432Node\\" + std::u16string(rest);
}

}  // namespace

std::optional<AnsiValue> FileSettingsStore::QueryValue(RegistryRoot root, std::string_view key_path,
                                                       std::string_view value_name, std::size_t capacity) const {
  // The registry keeps names as UTF-16; the ANSI interface converts the
  // names it is given, and the string data it returns.
  std::u16string key = AnsiToUtf16(key_path);
  // The Ostrelle application is a 32-bit program: on a 64-bit system (a
  // 64-bit Wine prefix, an export from 64-bit Windows) its part of SOFTWARE
  // lies under SOFTWARE\Wow6432Node, and that is read when it is there.
  if (root == RegistryRoot::kLocalMachine) {
    std::optional<std::u16string> redirected = Wow64Path(key);
    if (redirected && hive_.HasKey(root, *redirected)) key = std::move(*redirected);
  }
  const RegistryValue* value = hive_.FindValue(root, key, AnsiToUtf16(value_name));
  if (value == nullptr) return std::nullopt;

  AnsiValue result;
  result.type = value->type;
  if (IsStringType(value->type)) {
    std::u16string units;
    units.reserve(value->data.size() / 2);
    for (std::size_t i = 0; i + 1 < value->data.size(); i += 2) {
      units.push_back(static_cast<char16_t>(value->data[i] | value->data[i + 1] << 8));
    }
    result.data = Utf16ToAnsi(units);
  } else {
    result.data.assign(value->data.begin(), value->data.end());
  }
  if (result.data.size() > capacity) return std::nullopt;
  return result;
}

std::optional<std::filesystem::path> WinePrefixOf(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder / "dosdevices", ec)) return std::nullopt;
  return folder;
}

SettingsFileLocation FindSettingsFile(const EnvironmentLookup& environment, const std::filesystem::path& system_file) {
  std::filesystem::path file;
  if (std::optional<std::string> named = NonEmpty(environment, kRegistryFileVariable)) {
    file = *named;
  } else {
    std::optional<std::filesystem::path> prefix;
    if (std::optional<std::string> wine = NonEmpty(environment, "WINEPREFIX")) {
      prefix = *wine;
    } else if (std::optional<std::string> home = NonEmpty(environment, "HOME")) {
      prefix = std::filesystem::path(*home) / ".wine";
    }
    if (prefix && IsRegularFile(*prefix / "system.reg")) {
      file = *prefix / "system.reg";
    } else {
      file = system_file;
    }
  }
  return {file, WinePrefixOf(file)};
}

FileSettingsStore LoadSettingsFile(const SettingsFileLocation& location) {
  std::optional<std::string> bytes = ReadWholeFile(location.file);
  if (!bytes) return FileSettingsStore();
  RegFileContents contents = ParseRegFile(*bytes);
  if (contents.error) {
    FileSettingsStore store;
    store.set_damage(std::move(*contents.error));
    return store;
  }
  return FileSettingsStore(std::move(contents.hive), location.wine_prefix);
}

std::unique_ptr<SettingsStore> LoadSettings() {
  const EnvironmentLookup environment = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  // A settings file named by ARREVANCE_REGISTRY stands in for the system's
  // registry; without one the system's is read where there is one.
  if (!NonEmpty(environment, kRegistryFileVariable)) {
    if (std::unique_ptr<SettingsStore> registry = SystemRegistryStore()) return registry;
  }
  return std::make_unique<FileSettingsStore>(LoadSettingsFile(FindSettingsFile(environment)));
}

}  // namespace arrevance
