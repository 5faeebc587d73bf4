#include "data/jet/page_file.h"

#include <unistd.h>

#include <cerrno>

#include "data/engine_error.h"
#include "data/jet/rc4.h"

namespace arrevance::jet {

PageFile::PageFile(int fd, std::string path, const JetFormat& format, std::uint64_t page_count,
                   std::uint32_t page_key)
    : fd_(fd), path_(std::move(path)), format_(format), page_count_(page_count),
      page_key_(page_key) {}

PageFile::~PageFile() { ::close(fd_); }

void PageFile::Damaged() const { throw EngineFailure(EngineErrorCode::kDamagedFile, {path_}); }

void PageFile::Read(std::uint64_t page, std::vector<unsigned char>& out) const {
  if (!Contains(page)) Damaged();
  const std::size_t size = page_size();
  out.resize(size);
  const auto offset = static_cast<off_t>(page * size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd_, out.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Damaged();
    got += static_cast<std::size_t>(n);
  }
  // The first page is never encoded; the others under the database key
  // combined with the page's number.
  if (page_key_ != 0 && page != 0) {
    const std::uint32_t key = page_key_ ^ static_cast<std::uint32_t>(page);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                                   static_cast<std::uint8_t>(key >> 16),
                                   static_cast<std::uint8_t>(key >> 24)};
    ApplyRc4(bytes, out);
  }
}

}  // namespace arrevance::jet
