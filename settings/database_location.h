// The choice of the database file at start-up. A stand-alone installation
// keeps property.mdb beside the program or in the folder above it; a
// networkable one (setting "Networkable" not 0) keeps it where the setting
// "DatabaseLocation" says and, when no file is there, falls back to the file
// beside the program, then to the one in the Ostrelle application's folder
// (setting "APPPath"), and warns the user that it did. Paths in settings read
// from a Wine prefix are Windows paths and are first translated to the Unix
// paths of the same files.
#ifndef ARREVANCE_SETTINGS_DATABASE_LOCATION_H_
#define ARREVANCE_SETTINGS_DATABASE_LOCATION_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "errors/message_sink.h"
#include "settings/settings_store.h"

namespace arrevance {

inline constexpr std::string_view kDatabaseFileName = "property.mdb";
inline constexpr std::string_view kSettingsSection = "Settings";

// Whether the "Networkable" text marks a networkable installation: it denotes
// a whole number other than 0, written in decimal (an optional sign and
// digits) or as "&h" and hexadecimal digits, the form a REG_DWORD reads as;
// blanks around it are allowed. A text that denotes no whole number, the
// empty text included, counts as 0.
bool IsNetworkable(std::string_view text);

// "Unable to access " CR LF unreachable CR LF "Reverting back to " CR LF path.
std::string FallbackWarning(std::string_view unreachable, std::string_view path);

// The path of the database file to open, by the rules above; shows
// FallbackWarning through messages when a networkable installation falls
// back (whether or not the file it falls back to exists). program_folder is
// the folder holding the running program. Names are joined with the
// platform's separator. The returned path is not tested again after the last
// fall-back; it may name a missing file.
std::string ResolveDatabaseLocation(MessageSink& messages, const SettingsStore& settings,
                                    const std::filesystem::path& program_folder);

// Where ResolveDatabaseLocation looks for the database file with these
// settings, in its order, as one sentence for a user whose database could
// not be started: "property.mdb was looked for beside the program (/opt/a/bin),
// in the folder above it (/opt/a) and in the Ostrelle folder that the setting
// \"APPPath\" names (not set, so /property.mdb)." Shows nothing.
std::string DatabaseSearchText(const SettingsStore& settings, const std::filesystem::path& program_folder);

// Where the settings were looked for, when they come from the system's
// registry: "The settings were looked for under
// HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Ostrelle\Settings ...", and a
// second sentence naming the settings that exist only in the registry's
// other view, which is not read. Empty for a settings file. Shows nothing.
std::string SettingsPlaceText(const SettingsStore& settings);

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_DATABASE_LOCATION_H_
