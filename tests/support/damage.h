// Damaging Jet 4 files the way disks, crashes and hostile senders do, for
// the reliability and reader tests: the bytes of a file, and the places in
// a file the Jet writer made where a table definition, its usage map and
// its long values live.
#ifndef ARREVANCE_TESTS_SUPPORT_DAMAGE_H_
#define ARREVANCE_TESTS_SUPPORT_DAMAGE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace arrevance::test_support {

inline constexpr std::size_t kJet4Page = 4096;

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);

std::uint32_t Get32(const Bytes& bytes, std::size_t at);
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value);

// The page of the table definition that names column_name (UTF-8, ASCII).
// REQUIRES: there is one.
std::size_t DefinitionPage(const Bytes& file, const std::string& column_name);

// Where a row lies: its first byte and its length. REQUIRES: page and row
// exist.
struct RowPlace {
  std::size_t start;
  std::size_t size;
};
RowPlace FindRow(const Bytes& file, std::size_t page, std::size_t row);

// The usage map row of the table defined on definition_page.
RowPlace UsageMap(const Bytes& file, std::size_t definition_page);

// The data pages of the table defined on definition_page (type 01, that
// page at byte 4), in the file's order.
std::vector<std::size_t> DataPagesOf(const Bytes& file, std::size_t definition_page);

// The pages holding long values (memo chains).
std::vector<std::size_t> LongValuePages(const Bytes& file);

// Offsets in a Jet 4 table definition page.
inline constexpr std::size_t kDefinitionRowCount = 16;
// Offsets in a Jet 4 data page: the owner (the table's definition page),
// the row count and the first row's offset.
inline constexpr std::size_t kDataPageOwner = 4;
inline constexpr std::size_t kDataPageRowCount = 12;
inline constexpr std::size_t kDataPageFirstOffset = 14;

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_DAMAGE_H_
