// The fields of a row found by RowCracker, the reader's way for the many
// rows of one read, against a plain reading of the row field for field as
// Access lays it out (kept here as the oracle): on rows built for tables of fixed and variable
// columns, of Jet 3 and Jet 4, whole, written before columns were added,
// and with their bytes damaged, so that every bound check is reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "jet/row_cracker.h"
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
      if (mask_size + jumps_ + 1 > row_end - row_start) return false;
      col_ptr_ = row_end - mask_size - jumps_ - 1;
      // The last jump may be a dummy.
      if (col_ptr_ < row_start + row_var_cols) return false;
      if ((col_ptr_ - row_start - row_var_cols) / 256 < jumps_) --jumps_;
      if (col_ptr_ < row_start + row_var_cols) return false;
      return true;
    }
  }

  unsigned At(unsigned i) const {
    if constexpr (!kJet3) {
      return Get16(page_ + row_end_ - mask_size_ - 3 - std::size_t{i} * 2);
    } else {
      // Entries are bytes; the jump table says after which entry 256 is
      // added.
      unsigned used = 0;
      while (used < jumps_ && i >= page_[row_end_ - mask_size_ - used - 1]) ++used;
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

// The row read field for field as Access lays it out, each column looked
// up in the layout as its field is found: the oracle RowCracker is held to.
template <bool kJet3>
bool PlainCrackOf(const unsigned char* page, std::size_t page_size, unsigned row_start, unsigned row_size,
                  const TableLayout& layout, std::span<const std::size_t> columns, std::span<FieldSpan> out) {
  if (row_size < 2 || row_start + row_size > page_size) return false;
  const unsigned row_end = row_start + row_size - 1;  // the row's last byte
  const unsigned row_cols = kJet3 ? page[row_start] : Get16(page + row_start);
  const unsigned mask_size = (row_cols + 7) / 8;
  if (mask_size + (kJet3 ? 0u : 1u) >= row_size) return false;
  const unsigned char* mask = page + row_end - mask_size + 1;

  unsigned row_var_cols = 0;
  VarOffsets<kJet3> offsets;
  if (layout.var_columns > 0) {
    if (kJet3) {
      row_var_cols = page[row_end - mask_size];
    } else {
      if (mask_size + 2 > row_size) return false;
      row_var_cols = Get16(page + row_end - mask_size - 1);
    }
    if (!offsets.Init(page, row_start, row_end, mask_size, row_var_cols)) {
      return false;
    }
  }
  const unsigned row_fixed_cols = row_cols >= row_var_cols ? row_cols - row_var_cols : 0;
  const unsigned count_size = kJet3 ? 1 : 2;

  for (std::size_t k = 0; k < columns.size(); ++k) {
    const ColumnLayout& col = layout.columns[columns[k]];
    FieldSpan& field = out[k];
    field = FieldSpan{};
    // A bit past the row's mask belongs to a column added after the row.
    const bool bit = col.col_num / 8 < mask_size && (mask[col.col_num / 8] >> (col.col_num % 8)) & 1;
    if (col.is_fixed && col.fixed_index < row_fixed_cols) {
      field.start = row_start + count_size + col.fixed_offset;
      field.length = col.size;
    } else if (!col.is_fixed && col.var_col_num < row_var_cols) {
      const unsigned begin = offsets.At(col.var_col_num);
      const unsigned end = offsets.At(col.var_col_num + 1);
      if (end < begin) return false;
      field.start = row_start + begin;
      field.length = end - begin;
    } else {
      field.null = true;
      continue;
    }
    if (field.start + field.length > row_start + row_size) return false;
    field.null = !bit;
    if (field.null) field.length = 0;
  }
  return true;
}

bool PlainCrack(const unsigned char* page, std::size_t page_size, unsigned row_start, unsigned row_size,
                const TableLayout& layout, std::span<const std::size_t> columns, std::span<FieldSpan> out) {
  return layout.jet3 ? PlainCrackOf<true>(page, page_size, row_start, row_size, layout, columns, out)
                     : PlainCrackOf<false>(page, page_size, row_start, row_size, layout, columns, out);
}

// A table of fixed and variable columns, numbered in the null mask in the
// order given, the fixed ones laid out one after the other.
TableLayout Layout(bool jet3, const std::vector<unsigned>& fixed_sizes_or_zero_for_variable) {
  TableLayout layout;
  layout.jet3 = jet3;
  unsigned offset = 0;
  unsigned fixed = 0;
  for (std::size_t c = 0; c < fixed_sizes_or_zero_for_variable.size(); ++c) {
    const unsigned size = fixed_sizes_or_zero_for_variable[c];
    ColumnLayout col;
    col.col_num = static_cast<unsigned>(c);
    col.fixed_index = fixed;
    col.is_fixed = size != 0;
    if (col.is_fixed) {
      col.fixed_offset = offset;
      col.size = size;
      offset += size;
      ++fixed;
    } else {
      col.var_col_num = layout.var_columns++;
    }
    layout.columns.push_back(col);
  }
  return layout;
}

// The bytes of a row holding the first row_cols columns of layout (the
// later ones added after it was written), each variable field var_lengths
// bytes long and each column's bit set where present says.
std::vector<unsigned char> BuildRow(const TableLayout& layout, unsigned row_cols,
                                    const std::vector<unsigned>& var_lengths, const std::vector<bool>& present,
                                    std::mt19937& random) {
  std::vector<unsigned char> row;
  const unsigned count_size = layout.jet3 ? 1 : 2;
  row.push_back(static_cast<unsigned char>(row_cols));
  if (!layout.jet3) row.push_back(static_cast<unsigned char>(row_cols >> 8));
  unsigned fixed_bytes = 0;
  unsigned row_var_cols = 0;
  for (unsigned c = 0; c < row_cols; ++c) {
    const ColumnLayout& col = layout.columns[c];
    if (col.is_fixed) {
      fixed_bytes = std::max(fixed_bytes, col.fixed_offset + col.size);
    } else {
      ++row_var_cols;
    }
  }
  while (row.size() < count_size + fixed_bytes) row.push_back(static_cast<unsigned char>(random()));
  std::vector<unsigned> starts;
  for (unsigned v = 0; v < row_var_cols; ++v) {
    starts.push_back(static_cast<unsigned>(row.size()));
    for (unsigned b = 0; b < var_lengths[v]; ++b) row.push_back(static_cast<unsigned char>(random()));
  }
  starts.push_back(static_cast<unsigned>(row.size()));  // the end of the last field
  const unsigned mask_size = (row_cols + 7) / 8;
  std::vector<unsigned char> mask(mask_size, 0);
  for (unsigned c = 0; c < row_cols; ++c) {
    if (present[c]) mask[c / 8] = static_cast<unsigned char>(mask[c / 8] | (1u << (c % 8)));
  }
  if (layout.jet3) {
    // Entries are bytes, last first, then the count; no field here passes
    // 256 bytes, so no jumps.
    for (std::size_t i = starts.size(); i-- > 0;) row.push_back(static_cast<unsigned char>(starts[i]));
    row.push_back(static_cast<unsigned char>(row_var_cols));
  } else if (layout.var_columns > 0) {
    for (std::size_t i = starts.size(); i-- > 0;) {
      row.push_back(static_cast<unsigned char>(starts[i]));
      row.push_back(static_cast<unsigned char>(starts[i] >> 8));
    }
    row.push_back(static_cast<unsigned char>(row_var_cols));
    row.push_back(static_cast<unsigned char>(row_var_cols >> 8));
  }
  row.insert(row.end(), mask.begin(), mask.end());
  return row;
}

// A number below n.
unsigned Pick(std::mt19937& random, std::size_t n) { return static_cast<unsigned>(random() % n); }

bool SameSpans(const std::vector<FieldSpan>& a, const std::vector<FieldSpan>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].null != b[i].null || a[i].start != b[i].start || a[i].length != b[i].length) return false;
  }
  return true;
}

