// Reading one registry value as text. ReadRegistryValue reads what the ANSI
// registry interface returns into a buffer of kRegistryBufferSize bytes and
// turns it into text by the value's type; ReadSetting reads a value of the
// Ostrelle application's settings with a default for one that cannot be read.
// Reading never fails: what cannot be read is "not found".
#ifndef ARREVANCE_SETTINGS_REGISTRY_READER_H_
#define ARREVANCE_SETTINGS_REGISTRY_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace arrevance {

// The size of the buffer a value is read into, its terminating zero included.
inline constexpr std::size_t kRegistryBufferSize = 1024;

// The key under HKEY_LOCAL_MACHINE that holds the sections of settings.
inline constexpr std::string_view kSettingsKey = "SOFTWARE\\Ostrelle";

// A stored text that stands for the empty text (letter case matters).
inline constexpr std::string_view kNullStringMarker = "vbNullString";

struct RegistryRead {
  bool found = false;
  std::string text;  // UTF-8

  friend bool operator==(const RegistryRead&, const RegistryRead&) = default;
};

// The value value_name of root\key_path as text. The data that the ANSI
// interface returns lose one terminating zero byte, if the last byte is zero
// (whatever the type). Then REG_SZ gives the data converted from the ANSI
// code page; REG_DWORD gives "&h" and each data byte from the last to the
// first as two upper-case hexadecimal digits (1 gives "&h000001"); any other
// type gives the empty text. Found is false, with the empty text, when the
// key or the value is missing or the data exceed kRegistryBufferSize bytes.
// key_path and value_name are UTF-8 and match without regard to letter case.
RegistryRead ReadRegistryValue(const SettingsStore& store, RegistryRoot root, std::string_view key_path,
                               std::string_view value_name);

// The text of value_name in HKEY_LOCAL_MACHINE\SOFTWARE\Ostrelle\<section>,
// or default_text when it cannot be read; a result of exactly
// "vbNullString", read or default, is the empty text.
std::string ReadSetting(const SettingsStore& store, std::string_view section, std::string_view value_name,
                        std::string_view default_text);

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_REGISTRY_READER_H_
