// The syntax tree of a statement as the parser reads it: what was written,
// with byte positions into the statement text, before any name is looked up.
#ifndef ARREVANCE_SQL_SYNTAX_AST_H_
#define ARREVANCE_SQL_SYNTAX_AST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace arrevance::sql {

enum class BinaryOp : std::uint8_t {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kEqual,
  kNotEqual,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kAnd,
  kOr,
};

enum class AggregateFn : std::uint8_t { kSum, kCount, kMin, kMax };

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  enum class Kind : std::uint8_t {
    kInteger,    // integer: a whole-number literal that fits 32 bits
    kReal,       // real: any other number literal
    kText,       // text: a quoted literal, quotes removed
    kDate,       // real: an OLE date from #...#
    kBoolean,    // integer: -1 or 0 (true, false)
    kColumn,     // text: the column name; qualifier: the table name or empty
    kNegate,     // operands[0]
    kNot,        // operands[0]
    kBinary,     // op, operands[0] and [1]
    kIsNull,     // operands[0]; negated for "is not null"
    kIn,         // operands[0] in (operands[1..]); negated for "not in"
    kAggregate,  // fn, operands[0], or none for count(*)
  };
  Kind kind;
  std::size_t position = 0;  // where it starts in the statement
  std::size_t end = 0;       // just past its last character
  int depth = 1;             // of the tree under it, itself included
  std::int64_t integer = 0;
  double real = 0;
  std::string text;
  std::string qualifier;
  BinaryOp op = BinaryOp::kAdd;
  AggregateFn fn = AggregateFn::kSum;
  bool negated = false;
  std::vector<ExprPtr> operands;
};

struct SelectItem {
  bool star = false;  // "*"
  ExprPtr expr;       // when not star
  std::string alias;  // "as name", or empty
};

struct OrderItem {
  ExprPtr expr;
  bool descending = false;
};

struct SelectStatement {
  std::vector<SelectItem> items;
  std::string table;
  std::size_t table_position = 0;
  ExprPtr where;  // may be null
  std::vector<OrderItem> order_by;
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_SYNTAX_AST_H_
