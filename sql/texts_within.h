// Texts within: whether every text one text column holds is also held by
// another column (of the same table or another), as the engine's "="
// compares texts: by their folded keys, so letter case aside and trailing
// blanks counting. It is what "column not in (every text of the other
// column)" would find no row for, answered from the two columns' stores
// without a statement that names every text: the keys one column holds are
// marked from its codes' texts (a column kept as codes), from its counts
// per key (a column counted for an index), or else from each row.
//
// Thread-safety: reads the columns and the pool only; may be called from
// several threads at once while neither changes.
#ifndef ARREVANCE_SQL_TEXTS_WITHIN_H_
#define ARREVANCE_SQL_TEXTS_WITHIN_H_

#include <cstdint>
#include <vector>

#include "sql/table_data.h"
#include "sql/text_pool.h"

namespace arrevance::sql {

// held[key] is 1 for each key that some row of column holds (Null left
// out), 0 for every other key of the pool.
// REQUIRES: column is a loaded text column of row_count rows.
std::vector<std::uint8_t> KeysHeld(const ColumnData& column, RowId row_count, const TextPool& pool);

// Whether every key that a row of column holds is held by a row of within.
// REQUIRES: both are loaded text columns, of column_rows and within_rows
// rows.
[[nodiscard]] bool TextsHeldWithin(const ColumnData& column, RowId column_rows, const ColumnData& within,
                                   RowId within_rows, const TextPool& pool);

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_TEXTS_WITHIN_H_
