// Binding a select statement: its syntax tree against its table, into the
// bound condition, select list, ordering and aggregate functions that the
// planner chooses a plan for and Execute runs (bound_expression.h for the
// nodes, binder.h for the expressions).
#ifndef ARREVANCE_SQL_SELECT_BINDING_H_
#define ARREVANCE_SQL_SELECT_BINDING_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "sql/binder.h"
#include "sql/bound_expression.h"
#include "sql/result_set.h"
#include "sql/syntax/ast.h"
#include "sql/table_data.h"

namespace arrevance::sql {

// A statement bound against its table: the condition, the select list
// (per output column its name and type, and the node that computes it,
// null for a column taken from the table as it is), the ordering and the
// aggregate functions.
struct BoundSelect {
  bool grouped = false;  // an aggregate in the select list: one row of totals
  NodePtr where;
  std::vector<AggregateSlot> aggregates;
  std::vector<ResultSet::Column> columns;
  std::vector<NodePtr> computed;
  std::vector<NodePtr> order;
};

// The columns the statement names, in the order it names them. Names first:
// an unknown one is a parameter Jet would ask for (3061). Throws
// EngineFailure.
std::vector<std::size_t> ColumnsNamed(const SelectStatement& statement, const TableData& table, const Binder& binder);

// The condition, then the select list, then the ordering. Throws
// EngineFailure with the binder's errors.
// REQUIRES: the columns the statement names are loaded.
BoundSelect BindSelect(const SelectStatement& statement, std::string_view statement_text, const TableData& table,
                       Binder& binder);

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_SELECT_BINDING_H_
