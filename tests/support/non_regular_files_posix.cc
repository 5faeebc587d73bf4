/*
 * Makes the special files with POSIX calls, answering true only when each call needed for it has
 * succeeded.
 */
#include "tests/support/non_regular_files.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace arrevance::test_support {

bool MakeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

bool MakeSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte is kept for the closing zero, which the zeroed address supplies: with a sun_path of
  // 108 bytes, a path of 107 fits.
  if (path.native().size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  // Left open: the socket lives as long as the test does.
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
}

bool MakeNullDevice(const std::filesystem::path& path) {
  struct stat null {};
  // The device number comes from the running system's own null device.
  if (::stat("/dev/null", &null) != 0 || !S_ISCHR(null.st_mode)) return false;
  return ::mknod(path.c_str(), S_IFCHR | 0666, null.st_rdev) == 0;
}

}  // namespace arrevance::test_support
