// CurrencyExpression is a bound expression made of nothing but Currency
// columns joined by + and - (rent_due + extra_charges - paid), evaluated
// on a row straight from the columns' ten-thousandths: what evaluating the
// nodes gives (Null when any column is Null, an overflow where an addition
// or subtraction leaves 64 bits), without making their values.
#ifndef ARREVANCE_SQL_CURRENCY_EXPRESSION_H_
#define ARREVANCE_SQL_CURRENCY_EXPRESSION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sql/bound_expression.h"
#include "sql/table_data.h"

namespace arrevance::sql {

class CurrencyExpression {
 public:
  // The expression of node, or nothing when node is not of that make.
  static std::optional<CurrencyExpression> Of(const Node& node);

  // The column, when the expression is a column alone.
  std::optional<std::size_t> column() const {
    if (terms_.size() == 1) return terms_[0].column;
    return std::nullopt;
  }

  // The greatest magnitude its value can have on any row of table, when
  // every column it reads keeps 32-bit values (ScaledColumn::narrow) for
  // every row; nothing otherwise.
  std::optional<Int128> MagnitudeBound(const TableData& table) const;

  // Its columns with their signs (a column under the right side of a
  // subtraction an odd number of times is negated). Where no addition or
  // subtraction can overflow (MagnitudeBound), its value is the sum of
  // these, and Null when any of them is Null.
  struct SignedColumn {
    std::size_t column = 0;
    bool negated = false;
  };
  std::vector<SignedColumn> SignedColumns() const;

  enum class Outcome : std::uint8_t { kValue, kNull, kOverflow };

  // Its value on row (ten-thousandths) in *value, or Null, or an overflow
  // (where evaluating the nodes throws EngineFailure kOverflow).
  Outcome Eval(const TableData& table, RowId row, std::int64_t* value) const {
    if (terms_.size() == 1) {  // a column alone
      const ColumnData& column = table.columns[terms_[0].column];
      if (column.IsNull(row)) return Outcome::kNull;
      *value = column.currency[row];
      return Outcome::kValue;
    }
    if (terms_.size() <= kTermsInPlace) return EvalInPlace(table, row, value);
    return Eval(table, row, terms_.size() - 1, value);
  }

 private:
  struct Term {
    enum class Kind : std::uint8_t { kColumn, kAdd, kSubtract } kind = Kind::kColumn;
    std::size_t column = 0;           // kColumn
    std::size_t left = 0, right = 0;  // terms, for + and -
  };

  // Expressions of at most this many terms are evaluated term by term in
  // order, with each term's outcome kept on the stack.
  static constexpr std::size_t kTermsInPlace = 16;

  // The term's index; false when node is not of that make.
  bool Add(const Node& node, std::size_t* index);
  Outcome Eval(const TableData& table, RowId row, std::size_t term, std::int64_t* value) const;
  // Eval of the whole, each term after those it uses.
  // REQUIRES: terms_.size() <= kTermsInPlace.
  Outcome EvalInPlace(const TableData& table, RowId row, std::int64_t* value) const;

  std::vector<Term> terms_;  // each after those it uses; the last is the whole
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_CURRENCY_EXPRESSION_H_
