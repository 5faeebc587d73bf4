/*
 * Turns a parsed expression into a tree of nodes for one table, with checks of names and types
 * done before a row is read. Bind starts the recursion and BindNode picks the method for each
 * kind; operands are bound before the node above them, which reads their types to choose its own
 * or to throw. A Place goes down with the recursion and says whether aggregates are allowed and
 * whether the node is inside one. An aggregate function leaves its bound argument in the caller's
 * slot vector and puts a reference by index in the tree. Text literals get their pool key here, so
 * the texts to be compared must be in the pool before binding.
 */
#include "sql/binder.h"

#include <algorithm>
#include <cassert>

#include "errors/engine_error.h"
#include "sql/case_fold.h"
#include "sql/nodes.h"

namespace arrevance::sql {
namespace {

// Neither text, Binary values nor Date/Time Extended values are computed
// with or totalled (nor are Binary values compared).
bool IsOpaque(ValueType t) { return IsTextType(t) || t == ValueType::kBinary || t == ValueType::kDateTimeExtended; }

// Whether values of types a and b can be compared: text with text, a
// Date/Time Extended with another or a Date/Time, numbers and dates with
// each other; never a Binary value. Of a column that cannot be decoded
// only Nulls are compared.
bool Comparable(ValueType a, ValueType b) {
  if (a == ValueType::kBinary || b == ValueType::kBinary) return false;
  if (IsTextType(a) != IsTextType(b)) return false;
  // A column that cannot be decoded passes as a date since only its Nulls ever reach a comparison.
  // So a Date/Time Extended against a Date/Time is accepted, and against a Long it is not.
  const auto extended_or_date = [](ValueType t) {
    return t == ValueType::kDateTimeExtended || t == ValueType::kDateTime || t == ValueType::kUndecodable;
  };
  if (a == ValueType::kDateTimeExtended || b == ValueType::kDateTimeExtended) {
    return extended_or_date(a) && extended_or_date(b);
  }
  return true;
}

// Being noreturn, it lets callers use it as the last statement of a path that would otherwise have
// to return a value.
[[noreturn]] void Mismatch() { throw EngineFailure(EngineErrorCode::kTypeMismatch); }

// The type of an aggregate function's result over values of type t.
ValueType TotalType(AggregateFn fn, ValueType t) {
  switch (fn) {
    // Any argument type can be counted, Binary too. This is the static type: Accumulator gives a
    // count above 2147483647 as a Double.
    case AggregateFn::kCount: return ValueType::kLong;
    case AggregateFn::kSum:
      // A total of whole numbers is a Long, a Large Number's a Large
      // Number; Currency and Decimal totals keep their type; any other
      // total is a Double.
      if (IsOpaque(t)) Mismatch();
      if (IsIntegralType(t)) return t == ValueType::kLargeNumber ? t : ValueType::kLong;
      if (t == ValueType::kCurrency || t == ValueType::kDecimal || t == ValueType::kUndecodable) return t;
      return ValueType::kDouble;
    default:
      // Min and max return one of the values they saw, so the type stays as it is, text included;
      // Binary has no order to choose by.
      if (t == ValueType::kBinary) Mismatch();
      return t;
  }
}

std::string ColumnLabel(const Expr& e) { return e.qualifier.empty() ? e.text : e.qualifier + "." + e.text; }

}  // namespace

// Searches depth first and stops at the first aggregate found; a node without operands that is no
// aggregate gives false.
bool HasAggregate(const Expr& e) {
  if (e.kind == Expr::Kind::kAggregate) return true;
  return std::any_of(e.operands.begin(), e.operands.end(),
                     [](const ExprPtr& operand) { return HasAggregate(*operand); });
}

std::string_view Binder::Text(const Expr& e) const {
  // The end is clipped to the statement: with 40 characters, position 30 and end 45 give the last
  // 10. An empty or reversed range gives an empty text. The view points into the statement, which
  // must outlive it.
  if (e.position >= statement_.size() || e.end <= e.position) return {};
  return statement_.substr(e.position, std::min(e.end, statement_.size()) - e.position);
}

std::optional<std::size_t> Binder::FindColumn(const Expr& e) const {
  // With one table bound, a qualifier can only be that table's name. When column names differ only
  // in case, the first one wins.
  if (!e.qualifier.empty() && !EqualIgnoringCase(e.qualifier, table_.name)) return std::nullopt;
  for (std::size_t c = 0; c < table_.columns.size(); ++c) {
    if (EqualIgnoringCase(table_.columns[c].name, e.text)) return c;
  }
  return std::nullopt;
}

// Appends to both lists in order of first use and never throws for an unknown name. Arguments of
// aggregate functions are operands too, so their columns are included. Unknown names are compared
// with their qualifier, so "t.x" and "x" are two entries.
void Binder::Collect(const Expr& e, std::vector<std::size_t>& columns, std::vector<std::string>& unknown) const {
  if (e.kind == Expr::Kind::kColumn) {
    if (const std::optional<std::size_t> c = FindColumn(e)) {
      if (std::find(columns.begin(), columns.end(), *c) == columns.end()) columns.push_back(*c);
    } else {
      const std::string label = ColumnLabel(e);
      const bool seen = std::any_of(unknown.begin(), unknown.end(),
                                    [&](const std::string& name) { return EqualIgnoringCase(name, label); });
      if (!seen) unknown.push_back(label);
    }
    return;
  }
  for (const ExprPtr& operand : e.operands) Collect(*operand, columns, unknown);
}

NodePtr Binder::Bind(const Expr& e, std::vector<AggregateSlot>* aggregates, bool grouped, std::string_view clause) {
  // Every expression starts outside an aggregate; only BindAggregate sets that flag. New slots are
  // appended, so several expressions can share one vector and the indices given earlier stay
  // valid.
  return BindNode(e, Place{aggregates, grouped, false, clause});
}

NodePtr Binder::BindNode(const Expr& e, const Place& place) {
  switch (e.kind) {
    case Expr::Kind::kInteger:
    case Expr::Kind::kBoolean:
    case Expr::Kind::kReal:
    case Expr::Kind::kDate:
    case Expr::Kind::kText: return BindConstant(e);
    case Expr::Kind::kColumn: return BindColumn(e, place);
    case Expr::Kind::kNegate:
    case Expr::Kind::kNot: return BindUnary(e, place);
    case Expr::Kind::kBinary: return BindBinary(e, place);
    // No type check here: Null can be asked of any operand, Binary and undecodable columns
    // included.
    case Expr::Kind::kIsNull: return std::make_unique<IsNullNode>(BindNode(*e.operands[0], place), e.negated);
    case Expr::Kind::kIn: return BindIn(e, place);
    case Expr::Kind::kAggregate: return BindAggregate(e, place);
  }
  // Reached only by a kind that no case lists.
  Mismatch();
}

NodePtr Binder::BindConstant(const Expr& e) const {
  Scalar s;
  s.null = false;
  switch (e.kind) {
    case Expr::Kind::kInteger:
    case Expr::Kind::kBoolean:
      s.type = e.kind == Expr::Kind::kBoolean ? ValueType::kBoolean : ValueType::kLong;
      s.integer = e.integer;
      return std::make_unique<ConstNode>(s);
    // Dates and floating numbers both travel in the real member; only the type tells them apart.
    case Expr::Kind::kReal:
    case Expr::Kind::kDate:
      s.type = e.kind == Expr::Kind::kDate ? ValueType::kDateTime : ValueType::kDouble;
      s.real = e.real;
      return std::make_unique<ConstNode>(s);
    default: {
      assert(e.kind == Expr::Kind::kText);
      // The folding is kept beside the key because ordering comparisons need the text, while
      // equality can often be settled by the key.
      std::string folded = FoldCase(e.text);
      const KeyId key = KeyOfFolded(folded);
      return std::make_unique<ConstNode>(e.text, std::move(folded), key);
    }
  }
}

NodePtr Binder::BindColumn(const Expr& e, const Place& place) const {
  const std::optional<std::size_t> c = FindColumn(e);
  if (!c) throw EngineFailure(EngineErrorCode::kTooFewParameters, {"1"});
  // In "sum(a) + b" with grouped set, a passes because BindAggregate marked its place, while b has
  // no single value for the result and is refused.
  if (place.grouped && !place.in_aggregate) {
    throw EngineFailure(EngineErrorCode::kNotInAggregate, {ColumnLabel(e)});
  }
  return std::make_unique<ColumnNode>(*c, table_.columns[*c].type);
}

NodePtr Binder::BindUnary(const Expr& e, const Place& place) {
  NodePtr operand = BindNode(*e.operands[0], place);
  const ValueType t = operand->type();
  if (IsOpaque(t)) Mismatch();
  if (e.kind == Expr::Kind::kNegate) {
    // The negated value may not fit the operand's type: Byte 200 becomes -200, and True, held as
    // -1, becomes 1. Other types stay, and the node may still widen at run time.
    const ValueType result = (t == ValueType::kByte || t == ValueType::kBoolean) ? ValueType::kInteger : t;
    return std::make_unique<NegateNode>(std::move(operand), result);
  }
  const ValueType result = IsIntegralType(t) ? t : ValueType::kBoolean;
  return std::make_unique<NotNode>(std::move(operand), result);
}

NodePtr Binder::BindBinary(const Expr& e, const Place& place) {
  NodePtr left = BindNode(*e.operands[0], place);
  NodePtr right = BindNode(*e.operands[1], place);
  switch (e.op) {
    case BinaryOp::kAdd:
    case BinaryOp::kSubtract:
    case BinaryOp::kMultiply:
    case BinaryOp::kDivide: {
      ValueType result{};
      // ArithmeticType both rejects operand types that cannot be computed with and fills in the
      // static result type.
      if (!ArithmeticType(e.op, left->type(), right->type(), result)) Mismatch();
      return std::make_unique<ArithmeticNode>(e.op, std::move(left), std::move(right), result);
    }
    case BinaryOp::kAnd:
    case BinaryOp::kOr:
      if (IsOpaque(left->type()) || IsOpaque(right->type())) Mismatch();
      return std::make_unique<LogicNode>(e.op, std::move(left), std::move(right));
    default: break;
  }
  // Only comparison operators get this far; arithmetic and logic have returned above.
  if (!Comparable(left->type(), right->type())) Mismatch();
  // Keys tell only whether two foldings are the same, not which comes first, so "<" and the like
  // go on to CompareNode.
  if (e.op == BinaryOp::kEqual || e.op == BinaryOp::kNotEqual) {
    // A text column against a text literal compares pooled keys.
    const auto* column = dynamic_cast<const ColumnNode*>(left.get());
    const auto* literal = dynamic_cast<const ConstNode*>(right.get());
    // The literal may stand on the left, as in 'abc' = name. Swapping the sides is harmless
    // because equality is symmetric.
    if (column == nullptr || literal == nullptr) {
      column = dynamic_cast<const ColumnNode*>(right.get());
      literal = dynamic_cast<const ConstNode*>(left.get());
    }
    // Comparable has already passed, so a literal beside a text column is text and BindConstant
    // has set its key.
    if (column != nullptr && literal != nullptr && column->IsText()) {
      return std::make_unique<TextKeyCompareNode>(column->column(), literal->value().key, e.op == BinaryOp::kEqual);
    }
  }
  return std::make_unique<CompareNode>(e.op, std::move(left), std::move(right));
}

KeyId Binder::KeyOfFolded(const std::string& folded) const {
  const KeyId key = pool_.FindKey(folded);
  // kNoKey in a Scalar means that the key is not known, which sends a comparison to the folded
  // text. A literal that was looked up and not found needs the other mark, which says that no
  // pooled text equals it.
  return key == kNoKey ? kAbsentKey : key;
}

NodePtr Binder::BindIn(const Expr& e, const Place& place) {
  NodePtr subject = BindNode(*e.operands[0], place);
  if (subject->type() == ValueType::kBinary) Mismatch();
  // A text column in a list of text literals alone (a list may hold
  // thousands): the literals' keys, without a node made for each.
  const auto* text_column = dynamic_cast<const ColumnNode*>(subject.get());
  // Operand 0 is the subject, so the list starts at 1. The check reads the syntax tree only,
  // before anything is bound.
  if (text_column != nullptr && text_column->IsText() &&
      std::all_of(e.operands.begin() + 1, e.operands.end(),
                  [](const ExprPtr& item) { return item->kind == Expr::Kind::kText; })) {
    std::vector<KeyId> keys;
    keys.reserve(e.operands.size() - 1);
    for (std::size_t k = 1; k < e.operands.size(); ++k) keys.push_back(KeyOfFolded(FoldCase(e.operands[k]->text)));
    return std::make_unique<TextKeyInNode>(text_column->column(), keys, e.negated);
  }
  std::vector<NodePtr> items;
  std::vector<KeyId> keys;
  for (std::size_t k = 1; k < e.operands.size(); ++k) {
    NodePtr item = BindNode(*e.operands[k], place);
    // Each item must suit the subject, so one unsuitable item fails the whole statement at
    // binding, whatever the rows hold.
    if (!Comparable(subject->type(), item->type())) Mismatch();
    if (const auto* literal = dynamic_cast<const ConstNode*>(item.get()); literal != nullptr && literal->IsText()) {
      keys.push_back(literal->value().key);
    }
    items.push_back(std::move(item));
  }
  const auto* column = dynamic_cast<const ColumnNode*>(subject.get());
  if (column != nullptr && column->IsText() && keys.size() == items.size()) {
    return std::make_unique<TextKeyInNode>(column->column(), keys, e.negated);
  }
  return std::make_unique<InNode>(std::move(subject), std::move(items), e.negated);
}

NodePtr Binder::BindAggregate(const Expr& e, const Place& place) {
  // The null test comes first, since the slot vector is used below and an aggregate in a clause
  // that takes none is reported by that clause's name.
  if (place.aggregates == nullptr) throw EngineFailure(EngineErrorCode::kAggregateInWhere, {place.clause});
  if (place.in_aggregate) throw EngineFailure(EngineErrorCode::kNestedAggregate, {Text(e)});
  AggregateSlot slot;
  slot.fn = e.fn;
  if (!e.operands.empty()) {
    // Setting in_aggregate lets columns through in a grouped statement and makes an aggregate
    // inside this argument fail, so "sum(count(a))" is refused.
    slot.argument = BindNode(*e.operands[0], Place{place.aggregates, place.grouped, true, place.clause});
  }
  slot.type = TotalType(e.fn, slot.argument ? slot.argument->type() : ValueType::kLong);
  // The type is copied out because the slot is moved into the vector before the reference node is
  // made.
  const ValueType type = slot.type;
  place.aggregates->push_back(std::move(slot));
  // The node holds an index, not a pointer, since the vector may move its slots as it grows. Each
  // occurrence gets a slot of its own, even when the same function is written twice.
  return std::make_unique<AggregateRefNode>(place.aggregates->size() - 1, type);
}

}  // namespace arrevance::sql
