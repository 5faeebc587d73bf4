// Windows paths inside a Wine prefix. Settings kept in a Wine prefix name
// their files as the Windows program sees them ("C:\Data\property.mdb",
// "S:\Shared"); Wine finds such a file through the prefix's dosdevices
// folder, whose entries link each drive to a Unix folder (c: -> ../drive_c,
// z: -> /), and matches every further name without regard to letter case.
// This translates such a path to the Unix path of the same file.
#ifndef ARREVANCE_SETTINGS_WINE_PATHS_H_
#define ARREVANCE_SETTINGS_WINE_PATHS_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace arrevance {

// True for a drive path ("X:" alone or followed by a backslash or slash) and
// for a UNC path ("\\server\share..."). Other texts, Unix paths among them,
// are no Windows paths.
bool IsWindowsPath(std::string_view path);

// The Unix path of windows_path in the Wine prefix: the drive through
// dosdevices/<letter>: (a UNC path through dosdevices/unc/<server>/<share>),
// then each name matched as Wine matches it: the name itself when it exists,
// otherwise an entry of the folder equal to it without regard to letter case
// (the first in sorted order when several are). "." and ".." are resolved
// within the Windows path first. From the first name that matches nothing,
// names are kept as written, so the result names nothing that exists, just as
// a drive missing from dosdevices does. Both paths are UTF-8.
// REQUIRES: IsWindowsPath(windows_path).
std::string WindowsPathToUnix(const std::filesystem::path& prefix, std::string_view windows_path);

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_WINE_PATHS_H_
