/*
 * Turns a table's column layout into a short list of steps, then uses that list to find where each
 * wanted field lies in a row. The constructor does the work that is the same for every row, and
 * Crack picks the Jet 3 or Jet 4 form of CrackOf. CrackOf reads the column count at the row's
 * front and the null mask and offset table at its back, then runs the steps in the order the
 * columns were asked for. Only positions come out; no field's value is decoded.
 */
#include "jet/row_cracker.h"

#include <cassert>

#include "jet/wire_coding.h"

namespace arrevance::jet {
namespace {

// The start of entry i of the variable-offset table, relative to the row;
// entry row_var_cols is the end of the last field.
template <bool kJet3>
class VarOffsets {
 public:
  // Returns false when the table does not fit in the row.
  bool Init(const unsigned char* page, unsigned row_start, unsigned row_end, unsigned mask_size,
            unsigned row_var_cols) {
    page_ = page;
    row_end_ = row_end;
    mask_size_ = mask_size;
    row_var_cols_ = row_var_cols;
    if constexpr (!kJet3) {
      // Two bytes per entry below the count, entry 0 first, all above the
      // row's column count.
      return row_start + 2 + mask_size + 3 + row_var_cols * 2 <= row_end;
    } else {
      const unsigned row_length = row_end - row_start + 1;
      jumps_ = (row_length - 1) / 256;
      // Keeps col_ptr_ on the next line from falling before the row's start.
      if (mask_size + jumps_ + 1 > row_end - row_start) return false;
      col_ptr_ = row_end - mask_size - jumps_ - 1;
      // The last jump may be a dummy.
      if (col_ptr_ < row_start + row_var_cols) return false;
      // A 514-byte row gives 513 / 256 = 2 jumps. With a 2-byte mask and 3 variable fields,
      // col_ptr_ is 508 past the row's start, and (508 - 3) / 256 = 1, so one jump is dropped.
      // col_ptr_ stays put, since the dummy still takes up its byte.
      if ((col_ptr_ - row_start - row_var_cols) / 256 < jumps_) --jumps_;
      if (col_ptr_ < row_start + row_var_cols) return false;
      return true;
    }
  }

  unsigned At(unsigned i) const {
    if constexpr (!kJet3) {
      // With row_end_ 99 and a 1-byte mask, the count is at 97, entry 0 at 95 and entry 1 at 93.
      return Get16(page_ + row_end_ - mask_size_ - 3 - std::size_t{i} * 2);
    } else {
      // Entries are bytes; the jump table says after which entry 256 is
      // added.
      unsigned used = 0;
      while (used < jumps_ && i >= page_[row_end_ - mask_size_ - used - 1]) ++used;
      // With one jump byte of 3, entries 0 to 2 are taken as they are, and a byte of 10 in entry 3
      // means offset 266.
      return page_[col_ptr_ - i] + used * 256;
    }
  }

 private:
  const unsigned char* page_ = nullptr;
  unsigned row_end_ = 0;
  unsigned mask_size_ = 0;
  unsigned row_var_cols_ = 0;
  unsigned jumps_ = 0;
  unsigned col_ptr_ = 0;
};

}  // namespace

RowCracker::RowCracker(const TableLayout& layout, std::span<const std::size_t> columns)
    : jet3_(layout.jet3), var_columns_(layout.var_columns > 0) {
  const unsigned count_size = layout.jet3 ? 1 : 2;
  steps_.reserve(columns.size());
  for (const std::size_t c : columns) {
    assert(c < layout.columns.size());
    const ColumnLayout& col = layout.columns[c];
    Step step;
    // Column 10 is bit 2 of mask byte 1.
    step.mask_byte = col.col_num / 8;
    step.mask_bit = 1u << (col.col_num % 8);
    step.is_fixed = col.is_fixed;
    step.index = col.is_fixed ? col.fixed_index : col.var_col_num;
    // The layout counts fixed offsets from behind the row's column count, so its width is added
    // here once.
    step.offset = count_size + col.fixed_offset;
    step.size = col.size;
    steps_.push_back(step);
  }
}

bool RowCracker::Crack(const unsigned char* page, std::size_t page_size, unsigned row_start, unsigned row_size,
                       std::span<FieldSpan> out) const {
  assert(out.size() == steps_.size());
  return jet3_ ? CrackOf<true>(page, page_size, row_start, row_size, out)
               : CrackOf<false>(page, page_size, row_start, row_size, out);
}

// On false, out may already hold some of the row's fields, so the caller must not use it.
template <bool kJet3>
bool RowCracker::CrackOf(const unsigned char* page, std::size_t page_size, unsigned row_start, unsigned row_size,
                         std::span<FieldSpan> out) const {
  if (row_size < 2 || row_start + row_size > page_size) return false;
  const unsigned row_end = row_start + row_size - 1;
  const unsigned row_cols = kJet3 ? page[row_start] : Get16(page + row_start);
  const unsigned mask_size = (row_cols + 7) / 8;
  if (mask_size + (kJet3 ? 0u : 1u) >= row_size) return false;
  const unsigned char* mask = page + row_end - mask_size + 1;
  unsigned row_var_cols = 0;
  VarOffsets<kJet3> offsets;
  if (var_columns_) {
    if (kJet3) {
      row_var_cols = page[row_end - mask_size];
    } else {
      if (mask_size + 2 > row_size) return false;
      row_var_cols = Get16(page + row_end - mask_size - 1);
    }
    if (!offsets.Init(page, row_start, row_end, mask_size, row_var_cols)) return false;
  }
  // A variable count above the column count gives no fixed columns instead of wrapping round.
  const unsigned row_fixed_cols = row_cols >= row_var_cols ? row_cols - row_var_cols : 0;
  const unsigned row_limit = row_start + row_size;
  FieldSpan* field = out.data();
  for (const Step& step : steps_) {
    unsigned start = 0;
    unsigned length = 0;
    if (step.is_fixed) {
      // A row of 5 columns, 2 of them variable, has fixed fields 0 to 2; index 3 was added later
      // and reads as Null.
      if (step.index >= row_fixed_cols) {
        *field++ = FieldSpan{};
        continue;
      }
      start = row_start + step.offset;
      length = step.size;
    } else {
      // This also keeps step.index + 1 within the entries Init checked.
      if (step.index >= row_var_cols) {
        *field++ = FieldSpan{};
        continue;
      }
      const unsigned begin = offsets.At(step.index);
      const unsigned end = offsets.At(step.index + 1);
      if (end < begin) return false;
      start = row_start + begin;
      length = end - begin;
    }
    // Checked before the null bit counts, so even a null field must lie inside the row.
    if (start + length > row_limit) return false;
    // A bit past the row's mask belongs to a column added after the row.
    const bool present = step.mask_byte < mask_size && (mask[step.mask_byte] & step.mask_bit) != 0;
    field->null = !present;
    field->start = start;
    field->length = present ? length : 0;
    ++field;
  }
  return true;
}

}  // namespace arrevance::jet
