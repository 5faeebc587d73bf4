/*
 * Denies reading through mode bits and a temporary switch of effective ids, and opens descriptors
 * that outlive exec.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/awkward_files.h"
#include "tests/support/program_run.h"

namespace arrevance::test_support {

bool WithoutReadPermission(const std::filesystem::path& file, const std::filesystem::path& folder,
                           const std::function<void()>& open_it) {
  if (::chmod(file.c_str(), 0) != 0 || ::chmod(folder.c_str(), 0755) != 0) return false;
  unsigned uid = 0;
  unsigned gid = 0;
  const bool as_nobody = ::geteuid() == 0;
  if (as_nobody) {
    // The group changes first because a process that has given up root may no longer switch it;
    // the way back regains root first for the same reason.
    if (!NobodyIds(&uid, &gid) || ::setegid(gid) != 0) return false;
    if (::seteuid(uid) != 0) {
      (void)::setegid(0);
      return false;
    }
  }
  open_it();
  if (as_nobody) {
    (void)::seteuid(0);
    (void)::setegid(0);
  }
  return true;
}

platform::NativeFile OpenInheritable(const std::filesystem::path& path) {
  // Above the descriptors a child is handed (0 to 3), so that it is not
  // one of them by chance.
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return platform::kNoFile;
  // F_DUPFD takes the lowest free descriptor from 20 up and leaves close-on-exec clear.
  const int high = ::fcntl(fd, F_DUPFD, 20);
  ::close(fd);
  return high < 0 ? platform::kNoFile : high;
}

}  // namespace arrevance::test_support
