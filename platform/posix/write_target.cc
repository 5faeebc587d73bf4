#include "platform/write_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace arrevance::platform {
namespace {

bool SameFile(const struct stat& a, int fd) {
  struct stat b {};
  return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path of a link to nothing, or of a file yet to be made: its links
// followed as far as they lead, then the folder made canonical.
std::string ResolveMissing(const std::filesystem::path& given) {
  std::filesystem::path path = given;
  std::error_code error;
  // As many links as the system itself follows before it gives up.
  for (int hop = 0; hop < 40 && std::filesystem::is_symlink(path, error); ++hop) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path.string() : resolved.string();
}

}  // namespace

WriteTarget InspectWriteTarget(std::string_view utf8_path) {
  assert(utf8_path.find('\0') == std::string_view::npos);
  const std::string path(utf8_path);
  WriteTarget target;
  target.resolved = path;
  struct stat info {};
  // stat follows every link, /proc's links to open files too.
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      target.kind = TargetKind::kMissing;
      target.resolved = ResolveMissing(path);
    }
    return target;
  }
  target.kind = S_ISREG(info.st_mode) ? TargetKind::kRegular : TargetKind::kNotRegular;
  target.standard_stream = SameFile(info, STDOUT_FILENO) || SameFile(info, STDERR_FILENO);
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (real) target.resolved = real.get();
  return target;
}

}  // namespace arrevance::platform
