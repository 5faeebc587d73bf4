/*
 * Answers the empty text and texts with a zero byte itself and leaves other paths to the
 * platform's search. FileExists reports a failed search as false, like finding nothing.
 */
#include "base/file_exists.h"

#include "platform/system.h"

namespace arrevance {

FileSearch SearchForFile(std::string_view path) {
  // As a C string, the path would end at the zero byte and name something else.
  if (path.find('\0') != std::string_view::npos) return FileSearch::kSearchFailed;
  if (path.empty()) return FileSearch::kNotFound;
  switch (platform::SearchFile(path)) {
    case platform::FileSearch::kFound: return FileSearch::kFound;
    case platform::FileSearch::kNotFound: return FileSearch::kNotFound;
    case platform::FileSearch::kSearchFailed: break;
  }
  return FileSearch::kSearchFailed;
}

bool FileExists(std::string_view path) { return SearchForFile(path) == FileSearch::kFound; }

}  // namespace arrevance
