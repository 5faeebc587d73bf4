// ResultSet is what a statement yields: named, typed columns and rows. The
// rows of a plain selection stay in the table and are read when asked for;
// computed columns and aggregate results are held as values.
//
// Thread-safety: a ResultSet is read by one thread at a time (FindColumn
// remembers the names asked for), the engine's, whose tables and pool it
// reads; it is kept no longer than the engine.
#ifndef ARREVANCE_SQL_RESULT_SET_H_
#define ARREVANCE_SQL_RESULT_SET_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/table_data.h"
#include "sql/text_pool.h"
#include "sql/value.h"

namespace arrevance::sql {

class ResultSet {
 public:
  struct Column {
    std::string name;
    ValueType type = ValueType::kText;
    // The table column read for each row, or none: values holds the column.
    std::optional<std::size_t> source;
    std::vector<Value> values;
  };

  ResultSet(const TableData* table, const TextPool* pool, std::vector<Column> columns, std::vector<RowId> rows,
            std::size_t row_count)
      : table_(table), pool_(pool), columns_(std::move(columns)), rows_(std::move(rows)), row_count_(row_count) {}

  const std::vector<Column>& columns() const { return columns_; }
  std::size_t row_count() const { return row_count_; }

  // The first column so named, ignoring case. A name asked for before is
  // found again by an exact comparison (a cursor reads the same few fields
  // on every row).
  std::optional<std::size_t> FindColumn(std::string_view name) const;

  // REQUIRES: row < row_count(), column < columns().size().
  // Throws EngineFailure 3259 for a field that is not Null in a column the
  // reader cannot decode.
  Value Get(std::size_t row, std::size_t column) const;

  // Keeps owner (what table and pool belong to) alive as long as the set.
  void set_owner(std::shared_ptr<const void> owner) { owner_ = std::move(owner); }

 private:
  std::optional<std::size_t> SearchColumn(std::string_view name) const;

  const TableData* table_;
  const TextPool* pool_;
  std::vector<Column> columns_;
  std::vector<RowId> rows_;  // table rows, for the columns read from the table
  std::size_t row_count_;
  std::shared_ptr<const void> owner_;
  // The names found so far, as asked for, with their columns.
  mutable std::vector<std::pair<std::string, std::optional<std::size_t>>> found_;
  mutable std::size_t next_found_ = 0;  // the entry of found_ tried first
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_RESULT_SET_H_
