/*
 * Patches the bytes of a written Jet 4 file. Both public functions go through FindDefinition,
 * which loads the whole file, looks for the single definition page that has the named column and
 * gives the bytes with the two positions an edit may need. They change the bytes in memory and
 * hand them to WriteBack, which replaces the file. A search that throws comes before any write, so
 * the file then stays as it was.
 */
#include "tests/support/retype_column.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace arrevance::test_support {
namespace {

constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kColumnsOffset = 63;
constexpr std::size_t kIndexEntrySize = 12;
constexpr std::size_t kColumnEntrySize = 25;
constexpr std::size_t kRowCountOffset = 16;

unsigned Get16(const std::vector<char>& b, std::size_t at) {
  // Through unsigned char, so that bytes from 0x80 up are not sign-extended into the upper bits.
  const auto lo = static_cast<unsigned>(static_cast<unsigned char>(b[at]));
  const auto hi = static_cast<unsigned>(static_cast<unsigned char>(b[at + 1]));
  return lo | (hi << 8);
}

unsigned Get32(const std::vector<char>& b, std::size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

// The file offset of the type code of column in the definition on page,
// or 0 when that definition has no such column.
std::size_t TypeCodeOffset(const std::vector<char>& file, std::size_t page, const std::string& column) {
  const std::size_t base = page * kPageSize;
  const unsigned columns = Get16(file, base + 45);
  const unsigned real_indexes = Get32(file, base + 51);
  const std::size_t entries = base + kColumnsOffset + kIndexEntrySize * real_indexes;
  // The names follow the last column entry, in the order of the entries. With 2 real indexes and 3
  // columns, the entries start at 63 + 24 = 87 within the page and the names at 87 + 75 = 162.
  std::size_t name = entries + kColumnEntrySize * columns;
  for (unsigned c = 0; c < columns; ++c) {
    // The search stays within the page: a length or name that would run past its end gives 0, as
    // for an absent column.
    if (name + 2 > base + kPageSize) return 0;
    const unsigned length = Get16(file, name);
    if (name + 2 + length > base + kPageSize) return 0;
    std::string ascii;
    // The length counts bytes, two to a character, and the low byte of each is kept: length 8
    // gives 4 characters.
    for (unsigned k = 0; k + 1 < length; k += 2) ascii.push_back(file[name + 2 + k]);
    if (ascii == column) return entries + kColumnEntrySize * c;
    name += 2 + length;
  }
  // 0 cannot be a real entry, as the search starts at page 1 and its entries lie past byte 4096.
  return 0;
}

// The file's bytes, the page of the one definition with column and the
// offset of that column's entry.
struct DefinitionOf {
  std::vector<char> file;
  std::size_t page = 0;
  std::size_t entry = 0;
};

DefinitionOf FindDefinition(const std::filesystem::path& path, const std::string& column) {
  DefinitionOf found;
  {
    std::ifstream in(path, std::ios::binary);
    found.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Only whole pages are looked at. A file that cannot be read gives no bytes and ends in the
  // throw for a missing column.
  for (std::size_t page = 1; (page + 1) * kPageSize <= found.file.size(); ++page) {
    const std::size_t base = page * kPageSize;
    if (found.file[base] != 0x02 || found.file[base + 1] != 0x01) continue;
    if (const std::size_t at = TypeCodeOffset(found.file, page, column); at != 0) {
      // The loop goes on after a match to notice a second one; picking the first would edit a
      // table the caller may not mean.
      if (found.entry != 0) throw std::runtime_error("more than one table has a column " + column);
      found.page = page;
      found.entry = at;
    }
  }
  if (found.entry == 0) throw std::runtime_error("no table has a column " + column);
  return found;
}

void WriteBack(const std::filesystem::path& path, const std::vector<char>& file) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void RetypeColumn(const std::filesystem::path& path, const std::string& column, std::uint8_t type_code) {
  DefinitionOf definition = FindDefinition(path, column);
  definition.file[definition.entry] = static_cast<char>(type_code);
  WriteBack(path, definition.file);
}

void SetRecordedRowCount(const std::filesystem::path& path, const std::string& column, std::uint32_t rows) {
  DefinitionOf definition = FindDefinition(path, column);
  // Low byte first: 300 rows are stored as 2C 01 00 00.
  for (std::size_t i = 0; i < 4; ++i) {
    definition.file[definition.page * kPageSize + kRowCountOffset + i] = static_cast<char>(rows >> (8 * i));
  }
  WriteBack(path, definition.file);
}

}  // namespace arrevance::test_support
