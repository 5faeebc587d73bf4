/*
 * Loads and stores whole files as byte vectors and locates structures in them by Jet 4 page
 * layout. A definition page found by column name leads to its usage map through a row pointer, and
 * to its data pages through the owner number they carry. The page scans skip page 0 and a partial
 * last page. Offsets are not range-checked, so callers must pass ones inside the vector.
 */
#include "tests/support/damage.h"

#include <cassert>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace arrevance::test_support {
namespace {

constexpr std::size_t kUsageMapPointer = 55;
[[maybe_unused]] constexpr std::size_t kRowCountAt = 12;  // read by an assert only
constexpr std::size_t kRowOffsetsAt = 14;
// Keeps the low 13 bits of a row table entry: 0x4F00 gives offset 0x0F00.
constexpr unsigned kOffsetMask = 0x1FFF;

std::uint16_t Get16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
  // Each byte is widened before its shift, since a high byte shifted by 24 would not fit a signed
  // int.
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::size_t DefinitionPage(const Bytes& file, const std::string& column_name) {
  std::string utf16;
  for (const char c : column_name) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  for (std::size_t page = 1; (page + 1) * kJet4Page <= file.size(); ++page) {
    const std::uint8_t* p = file.data() + page * kJet4Page;
    if (p[0] != 0x02) continue;
    const auto* begin = reinterpret_cast<const char*>(p);
    // A match may lie inside a longer name, and the lowest matching page wins, so column_name
    // should be distinctive.
    if (std::string_view(begin, kJet4Page).find(utf16) != std::string_view::npos) return page;
  }
  assert(false && "no definition names the column");
  return 0;
}

RowPlace FindRow(const Bytes& file, std::size_t page, std::size_t row) {
  const std::size_t base = page * kJet4Page;
  assert(row < Get16(file, base + kRowCountAt));
  const std::size_t start = Get16(file, base + kRowOffsetsAt + 2 * row) & kOffsetMask;
  // Rows are packed from the page's end downwards, so a row ends where the one before it starts.
  // With offsets 4000 and 3900, row 0 has 96 bytes and row 1 has 100.
  const std::size_t end = row == 0 ? kJet4Page : (Get16(file, base + kRowOffsetsAt + 2 * (row - 1)) & kOffsetMask);
  return {base + start, end - start};
}

RowPlace UsageMap(const Bytes& file, std::size_t definition_page) {
  const std::uint32_t pointer = Get32(file, definition_page * kJet4Page + kUsageMapPointer);
  // The low byte is the row and the rest the page: 0x503 means row 3 of page 5.
  return FindRow(file, pointer >> 8, pointer & 0xFF);
}

std::vector<std::size_t> DataPagesOf(const Bytes& file, std::size_t definition_page) {
  std::vector<std::size_t> pages;
  for (std::size_t page = 1; (page + 1) * kJet4Page <= file.size(); ++page) {
    const std::size_t at = page * kJet4Page;
    if (file[at] == 0x01 && Get32(file, at + kDataPageOwner) == definition_page) pages.push_back(page);
  }
  return pages;
}

std::vector<std::size_t> LongValuePages(const Bytes& file) {
  std::vector<std::size_t> pages;
  for (std::size_t page = 1; (page + 1) * kJet4Page <= file.size(); ++page) {
    const std::uint8_t* p = file.data() + page * kJet4Page;
    // Long-value pages share type 01 with table data; the LVAL mark in place of an owner number
    // tells them apart.
    if (p[0] == 0x01 && std::memcmp(p + 4, "LVAL", 4) == 0) pages.push_back(page);
  }
  return pages;
}

}  // namespace arrevance::test_support
