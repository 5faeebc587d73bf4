// Rows on a Jet data page. A data page starts 01 01, names the table that
// owns it (the page of its definition) at byte 4 and holds a row count
// followed by one 16-bit offset per row; rows are packed downwards from the
// end of the page, so row i ends where row i - 1 starts (row 0 at the end).
// The offset's low 13 bits are the row's start; 0x8000 marks a deleted row
// (or the new place of a moved one, read only through its pointer) and
// 0x4000 a row that moved: its place holds a 4-byte row pointer
// (page << 8 | row) to where it now is.
#ifndef ARREVANCE_JET_DATA_PAGE_H_
#define ARREVANCE_JET_DATA_PAGE_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "jet/jet_format.h"
#include "jet/page_file.h"

namespace arrevance::jet {

struct RowPlace {
  unsigned start = 0;  // offset in the page
  unsigned size = 0;
  bool deleted = false;
  bool moved = false;
};

// The number of rows the page's row table claims; nullopt when the table
// would not fit on the page (a damaged page, never one without rows).
std::optional<unsigned> RowCount(const unsigned char* page, const JetFormat& format);

// Whether page is a data page of the table whose definition starts on
// owner: type 01 and owner at byte 4.
bool IsDataPageOf(const unsigned char* page, std::uint32_t owner);

// Where row lies on page. nullopt when the row table does not fit the page,
// row is past the row count or its offsets are impossible (outside the
// page, over the row table, or ending before they start); a deleted row's
// place is not checked.
std::optional<RowPlace> FindRowPlace(const unsigned char* page, const JetFormat& format, unsigned row);

namespace row_offsets {
inline constexpr unsigned kOffsetMask = 0x1FFF;
inline constexpr unsigned kDeletedRow = 0x8000;
inline constexpr unsigned kMovedRow = 0x4000;
}  // namespace row_offsets

// FindRowPlace for a page whose row count, rows, RowCount has given: the
// same checks, without reading the count again (a page's rows are found
// one after the other).
// REQUIRES: row < rows, and rows is RowCount(page, format).
inline std::optional<RowPlace> FindRowPlaceOf(const unsigned char* page, const JetFormat& format, unsigned rows,
                                              unsigned row) {
  assert(row < rows);
  const unsigned table_end = format.data_row_count + 2 + 2 * rows;
  const unsigned char* offsets = page + format.data_row_count + 2;
  const unsigned offset = Get16(offsets + std::size_t{2} * row);
  RowPlace place;
  place.deleted = (offset & row_offsets::kDeletedRow) != 0;
  place.moved = (offset & row_offsets::kMovedRow) != 0;
  if (place.deleted) return place;
  const unsigned start = offset & row_offsets::kOffsetMask;
  const std::size_t end =
      row == 0 ? format.page_size : (Get16(offsets + std::size_t{2} * (row - 1)) & row_offsets::kOffsetMask);
  if (start < table_end || end > format.page_size || start >= end) return std::nullopt;
  place.start = start;
  place.size = static_cast<unsigned>(end - start);
  return place;
}

// The bytes of the row a row pointer (page << 8 | row) names, read into
// buffer: the row is buffer[place.start, place.start + place.size). Throws
// EngineFailure 3049 unless the page lies in the file and the row is there.
RowPlace ReadPointedRow(const PageFile& file, std::uint32_t pointer, std::vector<unsigned char>& buffer);

// Follows the pointer of a moved row whose place is row in buffer, hop by
// hop (a row may move more than once), to the row's present place on a data
// page of the table whose definition is on owner; buffer then holds that
// page and row its place. Throws EngineFailure 3049 when a pointer leads
// outside the file, to another table's page or to a missing row, or the
// chain is longer than a few hops (a loop).
void FollowMovedRow(const PageFile& file, std::uint32_t owner, std::vector<unsigned char>& buffer, RowPlace& row);

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_DATA_PAGE_H_
