/*
 * Locates rows through a data page's row table and follows row pointers from page to page. The
 * count is checked against the page size before any offset is read. Each pointer followed replaces
 * the page in the caller's buffer, so a place is valid only for the page last read there.
 * Impossible row tables give nullopt, while bad pointers end in file.Damaged(), which must not
 * return.
 */
#include "jet/data_page.h"

namespace arrevance::jet {
namespace {

using row_offsets::kMovedRow;
using row_offsets::kOffsetMask;
// A moved row may move again; a longer chain of pointers is damage (a loop).
constexpr int kMaxRowHops = 16;
constexpr unsigned kOwner = 4;

}  // namespace

std::optional<unsigned> RowCount(const unsigned char* page, const JetFormat& format) {
  const unsigned count = Get16(page + format.data_row_count);
  // With the count at byte 12 of a 4096-byte page, 2041 rows just fit: 12 + 2 + 4082 = 4096.
  if (format.data_row_count + 2 + 2 * static_cast<std::size_t>(count) > format.page_size) return std::nullopt;
  return count;
}

bool IsDataPageOf(const unsigned char* page, std::uint32_t owner) {
  return page[0] == kDataPage && Get32(page + kOwner) == owner;
}

std::optional<RowPlace> FindRowPlace(const unsigned char* page, const JetFormat& format, unsigned row) {
  const std::optional<unsigned> rows = RowCount(page, format);
  if (!rows || row >= *rows) return std::nullopt;
  return FindRowPlaceOf(page, format, *rows, row);
}

RowPlace ReadPointedRow(const PageFile& file, std::uint32_t pointer, std::vector<unsigned char>& buffer) {
  const std::uint32_t page = pointer >> 8;
  if (page == 0) file.Damaged();
  file.Read(page, buffer);
  const std::optional<RowPlace> place = FindRowPlace(buffer.data(), file.format(), pointer & 0xFF);
  // FindRowPlaceOf leaves size 0 for a deleted row, so the size test refuses pointers to deleted
  // rows.
  if (!place || place->size == 0) file.Damaged();
  return *place;
}

void FollowMovedRow(const PageFile& file, std::uint32_t owner, std::vector<unsigned char>& buffer, RowPlace& row) {
  for (int hop = 0;; ++hop) {
    if (hop == kMaxRowHops || row.size < 4) file.Damaged();
    // The pointer is copied out first because the Read below overwrites the buffer holding it.
    const std::uint32_t pointer = Get32(buffer.data() + row.start);
    const std::uint32_t page = pointer >> 8;
    if (page == 0) file.Damaged();
    file.Read(page, buffer);
    if (!IsDataPageOf(buffer.data(), owner)) file.Damaged();
    const unsigned index = pointer & 0xFF;
    const std::optional<unsigned> rows = RowCount(buffer.data(), file.format());
    if (!rows || index >= *rows) file.Damaged();
    // The new place is flagged deleted (it is read only from here); its
    // offsets must still make sense, and it may itself point onwards.
    const unsigned offset = Get16(buffer.data() + file.format().data_row_count + 2 + std::size_t{2} * index);
    const unsigned start = offset & kOffsetMask;
    // Leaving out the count's 2 bytes makes this offset that of entry index - 1, whose start is
    // this row's end.
    const std::size_t end =
        index == 0 ? file.page_size()
                   : (Get16(buffer.data() + file.format().data_row_count + std::size_t{2} * index) & kOffsetMask);
    if (end > file.page_size() || start >= end) file.Damaged();
    row.start = start;
    row.size = static_cast<unsigned>(end - start);
    row.moved = (offset & kMovedRow) != 0;
    row.deleted = false;
    if (!row.moved) return;
  }
}

}  // namespace arrevance::jet
