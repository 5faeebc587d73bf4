// Bound expressions: the syntax tree with every name looked up and every
// type known, one node class per kind of expression, each with one Eval.
// Evaluating a node for a row gives a Scalar: the engine's working value,
// which is a Value without ownership (text points into the pool, a literal
// or the evaluation's TextScratch) so that evaluating a row allocates
// nothing.
//
// Semantics are Jet's: Null propagates through arithmetic and comparisons;
// "and"/"or" use three-valued logic; text compares without regard to case;
// text against a number is a type mismatch (found when binding), and so is
// any use of a Binary value but "is null" and count.
//
// Numbers: integer arithmetic widens on overflow (Byte, Integer, Long, then
// Double; a Large Number, the widest whole number, to Double too, never
// wrapping). Currency arithmetic is exact and its overflow is an error
// (3349). "/" gives a Double. A Decimal with any other number or a date
// gives a Decimal, for "/" too: Jet's expression service computes with OLE
// Automation's VarAdd, VarSub, VarMul and VarDiv, which rank the Decimal
// above every other number, and the Large Number below Currency, Single
// and Double. Decimal arithmetic is exact, rounded only past 28 decimals or
// 96 bits (sql/decimal.h); a Double or Single meets a Decimal as its
// shortest decimal form; a Decimal result out of range is 3349, as
// Currency's. Comparisons of a Decimal or a Large Number with any number
// are exact.
//
// A Date/Time Extended compares with another and with a Date/Time (to 100
// nanoseconds); anything else done with one is a type mismatch. A column
// the reader cannot decode evaluates to its Nulls; evaluating one of its
// other values fails with error 3259.
#ifndef ARREVANCE_SQL_BOUND_EXPRESSION_H_
#define ARREVANCE_SQL_BOUND_EXPRESSION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sql/table_data.h"
#include "sql/text_pool.h"
#include "sql/value.h"

namespace arrevance::sql {

// 128-bit integers for exact products and scaled comparisons.
__extension__ typedef __int128 Int128;

// A literal text whose folded form no pooled text has: it equals nothing
// read from the file.
inline constexpr KeyId kAbsentKey = kNoKey - 1;

struct Scalar {
  ValueType type = ValueType::kText;
  bool null = true;
  std::int64_t integer = 0;             // integral (Boolean -1/0) and Currency
  double real = 0;                      // floating
  Decimal decimal;                      // Decimal
  const std::string* text = nullptr;    // text, a Binary value's bytes or a Date/Time Extended
  const std::string* folded = nullptr;  // may be null: fold text when needed
  KeyId key = kNoKey;                   // kNoKey: not known, compare folded text
};

class TextScratch;

// What one evaluation reads, and where it keeps the texts it makes: a bound
// tree itself keeps nothing, so that its Eval and Test are truly const.
struct EvalContext {
  const TableData* table = nullptr;
  const TextPool* pool = nullptr;
  RowId row = 0;
  const std::vector<Scalar>* aggregates = nullptr;  // results, for an aggregate statement
  TextScratch* texts = nullptr;                     // needed by a tree with a concatenation
};

// Truth of a condition's result: Null is neither true nor false.
enum class Truth { kFalse, kTrue, kNull };

class Node {
 public:
  explicit Node(ValueType type) : type_(type) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The static type: of a Null result, and the type the result usually has
  // (integer arithmetic may widen).
  ValueType type() const { return type_; }
  bool IsText() const { return IsTextType(type_); }

  // Throws EngineFailure for an overflow of Currency or Decimal, a division
  // by zero or a value of a column that cannot be decoded.
  virtual void Eval(const EvalContext& context, Scalar& out) const = 0;

  // The truth of Eval's result: what a condition needs, which the nodes of
  // conditions answer without making the Scalar.
  virtual Truth Test(const EvalContext& context) const;

 private:
  ValueType type_;
};

using NodePtr = std::unique_ptr<Node>;

// The texts an evaluation makes (a concatenation's), each node's in a
// string of its own that stays in its place, so that the Scalar a node
// gives may point into it until that node is evaluated again with the same
// scratch. The string's capacity is kept from row to row.
//
// Thread-safety: belongs to whoever evaluates, one per thread, like the
// EvalContext that points to it.
class TextScratch {
 public:
  TextScratch() = default;
  TextScratch(const TextScratch&) = delete;
  TextScratch& operator=(const TextScratch&) = delete;

  // node's own string, the same one on every call.
  std::string& For(const Node& node) {
    // A statement has a few concatenations at most.
    for (auto& [owner, text] : texts_) {
      if (owner == &node) return *text;
    }
    return *texts_.emplace_back(&node, std::make_unique<std::string>()).second;
  }

 private:
  std::vector<std::pair<const Node*, std::unique_ptr<std::string>>> texts_;
};

Truth TruthOf(const Scalar& value);

// The Value of a result (copies text).
Value ToValue(const Scalar& scalar, ValueType static_type);

// Three-way comparison of two non-Null scalars of comparable types: text
// ignoring case, numbers and dates by value. Returns <0, 0 or >0; an
// unordered pair (NaN) compares as 2.
int CompareScalars(const Scalar& a, const Scalar& b);

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_BOUND_EXPRESSION_H_
