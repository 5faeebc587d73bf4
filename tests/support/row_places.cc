/*
 * Reads and edits the row places of a Jet 4 file in memory. The constructor loads the file and
 * finds the table's definition page and data pages; the queries and edits then share those bytes.
 * An edit is seen by later queries at once, but reaches the file only through Save.
 */
#include "tests/support/row_places.h"

#include <fstream>
#include <iterator>

namespace arrevance::test_support {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kRowCount = 12;  // Jet 4: the page's row count; offsets follow
// The low 13 bits of a place are the row's offset in its page and the bits above are flags: 0x4F00
// is offset 0x0F00 with kMovedRow.
constexpr std::uint16_t kMask = 0x1FFF;

}  // namespace

RowPlaces::RowPlaces(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary);
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The one user table's definition (type 2; the catalog's is page 2),
  // then its data pages (type 1, naming that definition).
  const std::size_t pages = bytes_.size() / kPage;
  for (std::uint32_t page = 3; page < pages && definition_ == 0; ++page) {
    if (bytes_[page * kPage] == 2) definition_ = page;
  }
  // A second pass, because a data page can be matched only once the definition's page number is
  // known.
  for (std::uint32_t page = 3; page < pages; ++page) {
    if (bytes_[page * kPage] == 1 && Get32(page * kPage + 4) == definition_) data_pages_.push_back(page);
  }
}

unsigned RowPlaces::RowsOn(std::uint32_t page) const { return Get16(page * kPage + kRowCount); }

std::int32_t RowPlaces::IdAt(std::uint32_t page, unsigned row) const {
  // The 2 skips the column count that a Jet 4 row starts with; the first fixed column comes right
  // after it.
  return static_cast<std::int32_t>(Get32(page * kPage + (Offset(page, row) & kMask) + 2));
}

std::vector<std::int32_t> RowPlaces::Ids() const {
  std::vector<std::int32_t> ids;
  for (const std::uint32_t page : data_pages_) {
    for (unsigned row = 0; row < RowsOn(page); ++row) ids.push_back(IdAt(page, row));
  }
  return ids;
}

void RowPlaces::AddFlags(std::uint32_t page, unsigned row, std::uint16_t flags) {
  // The OR keeps the offset and the flags already set.
  Put16(OffsetAt(page, row), static_cast<std::uint16_t>(Offset(page, row) | flags));
}

void RowPlaces::PointTo(std::uint32_t page, unsigned row, std::uint32_t to_page, unsigned to_row) {
  const std::size_t at = page * kPage + (Offset(page, row) & kMask);
  // Page 5, row 3 gives 0x503, stored as 03 05 00 00. to_row has to stay below 256 or it would
  // alter the page. The pointer overwrites part of the old id, so IdAt no longer gives it for this
  // place, and the target row's own flag is left to the caller.
  const std::uint32_t pointer = to_page << 8 | to_row;
  for (int k = 0; k < 4; ++k) bytes_[at + static_cast<std::size_t>(k)] = static_cast<char>(pointer >> (8 * k));
  AddFlags(page, row, kMovedRow);
}

void RowPlaces::Save() const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
}

std::size_t RowPlaces::OffsetAt(std::uint32_t page, unsigned row) const {
  // Two bytes a row after the count: row 3 has its place at byte 12 + 2 + 6 = 20 of the page.
  return page * kPage + kRowCount + 2 + 2 * row;
}

std::uint16_t RowPlaces::Offset(std::uint32_t page, unsigned row) const {
  return static_cast<std::uint16_t>(Get16(OffsetAt(page, row)));
}

std::uint32_t RowPlaces::Get16(std::size_t at) const {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at + 1])) << 8;
}

void RowPlaces::Put16(std::size_t at, std::uint16_t v) {
  bytes_[at] = static_cast<char>(v & 0xFF);
  bytes_[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace arrevance::test_support