TEST(RowCrackerTest, FindsTheFieldsOfAWholeRowAndOfOneWrittenBeforeColumnsWereAdded) {
  std::mt19937 random(7);
  // text, currency, text, long: the reader's usual columns.
  const TableLayout layout = Layout(false, {0, 8, 0, 4});
  const std::vector<std::size_t> columns = {0, 1, 2, 3};
  const RowCracker cracker(layout, columns);
  std::vector<FieldSpan> spans(columns.size());

  const std::vector<unsigned char> whole = BuildRow(layout, 4, {6, 3}, {true, true, false, true}, random);
  std::vector<unsigned char> page(64, 0);
  std::copy(whole.begin(), whole.end(), page.begin() + 10);
  const auto size = static_cast<unsigned>(whole.size());
  ASSERT_TRUE(cracker.Crack(page.data(), page.size(), 10, size, spans));
  // Fixed fields after the count (currency at 0, long at 8), then the texts.
  EXPECT_FALSE(spans[0].null);
  EXPECT_EQ(spans[0].start, 10u + 2 + 12);
  EXPECT_EQ(spans[0].length, 6u);
  EXPECT_FALSE(spans[1].null);
  EXPECT_EQ(spans[1].start, 10u + 2);
  EXPECT_EQ(spans[1].length, 8u);
  EXPECT_TRUE(spans[2].null);  // its bit is clear
  EXPECT_EQ(spans[2].length, 0u);
  EXPECT_FALSE(spans[3].null);
  EXPECT_EQ(spans[3].start, 10u + 2 + 8);
  EXPECT_EQ(spans[3].length, 4u);

  // Written with the first two columns only: the others read as Null.
  const std::vector<unsigned char> early = BuildRow(layout, 2, {5}, {true, true, true, true}, random);
  std::copy(early.begin(), early.end(), page.begin() + 10);
  ASSERT_TRUE(cracker.Crack(page.data(), page.size(), 10, static_cast<unsigned>(early.size()), spans));
  EXPECT_FALSE(spans[0].null);
  EXPECT_EQ(spans[0].length, 5u);
  EXPECT_FALSE(spans[1].null);
  EXPECT_TRUE(spans[2].null);
  EXPECT_TRUE(spans[3].null);

  // A row that does not fit its page, or too short for its null mask.
  EXPECT_FALSE(cracker.Crack(page.data(), page.size(), 60, 8, spans));
  EXPECT_FALSE(cracker.Crack(page.data(), page.size(), 10, 1, spans));
}

