#include "settings/wine_paths.h"

#include <cassert>
#include <optional>
#include <system_error>
#include <vector>

#include "settings/text_encoding.h"

namespace arrevance {

namespace {

namespace fs = std::filesystem;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDrivePath(std::string_view path) {
  return path.size() >= 2 && IsLetter(path[0]) && path[1] == ':' && (path.size() == 2 || IsSeparator(path[2]));
}

bool IsUncPath(std::string_view path) {
  // \\?\ and \\.\ name devices and namespaces, not shares.
  return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]) &&
         !((path[2] == '?' || path[2] == '.') && (path.size() == 3 || IsSeparator(path[3])));
}

// The names of path, "." dropped and ".." taken back (never past the first
// fixed names, the server and share of a UNC path).
std::vector<std::string> Names(std::string_view path, std::size_t fixed) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view name = path.substr(start, end - start);
    if (name == "..") {
      if (names.size() > fixed) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
    start = end + 1;
  }
  return names;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The entry of folder called name, matched as Wine matches it.
std::optional<std::string> FindEntry(const fs::path& folder, const std::string& name) {
  if (Exists(folder / name)) return name;
  std::optional<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (NamesEqualIgnoringCase(entry, name) && (!found || entry < *found)) found = entry;
  }
  return found;
}

// The folder a dosdevices entry leads to: the link's target, a relative one
// taken from the dosdevices folder.
fs::path FollowDriveLink(const fs::path& dosdevices, const std::string& entry) {
  fs::path link = dosdevices / entry;
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(link, ec))) return link;
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return link;
  return target.is_absolute() ? target : (dosdevices / target).lexically_normal();
}

}  // namespace

bool IsWindowsPath(std::string_view path) { return IsDrivePath(path) || IsUncPath(path); }

std::string WindowsPathToUnix(const fs::path& prefix, std::string_view windows_path) {
  assert(IsWindowsPath(windows_path));
  const fs::path dosdevices = prefix / "dosdevices";
  fs::path current;
  std::vector<std::string> names;
  bool lost = false;  // a name matched nothing; the rest is kept as written

  if (IsDrivePath(windows_path)) {
    std::string drive{static_cast<char>(FoldCase(static_cast<unsigned char>(windows_path[0]))), ':'};
    std::optional<std::string> entry = FindEntry(dosdevices, drive);
    if (entry) {
      current = FollowDriveLink(dosdevices, *entry);
    } else {
      current = dosdevices / drive;
      lost = true;
    }
    names = Names(windows_path.substr(2), 0);
  } else {
    current = dosdevices;
    names = Names(windows_path.substr(2), 2);
    names.insert(names.begin(), "unc");
  }

  for (const std::string& name : names) {
    std::optional<std::string> entry = lost ? std::nullopt : FindEntry(current, name);
    if (!entry) lost = true;
    current /= entry ? *entry : name;
  }
  return current.string();
}

}  // namespace arrevance
