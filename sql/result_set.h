// ResultSet is what a statement yields: named, typed columns and rows. The
// rows of a plain selection stay in the table and are read when asked for;
// computed columns and aggregate results are held as values.
//
// Thread-safety: a ResultSet does not change once made (its const members
// keep nothing), but it reads the engine's tables and pool, so it is read
// only while the engine does not change: on the engine's thread, or on the
// thread that made it with Engine::ExecuteWithoutChanges while no thread
// calls Execute. It is kept no longer than the engine.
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
            std::size_t row_count);

  const std::vector<Column>& columns() const { return columns_; }
  std::size_t row_count() const { return row_count_; }

  // The first column so named, ignoring case. A name written as it is
  // stored is found by exact comparisons alone (a cursor reads the same few
  // fields on every row).
  std::optional<std::size_t> FindColumn(std::string_view name) const;

  // REQUIRES: row < row_count(), column < columns().size().
  // Throws EngineFailure 3259 for a field that is not Null in a column the
  // reader cannot decode.
  Value Get(std::size_t row, std::size_t column) const;

  // Keeps owner (what table and pool belong to) alive as long as the set.
  void set_owner(std::shared_ptr<const void> owner) { owner_ = std::move(owner); }

 private:
  const TableData* table_;
  const TextPool* pool_;
  std::vector<Column> columns_;
  std::vector<RowId> rows_;  // table rows, for the columns read from the table
  std::size_t row_count_;
  std::shared_ptr<const void> owner_;
  // For each column, the first column of the same name ignoring case: the
  // answer for a name that matches that column exactly.
  std::vector<std::size_t> first_of_name_;
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_RESULT_SET_H_