// Rows of random tables, whole or cut short or with random bytes changed,
// cracked for random columns both ways: the same answer, the same spans.
TEST(RowCrackerTest, AgreesWithThePlainReadingOnEveryRowWholeOrDamaged) {
  std::mt19937 random(31);
  std::size_t accepted = 0;
  std::size_t refused = 0;
  for (int round = 0; round < 20000; ++round) {
    const bool jet3 = (random() & 1) != 0;
    const unsigned column_count = 1 + Pick(random, 20);
    std::vector<unsigned> sizes;
    for (unsigned c = 0; c < column_count; ++c) {
      static constexpr unsigned kSizes[] = {0, 0, 0, 1, 2, 4, 8, 16};
      sizes.push_back(kSizes[Pick(random, 8)]);
    }
    const TableLayout layout = Layout(jet3, sizes);
    const unsigned row_cols = 1 + Pick(random, column_count);
    std::vector<unsigned> var_lengths;
    std::vector<bool> present;
    for (unsigned c = 0; c < column_count; ++c) {
      var_lengths.push_back(Pick(random, 12));
      present.push_back(Pick(random, 4) != 0);
    }
    std::vector<unsigned char> row = BuildRow(layout, row_cols, var_lengths, present, random);
    switch (Pick(random, 4)) {
      case 0: break;  // whole
      case 1:         // bytes changed
        for (int k = 0; k < 3; ++k) row[Pick(random, row.size())] = static_cast<unsigned char>(random());
        break;
      case 2:  // cut short at its start
        row.erase(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(Pick(random, row.size())));
        break;
      default:  // its end at the page's
        break;
    }
    std::vector<unsigned char> page(512);
    for (unsigned char& byte : page) byte = static_cast<unsigned char>(random());
    const unsigned max_start = static_cast<unsigned>(page.size() - std::min(row.size(), page.size()));
    const unsigned start = std::min(max_start, 20 + static_cast<unsigned>(Pick(random, 100)));
    std::copy(row.begin(), row.end(), page.begin() + start);
    unsigned size = static_cast<unsigned>(row.size());
    if (Pick(random, 8) == 0) size = static_cast<unsigned>(Pick(random, 600));  // a size claimed wrongly

    std::vector<std::size_t> columns;
    const unsigned wanted = 1 + Pick(random, column_count);
    for (unsigned k = 0; k < wanted; ++k) columns.push_back(Pick(random, column_count));
    if (Pick(random, 2) == 0) std::sort(columns.begin(), columns.end());

    std::vector<FieldSpan> plain(columns.size());
    std::vector<FieldSpan> fast(columns.size());
    const bool plain_ok = PlainCrack(page.data(), page.size(), start, size, layout, columns, plain);
    const bool fast_ok = RowCracker(layout, columns).Crack(page.data(), page.size(), start, size, fast);
    ASSERT_EQ(fast_ok, plain_ok) << "round " << round;
    if (plain_ok) {
      ASSERT_TRUE(SameSpans(plain, fast)) << "round " << round;
      ++accepted;
    } else {
      ++refused;
    }
  }
  // Both kinds of row were reached.
  EXPECT_GT(accepted, 5000u);
  EXPECT_GT(refused, 1000u);
}

}  // namespace
}  // namespace arrevance::jet
