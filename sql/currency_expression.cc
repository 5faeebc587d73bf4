#include "sql/currency_expression.h"

#include <array>
#include <cassert>

#include "sql/nodes.h"

namespace arrevance::sql {

std::optional<CurrencyExpression> CurrencyExpression::Of(const Node& node) {
  CurrencyExpression expression;
  std::size_t index = 0;
  if (!expression.Add(node, &index)) return std::nullopt;
  return expression;
}

bool CurrencyExpression::Add(const Node& node, std::size_t* index) {
  if (node.type() != ValueType::kCurrency) return false;
  Term term;
  if (const auto* column = dynamic_cast<const ColumnNode*>(&node); column != nullptr) {
    term.column = column->column();
  } else if (const auto* arithmetic = dynamic_cast<const ArithmeticNode*>(&node); arithmetic != nullptr) {
    if (arithmetic->op() == BinaryOp::kAdd) {
      term.kind = Term::Kind::kAdd;
    } else if (arithmetic->op() == BinaryOp::kSubtract) {
      term.kind = Term::Kind::kSubtract;
    } else {
      return false;
    }
    // Both sides Currency: the result is Currency with no other rule.
    if (arithmetic->left().type() != ValueType::kCurrency || arithmetic->right().type() != ValueType::kCurrency) {
      return false;
    }
    if (!Add(arithmetic->left(), &term.left) || !Add(arithmetic->right(), &term.right)) return false;
  } else {
    return false;
  }
  terms_.push_back(term);
  *index = terms_.size() - 1;
  return true;
}

std::optional<Int128> CurrencyExpression::MagnitudeBound(const TableData& table) const {
  Int128 bound = 0;
  for (const Term& term : terms_) {
    if (term.kind != Term::Kind::kColumn) continue;
    const ScaledColumn& values = table.columns[term.column].currency;
    if (!values.narrow() || values.size() != table.row_count) return std::nullopt;
    bound += Int128{1} << 31;  // the magnitude of INT32_MIN
  }
  return bound;
}

std::vector<CurrencyExpression::SignedColumn> CurrencyExpression::SignedColumns() const {
  std::vector<SignedColumn> out;
  // From the whole down, each term with the sign it carries.
  std::vector<std::pair<std::size_t, bool>> pending = {{terms_.size() - 1, false}};
  while (!pending.empty()) {
    const auto [index, negated] = pending.back();
    pending.pop_back();
    const Term& term = terms_[index];
    if (term.kind == Term::Kind::kColumn) {
      out.push_back({term.column, negated});
      continue;
    }
    pending.emplace_back(term.right, term.kind == Term::Kind::kSubtract ? !negated : negated);
    pending.emplace_back(term.left, negated);
  }
  return out;
}

CurrencyExpression::Outcome CurrencyExpression::Eval(const TableData& table, RowId row, std::size_t index,
                                                     std::int64_t* value) const {
  const Term& term = terms_[index];
  if (term.kind == Term::Kind::kColumn) {
    const ColumnData& column = table.columns[term.column];
    if (column.IsNull(row)) return Outcome::kNull;
    *value = column.currency[row];
    return Outcome::kValue;
  }
  // Both sides are evaluated before either is looked at, as the nodes do;
  // an overflow on the left ends it before the right (which has no effects).
  std::int64_t a = 0;
  std::int64_t b = 0;
  const Outcome left = Eval(table, row, term.left, &a);
  if (left == Outcome::kOverflow) return left;
  const Outcome right = Eval(table, row, term.right, &b);
  if (right == Outcome::kOverflow) return right;
  if (left == Outcome::kNull || right == Outcome::kNull) return Outcome::kNull;
  const bool overflow =
      term.kind == Term::Kind::kAdd ? __builtin_add_overflow(a, b, value) : __builtin_sub_overflow(a, b, value);
  return overflow ? Outcome::kOverflow : Outcome::kValue;
}

// The recursive Eval stops at an overflow on the left before the right is
// evaluated, and otherwise looks at both sides; evaluating the right as
// well changes nothing (a column has no effects), so an expression is an
// overflow when any of its additions or subtractions is, else Null when any
// of its columns is, else its value: which taking the terms in order gives.
CurrencyExpression::Outcome CurrencyExpression::EvalInPlace(const TableData& table, RowId row,
                                                            std::int64_t* value) const {
  assert(terms_.size() <= kTermsInPlace);
  std::array<std::int64_t, kTermsInPlace> values{};
  std::array<Outcome, kTermsInPlace> outcomes{};
  for (std::size_t k = 0; k < terms_.size(); ++k) {
    const Term& term = terms_[k];
    if (term.kind == Term::Kind::kColumn) {
      const ColumnData& column = table.columns[term.column];
      if (column.IsNull(row)) {
        outcomes[k] = Outcome::kNull;
      } else {
        outcomes[k] = Outcome::kValue;
        values[k] = column.currency[row];
      }
      continue;
    }
    const Outcome left = outcomes[term.left];
    const Outcome right = outcomes[term.right];
    if (left == Outcome::kOverflow || right == Outcome::kOverflow) {
      outcomes[k] = Outcome::kOverflow;
    } else if (left == Outcome::kNull || right == Outcome::kNull) {
      outcomes[k] = Outcome::kNull;
    } else {
      const bool overflow = term.kind == Term::Kind::kAdd
                                ? __builtin_add_overflow(values[term.left], values[term.right], &values[k])
                                : __builtin_sub_overflow(values[term.left], values[term.right], &values[k]);
      outcomes[k] = overflow ? Outcome::kOverflow : Outcome::kValue;
    }
  }
  const std::size_t whole = terms_.size() - 1;
  if (outcomes[whole] == Outcome::kValue) *value = values[whole];
  return outcomes[whole];
}

}  // namespace arrevance::sql
