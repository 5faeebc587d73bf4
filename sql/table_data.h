// TableData is one table of the file as the engine keeps it in memory:
// column by column, each column loaded on the first statement that needs
// it, Currency as its exact count of ten-thousandths, Decimal as Decimal
// values, text and Date/Time Extended texts as ids into the database's
// TextPool, binary fields as their bytes; of a column the reader cannot
// decode, only which fields are Null. Currency, texts, whole numbers and
// floating values are kept in the compact stores of compact_column.h. An
// equality index on a text column (rows by folded key) is built on the
// first statement that can use it.
#ifndef ARREVANCE_SQL_TABLE_DATA_H_
#define ARREVANCE_SQL_TABLE_DATA_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "jet/jet_file.h"
#include "sql/compact_column.h"
#include "sql/read_observer.h"
#include "sql/text_pool.h"
#include "sql/value.h"

namespace arrevance::sql {

using RowId = std::uint32_t;

// Rows of one text column grouped by folded key, each group in row order.
// The counts come first (offsets); the rows only for a column that a
// statement narrows by, since a column of few distinct values (a group
// code) would cost as much memory as a selective one and is never chosen.
struct TextIndex {
  std::vector<std::uint32_t> offsets;  // key -> first position in rows; size keys + 1
  std::vector<RowId> rows;

  // How many rows have key.
  std::uint32_t Count(KeyId key) const {
    if (key == kNoKey || key + 1 >= offsets.size()) return 0;
    return offsets[key + 1] - offsets[key];
  }
  std::span<const RowId> Rows(KeyId key) const {
    if (key == kNoKey || key + 1 >= offsets.size()) return {};
    return {rows.data() + offsets[key], rows.data() + offsets[key + 1]};
  }
};

struct ColumnData {
  std::string name;
  jet::ColumnKind kind = jet::ColumnKind::kUnsupported;
  std::string type_name;
  ValueType type = ValueType::kText;
  bool loaded = false;

  IntegerColumn integers;  // Boolean, Byte, Integer, Long
  std::vector<std::int64_t> large_numbers;
  ScaledColumn currency;  // ten-thousandths
  std::vector<Decimal> decimals;
  RealColumn reals;                 // Single, Double, DateTime
  TextIdColumn texts;               // Text, Memo, GUID, Date/Time Extended; kNullText for Null
  std::vector<std::string> bytes;   // Binary
  std::vector<std::uint8_t> nulls;  // 1 per Null row; empty when none is Null
                                    // (Undecodable: nothing else is kept)

  bool counted = false;  // index.offsets is filled
  bool indexed = false;  // index.rows too
  TextIndex index;

  bool IsText() const { return IsTextType(type); }
  // Whether the fields are kept in texts.
  bool HoldsText() const { return IsText() || type == ValueType::kDateTimeExtended; }
  TextId TextAt(RowId row) const { return texts[row]; }
  bool IsNull(RowId row) const {
    if (HoldsText()) return texts[row] == kNullText;
    return !nulls.empty() && nulls[row] != 0;
  }
};

struct TableData {
  std::string name;
  std::size_t file_table = 0;  // index in JetFile::tables()
  std::uint64_t declared_rows = 0;
  bool rows_known = false;  // row_count is set once any column is loaded
  RowId row_count = 0;
  std::vector<ColumnData> columns;
};

// The engine's view of a column type.
ValueType ValueTypeOfKind(jet::ColumnKind kind);

// Loads columns that are not loaded yet by reading the table from file,
// telling observer (when not null) how far the read has got.
// Throws EngineFailure (the reader's errors; 3049 when a second read of the
// table finds another number of rows than the first, or a Decimal or
// Date/Time Extended field that is not of the reader's form; 3035 when the
// table outgrows memory or 2^32 - 1 rows).
void LoadColumns(jet::JetFile& file, TextPool& pool, TableData& table, std::span<const std::size_t> columns,
                 ReadObserver* observer = nullptr);

// Counts the rows of each key of a loaded text column, if not done yet.
void CountKeys(const TextPool& pool, ColumnData& column, RowId row_count);

// Builds the equality index of a loaded text column, if it has none yet.
void BuildIndex(const TextPool& pool, ColumnData& column, RowId row_count);

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_TABLE_DATA_H_
