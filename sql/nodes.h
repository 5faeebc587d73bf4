// The node classes of bound expressions (bound_expression.h), one per kind of
// expression. The binder makes them; the planner looks into a few of them
// (columns, literals, comparisons, "and") to find what an index can answer.
//
// Thread-safety: a bound tree keeps nothing while it is evaluated: what an
// evaluation makes (a concatenation's text) is kept in the TextScratch of
// its EvalContext, one per thread. The trees read the engine's tables and
// pool, which change only between statements. The worker threads of totals
// per key (keyed_totals.h) test only the text-key comparisons
// (TextKeyCompareNode, TextKeyInNode), each thread through a RowConditions
// and an EvalContext of its own.
#ifndef ARREVANCE_SQL_NODES_H_
#define ARREVANCE_SQL_NODES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sql/bound_expression.h"
#include "sql/syntax/ast.h"

namespace arrevance::sql {

// A literal. Text literals keep their text and folded text; their key is
// resolved against the pool when bound.
class ConstNode final : public Node {
 public:
  explicit ConstNode(Scalar value);
  ConstNode(std::string text, std::string folded, KeyId key);
  void Eval(const EvalContext& context, Scalar& out) const override;
  const Scalar& value() const { return value_; }

 private:
  std::string text_;
  std::string folded_;
  Scalar value_;
};

// A column of the statement's table.
class ColumnNode final : public Node {
 public:
  ColumnNode(std::size_t column, ValueType type) : Node(type), column_(column) {}
  void Eval(const EvalContext& context, Scalar& out) const override;
  std::size_t column() const { return column_; }

 private:
  std::size_t column_;
};

class NegateNode final : public Node {
 public:
  NegateNode(NodePtr operand, ValueType type) : Node(type), operand_(std::move(operand)) {}
  void Eval(const EvalContext& context, Scalar& out) const override;

 private:
  NodePtr operand_;
};

class NotNode final : public Node {
 public:
  NotNode(NodePtr operand, ValueType type) : Node(type), operand_(std::move(operand)) {}
  void Eval(const EvalContext& context, Scalar& out) const override;

 private:
  NodePtr operand_;
};

// + - * / on numbers, + on two texts (its text kept in the context's
// TextScratch).
class ArithmeticNode final : public Node {
 public:
  ArithmeticNode(BinaryOp op, NodePtr left, NodePtr right, ValueType type)
      : Node(type), op_(op), left_(std::move(left)), right_(std::move(right)) {}
  void Eval(const EvalContext& context, Scalar& out) const override;
  BinaryOp op() const { return op_; }
  const Node& left() const { return *left_; }
  const Node& right() const { return *right_; }

 private:
  BinaryOp op_;
  NodePtr left_;
  NodePtr right_;
};

class CompareNode final : public Node {
 public:
  CompareNode(BinaryOp op, NodePtr left, NodePtr right)
      : Node(ValueType::kBoolean), op_(op), left_(std::move(left)), right_(std::move(right)) {}
  void Eval(const EvalContext& context, Scalar& out) const override;
  BinaryOp op() const { return op_; }
  const Node& left() const { return *left_; }
  const Node& right() const { return *right_; }

 private:
  BinaryOp op_;
  NodePtr left_;
  NodePtr right_;
};

// Whether a comparison op (=, <>, <, >, <=, >=) holds of two sides that
// compared as c (-1, 0 or 1: CompareScalars).
bool ComparisonHolds(BinaryOp op, int c);

// The conditions joined by "and" at the top of node, left to right, into out.
void Conjuncts(const Node& node, std::vector<const Node*>& out);

// "and" / "or".
class LogicNode final : public Node {
 public:
  LogicNode(BinaryOp op, NodePtr left, NodePtr right)
      : Node(ValueType::kBoolean), op_(op), left_(std::move(left)), right_(std::move(right)) {}
  void Eval(const EvalContext& context, Scalar& out) const override;
  Truth Test(const EvalContext& context) const override;
  BinaryOp op() const { return op_; }
  const Node& left() const { return *left_; }
  const Node& right() const { return *right_; }

 private:
  BinaryOp op_;
  NodePtr left_;
  NodePtr right_;
};

class IsNullNode final : public Node {
 public:
  IsNullNode(NodePtr operand, bool negated);
  void Eval(const EvalContext& context, Scalar& out) const override;
  // The column the operand is, if it is one.
  const std::optional<std::size_t>& column() const { return column_; }
  bool negated() const { return negated_; }

 private:
  NodePtr operand_;
  bool negated_;
  std::optional<std::size_t> column_;  // when the operand is a column
};

class InNode final : public Node {
 public:
  InNode(NodePtr subject, std::vector<NodePtr> items, bool negated)
      : Node(ValueType::kBoolean), subject_(std::move(subject)), items_(std::move(items)), negated_(negated) {}
  void Eval(const EvalContext& context, Scalar& out) const override;

 private:
  NodePtr subject_;
  std::vector<NodePtr> items_;
  bool negated_;
};

// column = 'literal' (or <>) on a text column: a comparison of folded keys.
class TextKeyCompareNode final : public Node {
 public:
  TextKeyCompareNode(std::size_t column, KeyId key, bool equal)
      : Node(ValueType::kBoolean), column_(column), key_(key), equal_(equal) {}
  void Eval(const EvalContext& context, Scalar& out) const override;
  Truth Test(const EvalContext& context) const override;
  // The truth on a row whose field holds the text id.
  Truth TestText(TextId id, const TextPool& pool) const;
  std::size_t column() const { return column_; }
  KeyId key() const { return key_; }
  bool equal() const { return equal_; }

 private:
  std::size_t column_;
  KeyId key_;
  bool equal_;
};

// column [not] in ('literal', ...) on a text column. The keys are held as a
// table of membership by key, so a long list (every reference of a table)
// costs no more per row than a short one.
class TextKeyInNode final : public Node {
 public:
  TextKeyInNode(std::size_t column, const std::vector<KeyId>& keys, bool negated);
  void Eval(const EvalContext& context, Scalar& out) const override;
  Truth Test(const EvalContext& context) const override;
  // The truth on a row whose field holds the text id.
  Truth TestText(TextId id, const TextPool& pool) const;
  std::size_t column() const { return column_; }

 private:
  bool Contains(KeyId key) const { return key < member_.size() && member_[key]; }

  std::size_t column_;
  std::vector<bool> member_;  // by key; a literal no pooled text has is in no row
  bool negated_;
};

// The result of the statement's aggregate number slot.
class AggregateRefNode final : public Node {
 public:
  AggregateRefNode(std::size_t slot, ValueType type) : Node(type), slot_(slot) {}
  void Eval(const EvalContext& context, Scalar& out) const override;

 private:
  std::size_t slot_;
};

// out = a op b for + - * / following the rules in bound_expression.h; a
// concatenation's text is made in text, which out then points to. Throws
// EngineFailure on Currency or Decimal overflow and division by zero.
// REQUIRES: text != nullptr when a and b are texts.
void Arithmetic(BinaryOp op, const Scalar& a, const Scalar& b, Scalar& out, std::string* text);

// The static type of a op b, or nothing (a type mismatch).
bool ArithmeticType(BinaryOp op, ValueType a, ValueType b, ValueType& result);

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_NODES_H_
