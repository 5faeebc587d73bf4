// How a table sits in a Jet 4 file: page geometry and limits, the layout of
// a table's columns (numbers, fixed offsets, variable slots), the bytes of
// its table definition and the bytes of one row. Internal to the writer.
#ifndef ARREVANCE_TOOLS_JETWRITER_JET_LAYOUT_H_
#define ARREVANCE_TOOLS_JETWRITER_JET_LAYOUT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/jetwriter/jet_types.h"

namespace arrevance::jetwriter::internal {

inline constexpr std::size_t kPageSize = 4096;
inline constexpr std::int64_t kJetMaxFileBytes = std::int64_t{1} << 31;  // 2 GB
inline constexpr std::size_t kDataPageHeader = 14;
inline constexpr std::size_t kMaxRowBytes = kPageSize - kDataPageHeader - 2;  // one row filling a page
inline constexpr int kMaxRowsPerPage = 255;
inline constexpr std::uint32_t kPagesPerBitmapPage = (kPageSize - 4) * 8;
inline constexpr std::size_t kUsageMapRowBytes = 69;  // type byte and 17 bitmap-page numbers
inline constexpr std::size_t kMemoHeaderBytes = 12;
inline constexpr std::uint16_t kDecimalBytes = 17;  // sign byte, 128-bit magnitude
inline constexpr std::uint16_t kGuidBytes = 16;

// Type codes a system table uses besides the public ones.
inline constexpr std::uint8_t kBinaryCode = 0x09;
inline constexpr std::uint8_t kOleCode = 0x0B;

inline void Put16(char* p, std::uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Put64(char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct ColumnLayout {
  std::string name;  // UTF-8, for messages
  std::u16string name16;
  std::uint8_t type_code = 0;
  int max_chars = 0;               // text columns
  int precision = 0;               // decimal columns
  int scale = 0;                   // decimal columns
  bool fixed = false;              // fixed area (or, for Boolean, the null mask alone)
  std::uint16_t length = 0;        // bytes: fixed size, or the most a text column holds
  std::uint16_t number = 0;        // position in the table, also its null-mask bit
  std::uint16_t var_index = 0;     // slot among the variable columns
  std::uint16_t fixed_offset = 0;  // offset in the fixed area

  ColumnType type() const { return static_cast<ColumnType>(type_code); }
};

struct TableLayout {
  std::string name;  // UTF-8
  std::u16string name16;
  bool system = false;
  std::vector<ColumnLayout> columns;
  std::uint16_t fixed_bytes = 0;
  std::uint16_t var_count = 0;
};

// Checks a name against what Jet allows in an object name: 1 to 64
// characters, no leading space, none of . ! ` [ ] and no control characters.
// Returns the UTF-16 form or throws JetWriteError naming `what`.
std::u16string CheckedName(const std::string& name, const std::string& what);

// The layout of a user table; throws JetWriteError for bad names, duplicate
// column names, bad text sizes, no columns or too many.
TableLayout MakeTableLayout(const std::string& name, const std::vector<Column>& columns);

// The layout of MSysObjects, the catalog on page 2.
TableLayout CatalogLayout();

// The definition's bytes as one run, as if its pages were joined (the first
// page whole, each later page from byte 8). Bytes 0 to 7 of the run are
// left to the page writer. usage_map and free_map are row pointers
// (page << 8 | row).
std::string EncodeDefinition(const TableLayout& table, std::uint32_t row_count, std::uint32_t usage_map,
                             std::uint32_t free_map);

// The number of pages a definition of `bytes` bytes takes.
std::size_t DefinitionPages(std::size_t bytes);

// One field ready for the row: for Boolean, `present` is the value; for a
// Null field `present` is false; otherwise `bytes` holds the stored form
// (fixed columns exactly `length` bytes).
struct Field {
  bool present = false;
  std::string bytes;
};

// The size and bytes of a row made of these fields, in column order.
std::size_t RowSize(const TableLayout& table, const std::vector<Field>& fields);
std::string EncodeRow(const TableLayout& table, const std::vector<Field>& fields);

}  // namespace arrevance::jetwriter::internal

#endif  // ARREVANCE_TOOLS_JETWRITER_JET_LAYOUT_H_
