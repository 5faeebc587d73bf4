// Finding the fields of one row on a Jet data page. A row holds its column
// count, the fixed-length fields at fixed offsets, the variable-length
// fields, a table of their offsets (Jet 3: one byte each plus a table of
// 256-byte jumps; Jet 4: two bytes each) and the null mask, in which a
// yes/no column's bit is its value. Rows written before a column was added
// end early: such a column reads as Null.
//
// This reads a row field for field as Access lays it out,
// but looks only at the columns asked for, allocates nothing and checks
// every offset against the row's bounds.
#ifndef ARREVANCE_JET_ROW_CRACKER_H_
#define ARREVANCE_JET_ROW_CRACKER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace arrevance::jet {

struct ColumnLayout {
  unsigned col_num = 0;      // bit in the null mask
  unsigned var_col_num = 0;  // entry in the variable-offset table
  unsigned fixed_offset = 0;
  unsigned size = 0;         // of a fixed field
  unsigned fixed_index = 0;  // how many fixed columns come before it
  bool is_fixed = false;
};

struct TableLayout {
  bool jet3 = false;
  unsigned var_columns = 0;  // variable-length columns of the table
  std::vector<ColumnLayout> columns;
};

// Where a field is: offsets into the page.
struct FieldSpan {
  bool null = true;  // for a yes/no column: the value is !null
  unsigned start = 0;
  unsigned length = 0;
};

// Finds the fields of columns (indices into layout.columns) in the row at
// page[row_start, row_start + row_size). False when the row is malformed.
bool CrackRow(const unsigned char* page, std::size_t page_size, unsigned row_start, unsigned row_size,
              const TableLayout& layout, std::span<const std::size_t> columns, std::span<FieldSpan> out);

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_ROW_CRACKER_H_
