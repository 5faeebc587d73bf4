// The binder turns a syntax tree into bound expressions (nodes.h) against
// one table: it finds each column by name (ignoring case), types every
// node, rejects type mismatches (3464) and places aggregate functions.
#ifndef ARREVANCE_SQL_BINDER_H_
#define ARREVANCE_SQL_BINDER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/bound_expression.h"
#include "sql/syntax/ast.h"
#include "sql/table_data.h"
#include "sql/text_pool.h"

namespace arrevance::sql {

// One aggregate function of a statement: its argument is evaluated per
// selected row; the statement's result reads the total through its slot.
struct AggregateSlot {
  AggregateFn fn = AggregateFn::kSum;
  NodePtr argument;  // null for count(*)
  ValueType type = ValueType::kLong;
};

// Whether e holds an aggregate function.
bool HasAggregate(const Expr& e);

class Binder {
 public:
  Binder(std::string_view statement, const TableData& table, const TextPool& pool)
      : statement_(statement), table_(table), pool_(pool) {}

  // The column e (a kColumn) names, if the table has it.
  std::optional<std::size_t> FindColumn(const Expr& e) const;

  // Adds the columns e refers to, and the names it uses that are not
  // columns (each once, ignoring case).
  void Collect(const Expr& e, std::vector<std::size_t>& columns, std::vector<std::string>& unknown) const;

  // Binds e; every column it names must be loaded. With aggregates null,
  // an aggregate function is an error (3096, naming clause). With
  // grouped set, a column outside an aggregate function is 3122.
  // Throws EngineFailure.
  NodePtr Bind(const Expr& e, std::vector<AggregateSlot>* aggregates, bool grouped, std::string_view clause);

 private:
  // Where a node is bound: the statement's aggregate slots (null where none
  // may be), whether it is grouped, whether the node is inside an aggregate
  // function, and the clause named when an aggregate is out of place.
  struct Place {
    std::vector<AggregateSlot>* aggregates;
    bool grouped;
    bool in_aggregate;
    std::string_view clause;
  };

  // By the node's kind.
  NodePtr BindNode(const Expr& e, const Place& place);
  NodePtr BindConstant(const Expr& e) const;  // a number, date, yes/no or text literal
  // The pool's key of a text literal's case folding; kAbsentKey when no
  // text of the pool has it.
  KeyId KeyOfFolded(const std::string& folded) const;
  NodePtr BindColumn(const Expr& e, const Place& place) const;
  NodePtr BindUnary(const Expr& e, const Place& place);  // - and not
  NodePtr BindBinary(const Expr& e, const Place& place);
  NodePtr BindIn(const Expr& e, const Place& place);
  NodePtr BindAggregate(const Expr& e, const Place& place);
  std::string_view Text(const Expr& e) const;

  std::string_view statement_;
  const TableData& table_;
  const TextPool& pool_;
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_BINDER_H_
