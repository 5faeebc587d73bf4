// Column answers: what a statement over a whole table asks, answered from
// one column's stores instead of by evaluating the statement row by row,
// where its form allows:
//
// - counts without a condition (count(*), count(column)) from the number
//   of rows and the column's null flags (a text column's Null id);
// - a condition that reads nothing but one column's text id or null flag
//   (text column = / <> 'text', text column [not] in (...), column is
//   [not] null) tested once per distinct text of the column and then
//   looked up by each row's code, for the rows it selects or, with
//   count(*) alone, their number;
// - a Currency column compared with a whole-number or Currency literal
//   (rent_due < 0), compared as the column's ten-thousandths without
//   making a value of each row.
//
// Each gives exactly what the row-by-row evaluation gives (none of these
// conditions can fail on a row) and answers nothing for any other form, so
// that the caller evaluates it as usual.
#ifndef ARREVANCE_SQL_COLUMN_ANSWERS_H_
#define ARREVANCE_SQL_COLUMN_ANSWERS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sql/binder.h"
#include "sql/bound_expression.h"
#include "sql/table_data.h"
#include "sql/text_pool.h"

namespace arrevance::sql {

// The rows of table for which condition is true, in row order, into rows;
// false (rows untouched) when condition is not of a form above.
// REQUIRES: the columns condition reads are loaded.
[[nodiscard]] bool SelectByColumn(const Node& condition, const TableData& table, const TextPool& pool,
                                  std::vector<RowId>& rows);

// Whether SelectByColumn answers condition (its form and its column loaded).
[[nodiscard]] bool SelectableByColumn(const Node& condition, const TableData& table);

// Whether CountByColumn answers these aggregates over condition.
[[nodiscard]] bool CountableByColumn(std::span<const AggregateSlot> aggregates, const Node* condition,
                                     const TableData& table);

// The count of each of aggregates over the rows for which condition (none:
// every row) is true; nothing when an aggregate is not count(*) or
// count(column), when a condition comes with a count(column), or when the
// condition is not of a form above.
// REQUIRES: the columns the statement reads are loaded.
[[nodiscard]] std::optional<std::vector<std::int64_t>> CountByColumn(std::span<const AggregateSlot> aggregates,
                                                                     const Node* condition, const TableData& table,
                                                                     const TextPool& pool);

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_COLUMN_ANSWERS_H_
