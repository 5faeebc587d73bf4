// The file a report is about to be written to, as the system sees it before
// anything is written: what is there (nothing, a regular file, or something
// a report must never replace: a folder, a device, a FIFO, a socket), the
// path it comes to once links are followed, and whether it is the very file
// this process's standard output or error goes to. A file saved whole is
// written beside that path and renamed over it, so a link must be resolved
// first, and what is not a regular file must be refused, not replaced.
#ifndef ARREVANCE_PLATFORM_WRITE_TARGET_H_
#define ARREVANCE_PLATFORM_WRITE_TARGET_H_

#include <string>
#include <string_view>

namespace arrevance::platform {

enum class TargetKind {
  kMissing,      // nothing there yet (a link to nothing included)
  kRegular,      // a regular file
  kNotRegular,   // a folder, a device, a FIFO, a socket, a console...
  kUnreachable,  // the system would not say (no permission on the way, ...)
};

struct WriteTarget {
  TargetKind kind = TargetKind::kUnreachable;
  // The path with every link followed (UTF-8); the path as given when it
  // cannot be resolved further.
  std::string resolved;
  // It is the file that standard output or standard error is written to.
  bool standard_stream = false;
};

// What writing to utf8_path would reach. Thread-safe.
// REQUIRES: utf8_path holds no zero byte.
WriteTarget InspectWriteTarget(std::string_view utf8_path);

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_WRITE_TARGET_H_
