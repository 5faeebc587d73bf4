// The registry file parser on any bytes; a sound file's settings are then
// looked up as the database location does.
#include <string_view>

#include "settings/reg_file_parser.h"
#include "tests/fuzz/fuzz_entry.h"

namespace arrevance::fuzz {

int FuzzSettings(const std::uint8_t* data, std::size_t size) {
  const RegFileContents contents = ParseRegFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (contents.error) return 0;
  for (const std::u16string_view name : {u"Networkable", u"DatabaseLocation", u"APPPath"}) {
    const RegistryValue* value =
        contents.hive.FindValue(RegistryRoot::kLocalMachine, u"SOFTWARE\\Ostrelle\\Settings", name);
    if (value != nullptr) g_kept = value->data.size();
  }
  return 0;
}

}  // namespace arrevance::fuzz
