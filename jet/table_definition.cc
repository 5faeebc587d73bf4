/*
 * Joins the pages of a table's definition into one run of bytes, then picks counts, column entries
 * and names out of it. Definition follows the chain of pages and checks the bounds of what is
 * asked for; Load must come before the other reads, which see only the joined bytes.
 * ReadTableDefinition reads the entries first and the names after them, then sorts by column
 * number before it numbers the fixed columns.
 */
#include "jet/table_definition.h"

#include <algorithm>
#include <unordered_set>

#include "errors/engine_error.h"

namespace arrevance::jet {
namespace {

// A definition longer than this many pages is taken as damaged (a loop the
// set of seen pages did not catch cannot happen, but a chain through most
// of a damaged file can).
constexpr std::size_t kMaxDefinitionPages = 4096;
// Jet allows 255 columns; deleted ones still count in a column's number.
constexpr unsigned kMaxColumns = 4096;
constexpr std::size_t kNextPage = 4;
constexpr std::size_t kContinuation = 8;  // a further page's bytes start here

// Holds the file by reference, so it must not outlive it. Offsets count in the joined bytes, not
// within a page.
class Definition {
 public:
  Definition(const PageFile& file, std::string table) : file_(file), table_(std::move(table)) {}

  [[noreturn]] void Damaged() const { throw EngineFailure(EngineErrorCode::kDamagedTable, {file_.path(), table_}); }

  void Load(std::uint32_t first) {
    std::vector<unsigned char> page;
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t next = first;
    // A first page of 0 loads nothing, and the first value asked for then throws.
    while (next != 0) {
      // Contains is asked before Read, so a pointer outside the file is reported against the table
      // rather than by Read against the file.
      if (!file_.Contains(next) || !seen.insert(next).second || seen.size() > kMaxDefinitionPages) {
        Damaged();
      }
      file_.Read(next, page);
      if (page[0] != kDefinitionPage) Damaged();
      // With 4096-byte pages the second page adds 4088 bytes, so joined offset 4096 is its byte 8.
      const std::size_t from = bytes_.empty() ? 0 : kContinuation;
      bytes_.insert(bytes_.end(), page.begin() + static_cast<std::ptrdiff_t>(from), page.end());
      next = Get32(page.data() + kNextPage);
    }
  }

  void Need(std::size_t offset, std::size_t size) const {
    // Subtracting avoids a sum that could overflow: of 100 bytes, 4 at offset 98 fail because only
    // 2 are left.
    if (offset > bytes_.size() || size > bytes_.size() - offset) Damaged();
  }
  unsigned U8(std::size_t offset) const {
    Need(offset, 1);
    return bytes_[offset];
  }
  unsigned U16(std::size_t offset) const {
    Need(offset, 2);
    return Get16(bytes_.data() + offset);
  }
  std::uint32_t U32(std::size_t offset) const {
    Need(offset, 4);
    return Get32(bytes_.data() + offset);
  }
  const unsigned char* At(std::size_t offset, std::size_t size) const {
    Need(offset, size);
    return bytes_.data() + offset;
  }

 private:
  const PageFile& file_;
  std::string table_;
  std::vector<unsigned char> bytes_;
};

struct Entry {
  ColumnDefinition column;
  ColumnLayout layout;
};

}  // namespace

TableDefinition ReadTableDefinition(const PageFile& file, std::uint32_t page, CodePageDecoder& code_page,
                                    const std::string& table) {
  const JetFormat& f = file.format();
  Definition def(file, table);
  def.Load(page);

  TableDefinition result;
  result.page = page;
  result.declared_rows = def.U32(f.def_row_count);
  result.usage_map = def.U32(f.def_usage_map);
  const unsigned var_columns = def.U16(f.def_var_columns);
  const unsigned columns = def.U16(f.def_columns);
  const std::uint32_t real_indexes = def.U32(f.def_real_indexes);
  // Deleted variable-length columns still count, so there may be more of
  // them than columns.
  if (columns > kMaxColumns) def.Damaged();
  // The page is the row pointer without its low byte: 0x1203 names page 0x12.
  if (!file.Contains(result.usage_map >> 8)) def.Damaged();

  std::size_t at = f.def_first_index + static_cast<std::size_t>(real_indexes) * f.real_index_entry;
  // Names start where the last column entry ends, so this is worked out before the loop moves at.
  std::size_t name_at = at + static_cast<std::size_t>(columns) * f.column_entry;
  std::vector<Entry> entries(columns);
  for (unsigned c = 0; c < columns; ++c, at += f.column_entry) {
    def.Need(at, f.column_entry);
    Entry& e = entries[c];
    e.column.type = static_cast<std::uint8_t>(def.U8(at + f.col_type));
    e.layout.col_num = def.U16(at + f.col_number);
    e.layout.var_col_num = def.U16(at + f.col_var_number);
    e.layout.is_fixed = (def.U8(at + f.col_flags) & kFixedLengthColumn) != 0;
    e.layout.fixed_offset = def.U16(at + f.col_fixed_offset);
    // A yes/no value lives in the null mask, so size 0 keeps the row cracker from asking for row
    // bytes.
    e.layout.size = e.column.type == kJetBoolean ? 0 : def.U16(at + f.col_size);
    if (!f.jet3 && e.column.type == kJetNumeric) {
      e.column.precision = def.U8(at + f.col_precision);
      e.column.scale = def.U8(at + f.col_scale);
    }
    if (e.layout.col_num >= kMaxColumns) def.Damaged();
  }
  // Names are stored in the order of the entries, so they must be read before the sort.
  for (Entry& e : entries) {
    const unsigned length = f.name_length_bytes == 1 ? def.U8(name_at) : def.U16(name_at);
    name_at += f.name_length_bytes;
    const unsigned char* name = def.At(name_at, length);
    name_at += length;
    if (f.jet3) {
      code_page.Append(name, length, e.column.name);
    } else {
      AppendJet4Text(name, length, e.column.name);
    }
  }
  // Column-number order; equal numbers (damage) keep the entries' order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.layout.col_num < b.layout.col_num; });
  result.layout.jet3 = f.jet3;
  result.layout.var_columns = var_columns;
  // Counted in column-number order: a fixed, a variable and a fixed column get 0, 1 and 1. The row
  // cracker compares this with a row's count of fixed columns to tell which ones the row lacks.
  unsigned fixed = 0;
  for (Entry& e : entries) {
    e.layout.fixed_index = fixed;
    if (e.layout.is_fixed) ++fixed;
    // Both lists grow together, so one index means the same column in each.
    result.layout.columns.push_back(e.layout);
    result.columns.push_back(std::move(e.column));
  }
  return result;
}

}  // namespace arrevance::jet
