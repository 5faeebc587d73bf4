// The row places of a written Jet 4 file's one user table, for tests of
// moved and deleted rows: the table's data pages, the id of the row at each
// place, and the changes Jet makes to a place. A row that grew too large
// for its page is moved: its place keeps a 4-byte pointer (page << 8 | row)
// flagged 0x4000, and the row at its new place is flagged 0x8000 so that
// only the pointer reaches it; deleting a row sets 0x8000 (with 0x4000, on
// a moved row's place). The table's first column must be a fixed Long (the
// id the tests tell rows apart by).
#ifndef ARREVANCE_TESTS_SUPPORT_ROW_PLACES_H_
#define ARREVANCE_TESTS_SUPPORT_ROW_PLACES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace arrevance::test_support {

inline constexpr std::uint16_t kMovedRow = 0x4000;
inline constexpr std::uint16_t kDeletedRow = 0x8000;

class RowPlaces {
 public:
  // Reads the file at path.
  explicit RowPlaces(std::string path);

  const std::vector<std::uint32_t>& data_pages() const { return data_pages_; }
  unsigned RowsOn(std::uint32_t page) const;
  std::uint32_t definition_page() const { return definition_; }

  // The id (the first fixed column, a Long) of the row at its place.
  std::int32_t IdAt(std::uint32_t page, unsigned row) const;
  // Every id in the order of the places, before any change.
  std::vector<std::int32_t> Ids() const;

  void AddFlags(std::uint32_t page, unsigned row, std::uint16_t flags);
  // Makes the row's place a pointer to (to_page, to_row), flagged moved.
  void PointTo(std::uint32_t page, unsigned row, std::uint32_t to_page, unsigned to_row);

  // Writes the changed bytes back to the file.
  void Save() const;

 private:
  std::size_t OffsetAt(std::uint32_t page, unsigned row) const;
  std::uint16_t Offset(std::uint32_t page, unsigned row) const;
  std::uint32_t Get16(std::size_t at) const;
  std::uint32_t Get32(std::size_t at) const { return Get16(at) | Get16(at + 2) << 16; }
  void Put16(std::size_t at, std::uint16_t v);

  std::string path_;
  std::vector<char> bytes_;
  std::uint32_t definition_ = 0;
  std::vector<std::uint32_t> data_pages_;
};

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_ROW_PLACES_H_
