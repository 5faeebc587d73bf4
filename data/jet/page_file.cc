/*
 * Reads one whole page at a time into the caller's buffer and, when the file has a page key,
 * decodes it there, so callers see plain bytes. A page that is out of range or fails to read
 * throws EngineFailure kDamagedFile with the path.
 */
#include "data/jet/page_file.h"

#include "data/engine_error.h"
#include "data/jet/rc4.h"

namespace arrevance::jet {

PageFile::PageFile(platform::ReadOnlyFile file, std::string path, const JetFormat& format,
                   std::uint64_t page_count, std::uint32_t page_key)
    : file_(std::move(file)), path_(std::move(path)), format_(format), page_count_(page_count),
      page_key_(page_key) {}

void PageFile::Damaged() const { throw EngineFailure(EngineErrorCode::kDamagedFile, {path_}); }

void PageFile::Read(std::uint64_t page, std::vector<unsigned char>& out) const {
  if (!Contains(page)) Damaged();
  const std::size_t size = page_size();
  out.resize(size);
  if (!file_.ReadAt(page * size, out.data(), size)) Damaged();
  // The first page is never encoded; the others under the database key
  // combined with the page's number.
  if (page_key_ != 0 && page != 0) {
    // Key 0x11223344 on page 5 gives 0x11223341, passed lowest byte first as 41 33 22 11.
    const std::uint32_t key = page_key_ ^ static_cast<std::uint32_t>(page);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                                   static_cast<std::uint8_t>(key >> 16),
                                   static_cast<std::uint8_t>(key >> 24)};
    ApplyRc4(bytes, out);
  }
}

}  // namespace arrevance::jet
