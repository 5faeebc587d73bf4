/*
 * Turns registry data into UTF-8 text. ReadSetting joins kSettingsKey and the section into a key
 * path and goes through ReadRegistryValue, which converts both names to the ANSI code page,
 * queries the store and picks a conversion by the value's type. No state is kept between calls.
 */
#include "settings/registry_reader.h"

#include <optional>

#include "settings/text_encoding.h"

namespace arrevance {

namespace {

// Registry DWORDs are stored low byte first, so walking backwards puts the high digits first: data
// 34 12 00, one zero already dropped, give "&h001234".
std::string DwordText(std::string_view data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "&h";
  for (auto it = data.rbegin(); it != data.rend(); ++it) {
    const auto byte = static_cast<unsigned char>(*it);
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace

RegistryRead ReadRegistryValue(const SettingsStore& store, RegistryRoot root, std::string_view key_path,
                               std::string_view value_name) {
  std::optional<AnsiValue> value =
      store.QueryValue(root, Utf8ToAnsi(key_path), Utf8ToAnsi(value_name), kRegistryBufferSize);
  if (!value) return {};

  std::string_view data = value->data;
  // One terminating zero goes, whatever the type. Data of no bytes at all
  // have nothing to drop and read as they are: a REG_SZ gives the empty text.
  if (!data.empty() && data.back() == '\0') data.remove_suffix(1);

  switch (value->type) {
    case kRegSz: return {true, AnsiToUtf8(data)};
    case kRegDword: return {true, DwordText(data)};
    default: return {true, std::string()};
  }
}

std::string ReadSetting(const SettingsStore& store, std::string_view section, std::string_view value_name,
                        std::string_view default_text) {
  const std::string key_path = std::string(kSettingsKey) + "\\" + std::string(section);
  RegistryRead read = ReadRegistryValue(store, RegistryRoot::kLocalMachine, key_path, value_name);
  // The default replaces only a value that was not found; one that is found but empty stays empty.
  std::string text = read.found ? std::move(read.text) : std::string(default_text);
  if (text == kNullStringMarker) text.clear();
  return text;
}

}  // namespace arrevance
