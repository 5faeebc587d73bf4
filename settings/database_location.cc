/*
 * Picks the path of the database file to open from the settings and from which files exist, and
 * words the texts that tell a user where the file and the settings were looked for.
 * ResolveDatabaseLocation and DatabaseSearchText each build a SettingPaths over the caller's
 * store, read the "Networkable" text through it and let IsNetworkable choose the branch. The two
 * keep separate copies of the search rules, so a change to the places searched in one has to be
 * made in the other as well. SettingsPlaceText stands apart and asks the store directly about
 * registry keys.
 */
#include "settings/database_location.h"

#include <optional>

#include "base/file_exists.h"
#include "base/visible_text.h"
#include "settings/registry_reader.h"
#include "settings/wine_paths.h"

namespace arrevance {

namespace {

constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// folder, the platform's separator (unless folder ends with one) and name.
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder also gets a separator, so an unset folder yields a path at the root, such as
  // /property.mdb, not one relative to the current directory. '/' is accepted as an ending even
  // where the preferred separator is a backslash.
  if (path.empty() || (path.back() != kSeparator && path.back() != '/')) path.push_back(kSeparator);
  path += name;
  return path;
}

// Reads the settings that name files, as paths of this machine.
class SettingPaths {
 public:
  // Holds the store by reference, so the store must outlive this object. The Wine prefix is asked
  // for once, here, and decides for every later call whether Windows paths are translated.
  explicit SettingPaths(const SettingsStore& settings) : settings_(settings), wine_prefix_(settings.WinePrefix()) {}

  std::string Read(std::string_view value_name, std::string_view default_text) const {
    return ReadSetting(settings_, kSettingsSection, value_name, default_text);
  }

  // The text of a setting as a path of this machine.
  std::string Local(const std::string& path) const {
    if (wine_prefix_ && IsWindowsPath(path)) return WindowsPathToUnix(*wine_prefix_, path);
    return path;
  }

  // The database file in the Ostrelle application's folder. A Windows folder
  // is joined the Windows way before it is translated, so that the file name
  // too is matched as Wine matches it.
  // The APPPath folder as set, empty when it is not.
  std::string AppFolder() const { return Read("APPPath", ""); }

  std::string FileInAppFolder() const {
    const std::string folder = Read("APPPath", "");
    if (wine_prefix_ && IsWindowsPath(folder)) {
      return WindowsPathToUnix(*wine_prefix_, folder + "\\" + std::string(kDatabaseFileName));
    }
    return JoinPath(folder, kDatabaseFileName);
  }

 private:
  const SettingsStore& settings_;
  std::optional<std::filesystem::path> wine_prefix_;
};

}  // namespace

bool IsNetworkable(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // The digit test is chosen by prefix: "&h1F" is checked as hexadecimal, "-12" as decimal. A sign
  // is dropped only in the decimal form, so "&h-1" is refused.
  bool (*is_digit)(char) = IsDigit;
  if (text.size() >= 2 && text[0] == '&' && (text[1] == 'h' || text[1] == 'H')) {
    text.remove_prefix(2);
    is_digit = IsHexDigit;
  } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    text.remove_prefix(1);
  }
  // Catches blank text as well as a bare "&h" or "+", which have no digits left.
  if (text.empty()) return false;
  bool non_zero = false;
  for (char c : text) {
    if (!is_digit(c)) return false;
    // Noting a digit other than 0 is enough, since the value itself is not needed; a number of any
    // length therefore cannot overflow. "007" gives true, "-0" and "&h0000" give false.
    non_zero = non_zero || c != '0';
  }
  return non_zero;
}

std::string FallbackWarning(std::string_view unreachable, std::string_view path) {
  std::string text = "Unable to access \r\n";
  text += VisibleText(unreachable);
  text += "\r\nReverting back to \r\n";
  text += VisibleText(path);
  return text;
}

std::string ResolveDatabaseLocation(MessageSink& messages, const SettingsStore& settings,
                                    const std::filesystem::path& program_folder) {
  const SettingPaths paths(settings);
  const std::string folder = program_folder.string();
  const std::string beside = JoinPath(folder, kDatabaseFileName);

  if (IsNetworkable(paths.Read("Networkable", "0"))) {
    // The text is kept as set because the warning quotes it, while the file test needs the
    // translated path.
    const std::string location = paths.Read("DatabaseLocation", beside);
    std::string path = paths.Local(location);
    if (FileExists(path)) return path;
    path = beside;
    if (!FileExists(path)) path = paths.FileInAppFolder();
    // The application folder's path is used untested, so the warning comes after the last choice
    // and names the path really returned.
    messages.ShowMessage(FallbackWarning(location, path));
    return path;
  }

  std::string path = beside;
  // The name tested is the name returned: on a file system that tells
  // letter case apart, another spelling would name another file.
  const std::string above = JoinPath(JoinPath(folder, ".."), kDatabaseFileName);
  // The file in the folder above wins when both exist; the one beside the program is used only
  // when that is missing.
  if (FileExists(above)) path = above;
  if (!FileExists(path)) path = paths.FileInAppFolder();
  return path;
}

std::string DatabaseSearchText(const SettingsStore& settings, const std::filesystem::path& program_folder) {
  const SettingPaths paths(settings);
  const std::string folder = program_folder.string();
  const std::string beside = JoinPath(folder, kDatabaseFileName);
  const std::string app_folder = paths.AppFolder();
  const std::string in_app_folder =
      "the Ostrelle folder that the setting \"APPPath\" names (" +
      (app_folder.empty() ? "not set, so " + paths.FileInAppFolder() : paths.FileInAppFolder()) + ")";
  if (IsNetworkable(paths.Read("Networkable", "0"))) {
    return "The database was looked for where the setting \"DatabaseLocation\" says (" +
           paths.Local(paths.Read("DatabaseLocation", beside)) + "), beside the program (" + beside + ") and in " +
           in_app_folder + ".";
  }
  const std::filesystem::path above = program_folder.parent_path();
  // A relative folder of one part, such as "bin", has an empty parent path, so the text shows
  // "bin/.." for it.
  return std::string(kDatabaseFileName) + " was looked for beside the program (" + folder +
         "), in the folder above it (" + (above.empty() ? folder + "/.." : above.string()) + ") and in " +
         in_app_folder + ".";
}

std::string SettingsPlaceText(const SettingsStore& settings) {
  const std::string key_path = std::string(kSettingsKey) + "\\" + std::string(kSettingsSection);
  const std::string key = settings.KeyName(RegistryRoot::kLocalMachine, key_path);
  if (key.empty()) return {};
  std::string text = "The settings were looked for under " + key +
                     ", the registry's 32-bit view, where the Ostrelle application keeps them.";
  std::string elsewhere;
  std::string other_key;
  const char* const names[] = {"Networkable", "DatabaseLocation", "APPPath"};
  std::size_t found = 0;
  for (const char* name : names) {
    const std::optional<std::string> other = settings.OnlyInOtherView(RegistryRoot::kLocalMachine, key_path, name);
    if (!other) continue;
    // The sentence names one key for all the settings found, the one reported last.
    other_key = *other;
    if (found > 0) elsewhere += ", ";
    elsewhere += "\"" + std::string(name) + "\"";
    ++found;
  }
  if (found > 0) {
    text += "\r\n" + elsewhere + (found == 1 ? " is" : " are") + " set only in the 64-bit view (" + other_key +
            "), which is not read: put " + (found == 1 ? "it" : "them") + " under " + key + " instead.";
  }
  return text;
}

}  // namespace arrevance
