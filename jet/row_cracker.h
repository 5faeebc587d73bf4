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

// Finds the fields of the columns asked for (indices into a table's layout)
// in the rows of one read: the columns are looked up in the layout once,
// each as the few numbers its field is found by, so that a row costs its own
// bytes' reading and little else.
//
// Thread-safety: immutable once made; any number of threads may crack rows
// with one.
class RowCracker {
 public:
  // REQUIRES: every index of columns is below layout.columns.size().
  RowCracker(const TableLayout& layout, std::span<const std::size_t> columns);

  std::size_t columns() const { return steps_.size(); }

  // Finds the fields of the row at page[row_start, row_start + row_size):
  // out[k] is that of the k-th column asked for. False when the row is
  // malformed.
  // REQUIRES: out.size() == columns().
  bool Crack(const unsigned char* page, std::size_t page_size, unsigned row_start, unsigned row_size,
             std::span<FieldSpan> out) const;

 private:
  // How one column's field is found.
  struct Step {
    unsigned mask_byte = 0;  // its null-mask bit: byte and bit in it
    unsigned mask_bit = 0;
    unsigned index = 0;   // a fixed field: fixed columns before it; else its variable-offset entry
    unsigned offset = 0;  // a fixed field: from the row's start (past its column count)
    unsigned size = 0;    // a fixed field's
    bool is_fixed = false;
  };
  template <bool kJet3>
  bool CrackOf(const unsigned char* page, std::size_t page_size, unsigned row_start, unsigned row_size,
               std::span<FieldSpan> out) const;

  bool jet3_ = false;
  bool var_columns_ = false;  // the table has variable-length columns
  std::vector<Step> steps_;
};

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_ROW_CRACKER_H_
