/*
 * Turns a parsed select into the bound pieces that the planner works on. ColumnsNamed finds which
 * table columns the statement needs, so that they can be loaded before BindSelect resolves the
 * expressions against the table. BindSelect settles first whether the statement gives totals,
 * because that changes how the select list and the ordering bind. Both of those append to the same
 * list of aggregate slots.
 */
#include "sql/select_binding.h"

#include <algorithm>
#include <string>

#include "errors/engine_error.h"
#include "sql/nodes.h"

namespace arrevance::sql {
namespace {

// The name Jet gives an unnamed result column.
std::string DefaultName(const Expr& e, const TableData& table, const Binder& binder, int& expr_counter) {
  // The result column takes the table's spelling of the name, not the statement's.
  if (e.kind == Expr::Kind::kColumn) {
    if (const std::optional<std::size_t> c = binder.FindColumn(e)) return table.columns[*c].name;
  }
  // The prefixes stand in the order of AggregateFn, whose value indexes them. sum(price) becomes
  // SumOfprice, with the column spelled as the statement wrote it.
  if (e.kind == Expr::Kind::kAggregate && !e.operands.empty() && e.operands[0]->kind == Expr::Kind::kColumn) {
    static constexpr const char* kPrefix[] = {"SumOf", "CountOf", "MinOf", "MaxOf"};
    return std::string(kPrefix[static_cast<int>(e.fn)]) + e.operands[0]->text;
  }
  // Only columns that reach this line advance the counter: a+1, b, a+2 are named Expr1000, b,
  // Expr1001.
  return "Expr" + std::to_string(1000 + expr_counter++);
}

// The select list: star columns and expressions, with their names.
void BindSelectList(const SelectStatement& statement, const TableData& table, Binder& binder, BoundSelect& bound) {
  int expr_counter = 0;
  for (const SelectItem& item : statement.items) {
    if (item.star) {
      if (bound.grouped) {
        throw EngineFailure(EngineErrorCode::kNotInAggregate, {"*"});
      }
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        ResultSet::Column column;
        column.name = table.columns[c].name;
        column.type = table.columns[c].type;
        // columns and computed grow together, one entry each per output column. A null node means
        // that the value is copied from source.
        column.source = c;
        bound.columns.push_back(std::move(column));
        bound.computed.push_back(nullptr);
      }
      continue;
    }
    NodePtr node = binder.Bind(*item.expr, &bound.aggregates, bound.grouped, {});
    ResultSet::Column column;
    column.name = item.alias.empty() ? DefaultName(*item.expr, table, binder, expr_counter) : item.alias;
    column.type = node->type();
    // A bare column needs no node: its index goes into source and the node is dropped. The type
    // was read above, while the node still existed.
    if (const auto* ref = dynamic_cast<const ColumnNode*>(node.get()); ref != nullptr) {
      column.source = ref->column();
      node.reset();
    }
    bound.columns.push_back(std::move(column));
    bound.computed.push_back(std::move(node));
  }
}

void BindOrdering(const SelectStatement& statement, std::string_view statement_text, Binder& binder,
                  BoundSelect& bound) {
  for (const OrderItem& item : statement.order_by) {
    // Ordering by an aggregate needs one in the select list too. The error carries the
    // expression's own text, cut by its positions.
    if (!bound.grouped && HasAggregate(*item.expr)) {
      throw EngineFailure(EngineErrorCode::kNotInAggregate,
                          {statement_text.substr(item.expr->position, item.expr->end - item.expr->position)});
    }
    NodePtr key = binder.Bind(*item.expr, &bound.aggregates, bound.grouped, {});
    if (key->type() == ValueType::kBinary) throw EngineFailure(EngineErrorCode::kTypeMismatch);
    // Only the key is kept here; its direction stays in statement.order_by at the same index.
    bound.order.push_back(std::move(key));
  }
}

}  // namespace

std::vector<std::size_t> ColumnsNamed(const SelectStatement& statement, const TableData& table, const Binder& binder) {
  std::vector<std::size_t> needed;
  std::vector<std::string> unknown;
  for (const SelectItem& item : statement.items) {
    if (item.star) {
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (std::find(needed.begin(), needed.end(), c) == needed.end()) needed.push_back(c);
      }
    } else {
      binder.Collect(*item.expr, needed, unknown);
    }
  }
  if (statement.where) binder.Collect(*statement.where, needed, unknown);
  for (const OrderItem& item : statement.order_by) binder.Collect(*item.expr, needed, unknown);
  // Checked after all clauses are collected, so the error counts the unknown names of the whole
  // statement.
  if (!unknown.empty()) {
    throw EngineFailure(EngineErrorCode::kTooFewParameters, {std::to_string(unknown.size())});
  }
  return needed;
}

BoundSelect BindSelect(const SelectStatement& statement, std::string_view statement_text, const TableData& table,
                       Binder& binder) {
  BoundSelect bound;
  // The whole list is searched before any item is bound: in "select a, sum(b)" the a must already
  // bind as part of a grouped statement.
  bound.grouped = std::any_of(statement.items.begin(), statement.items.end(),
                              [](const SelectItem& item) { return !item.star && HasAggregate(*item.expr); });
  if (statement.where) {
    const Expr& w = *statement.where;
    // The condition gets no aggregate slots and binds as ungrouped, even when the select list has
    // totals.
    bound.where = binder.Bind(w, nullptr, false, statement_text.substr(w.position, w.end - w.position));
  }
  BindSelectList(statement, table, binder, bound);
  BindOrdering(statement, statement_text, binder, bound);
  return bound;
}

}  // namespace arrevance::sql
