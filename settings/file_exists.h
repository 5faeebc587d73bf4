// Whether a database file exists at a path: a normal file is there. Folders,
// devices and the like do not count, and neither do names that cannot be a
// path (the empty text, a text with a zero byte inside). A link counts as
// what it leads to. On Windows, hidden and system files do not count either;
// other systems have no such attributes, and a file whose name starts with a
// dot counts like any other.
#ifndef ARREVANCE_SETTINGS_FILE_EXISTS_H_
#define ARREVANCE_SETTINGS_FILE_EXISTS_H_

#include <string_view>

namespace arrevance {

// path is UTF-8.
bool FileExists(std::string_view path);

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_FILE_EXISTS_H_
