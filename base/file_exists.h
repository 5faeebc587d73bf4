// Whether a file exists at a path, the one rule the program uses wherever it
// asks (choosing the database file, opening it): a directory search for that
// exact path finds a normal file. Folders, devices, pipes and the like do
// not count; a link counts as what it leads to. On Windows hidden and system
// files do not count either. Other systems have no such attributes: there a
// file whose name starts with a dot counts like any other.
//
// The search itself can fail (a folder on the way cannot be searched, a link
// loops, a name is too long), which is not the same as finding nothing. A
// text that cannot name a file (it holds a zero byte) fails the search too;
// the empty text names nothing and is not found.
#ifndef ARREVANCE_BASE_FILE_EXISTS_H_
#define ARREVANCE_BASE_FILE_EXISTS_H_

#include <string_view>

namespace arrevance {

enum class FileSearch { kFound, kNotFound, kSearchFailed };

// The search for path (UTF-8).
FileSearch SearchForFile(std::string_view path);

// True when SearchForFile(path) finds the file.
bool FileExists(std::string_view path);

}  // namespace arrevance

#endif  // ARREVANCE_BASE_FILE_EXISTS_H_
