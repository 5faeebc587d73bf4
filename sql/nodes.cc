/*
 * Evaluates bound expression trees over one row at a time, with Null carried through as a third
 * truth value. A parent's Eval runs its operands' Eval into Scalars and combines them.
 * ArithmeticType settles the type of a result and Arithmetic computes the value, going through the
 * helpers for whole numbers, Currency and Decimals. Text Scalars only point at strings held by a
 * node, the pool, a column or the context's scratch, so these must outlive the Scalar. Logic and
 * text-key nodes also offer Test, which gives the same answer as a Truth without building a
 * Scalar. Conjuncts splits a condition so that its parts can be tested separately.
 */
#include "sql/nodes.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/program_error.h"
#include "errors/engine_error.h"

namespace arrevance::sql {
namespace {

// The whole-number types by width; Boolean counts as an Integer.
constexpr int kLongRank = 3;
// Ranks grow with width so that the larger of two ranks is the type that holds both operands; this
// one stands apart because SetIntegral does not widen into it.
constexpr int kLargeNumberRank = 4;

// Any type without a case of its own gets the Long rank, so callers sort out the other types
// first.
int IntegralRank(ValueType t) {
  switch (t) {
    case ValueType::kByte: return 1;
    case ValueType::kBoolean:
    case ValueType::kInteger: return 2;
    case ValueType::kLargeNumber: return kLargeNumberRank;
    default: return kLongRank;
  }
}

// Undoes IntegralRank except for Boolean, which comes back as Integer: True + True is the Integer
// -2, not a Boolean.
ValueType IntegralOfRank(int rank) {
  switch (rank) {
    case 1: return ValueType::kByte;
    case 2: return ValueType::kInteger;
    case kLongRank: return ValueType::kLong;
    default: return ValueType::kLargeNumber;
  }
}

// Byte is the one unsigned range here, so a negative value does not fit rank 1 though it fits rank
// 2.
bool Fits(int rank, Int128 v) {
  switch (rank) {
    case 1: return v >= 0 && v <= 255;
    case 2: return v >= INT16_MIN && v <= INT16_MAX;
    case kLongRank: return v >= INT32_MIN && v <= INT32_MAX;
    default: return v >= INT64_MIN && v <= INT64_MAX;
  }
}

// An integer result in the narrowest of rank and the wider integer types
// up to Long that holds it, else a Double; a Large Number result stays a
// Large Number while it fits, else a Double. (OLE Automation widens a Long
// that overflows to a Double, not to the 64-bit type.)
void SetIntegral(int rank, Int128 v, Scalar& out) {
  // A Large Number skips the widening loop below, so a small result such as 2 keeps the 64-bit
  // type instead of narrowing.
  if (rank == kLargeNumberRank) {
    if (Fits(rank, v)) {
      out.type = ValueType::kLargeNumber;
      out.integer = static_cast<std::int64_t>(v);
      return;
    }
  } else {
    while (rank <= kLongRank && !Fits(rank, v)) ++rank;
    // Integers 200 * 200 make 40000, beyond 32767, so the rank has moved from 2 to 3 and the
    // result is a Long. A rank past Long means that no whole-number type is left to try.
    if (rank <= kLongRank) {
      out.type = IntegralOfRank(rank);
      out.integer = static_cast<std::int64_t>(v);
      return;
    }
  }
  // From here the result can lose its low digits, since a Double holds whole numbers exactly only
  // up to 2^53.
  out.type = ValueType::kDouble;
  out.real = static_cast<double>(v);
}

// Currency is divided back from ten-thousandths, so 25000 reads as 2.5; types not named here are
// taken from the integer field.
double AsReal(const Scalar& s) {
  if (s.type == ValueType::kSingle || s.type == ValueType::kDouble || s.type == ValueType::kDateTime) {
    return s.real;
  }
  if (s.type == ValueType::kCurrency) {
    return static_cast<double>(s.integer) / static_cast<double>(Money::kScale);
  }
  if (s.type == ValueType::kDecimal) return s.decimal.ToDouble();
  return static_cast<double>(s.integer);
}

// Ten-thousandths of an integral or Currency scalar.
std::int64_t AsScaled(const Scalar& s) {
  if (s.type == ValueType::kCurrency) return s.integer;
  std::int64_t scaled = 0;
  // A Large Number may be too big to scale: ten-thousandths of it must still fit in 64 bits, which
  // limits it to about 922 trillion.
  if (__builtin_mul_overflow(s.integer, Money::kScale, &scaled)) {
    throw EngineFailure(EngineErrorCode::kOverflow);
  }
  return scaled;
}

// A number as a Decimal: exactly, or a Single, Double or date by its
// shortest decimal form. Throws EngineFailure 3349 for a value beyond the
// Decimal range.
Decimal AsDecimal(const Scalar& s) {
  // The Decimal conversions report a range error with their own exception type; it is turned into
  // an EngineFailure because that is what statement evaluation catches and records.
  try {
    switch (s.type) {
      case ValueType::kDecimal: return s.decimal;
      case ValueType::kCurrency: return Decimal::FromMoney(Money::FromScaled(s.integer));
      case ValueType::kSingle: return Decimal::FromSingle(static_cast<float>(s.real));
      case ValueType::kDouble:
      case ValueType::kDateTime: return Decimal::FromDouble(s.real);
      default: return Decimal::FromInteger(s.integer);
    }
  } catch (const OverflowError&) {
    throw EngineFailure(EngineErrorCode::kOverflow);
  }
}

// a * b / 10000, rounded half to even.
std::int64_t MultiplyScaled(std::int64_t a, std::int64_t b) {
  // Both factors carry the scale, so their product carries it twice and can need more than 64 bits
  // before one scale is divided out.
  const Int128 product = static_cast<Int128>(a) * b;
  Int128 quotient = product / Money::kScale;
  const Int128 remainder = product % Money::kScale;
  const Int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
  // Division truncates toward zero, so the remainder decides the rounding. A product of 15000
  // gives quotient 1 and remainder 5000, an exact tie on an odd quotient, and becomes 2; a product
  // of 5000 gives quotient 0, which is even, and stays 0.
  if (twice > Money::kScale || (twice == Money::kScale && (quotient % 2) != 0)) {
    // The direction comes from the product because the quotient may be 0 and have lost its sign: a
    // product of -7000 must round to -1.
    quotient += product < 0 ? -1 : 1;
  }
  if (quotient > INT64_MAX || quotient < INT64_MIN) throw EngineFailure(EngineErrorCode::kOverflow);
  return static_cast<std::int64_t>(quotient);
}

// a op b on Decimals. Throws EngineFailure 3349 when the result is out of
// range, 11 for a division by zero.
Decimal DecimalArithmetic(BinaryOp op, const Decimal& a, const Decimal& b) {
  try {
    switch (op) {
      case BinaryOp::kAdd: return a + b;
      case BinaryOp::kSubtract: return a - b;
      case BinaryOp::kMultiply: return a * b;
      default:
        if (b.IsZero()) throw EngineFailure(EngineErrorCode::kDivisionByZero);
        return a / b;
    }
  } catch (const OverflowError&) {
    throw EngineFailure(EngineErrorCode::kOverflow);
  }
}

}  // namespace

// Finds the result type from the operand types alone, and returns false, leaving result unset,
// where the operator does not apply. The tests run from the strongest type to the weakest, and
// each relies on the earlier ones having taken their cases out, so their order matters.
bool ArithmeticType(BinaryOp op, ValueType a, ValueType b, ValueType& result) {
  if (a == ValueType::kBinary || b == ValueType::kBinary) return false;
  if (a == ValueType::kDateTimeExtended || b == ValueType::kDateTimeExtended) return false;
  if (IsTextType(a) || IsTextType(b)) {
    // Text joins only with text and only by +; a Memo on either side makes the result a Memo.
    if (!(IsTextType(a) && IsTextType(b)) || op != BinaryOp::kAdd) return false;
    result = (a == ValueType::kMemo || b == ValueType::kMemo) ? ValueType::kMemo : ValueType::kText;
    return true;
  }
  // Of a value that cannot be decoded only a Null is ever evaluated, and so
  // is the result.
  if (a == ValueType::kUndecodable || b == ValueType::kUndecodable) {
    result = ValueType::kUndecodable;
    return true;
  }
  // A Decimal outranks the whole numbers, Currency and the date. With a
  // Single or Double, + - and * give a Double, as Jet's queries do; a
  // division with a Decimal in it is a Decimal whatever the other side, as
  // VarDiv ranks it.
  if (a == ValueType::kDecimal || b == ValueType::kDecimal) {
    const bool floating =
        a == ValueType::kSingle || a == ValueType::kDouble || b == ValueType::kSingle || b == ValueType::kDouble;
    result = floating && op != BinaryOp::kDivide ? ValueType::kDouble : ValueType::kDecimal;
    return true;
  }
  // Decimals have already been dealt with, so every other division is a Double, Currency by
  // Currency included: 7 / 2 is 3.5, not 3.
  if (op == BinaryOp::kDivide) {
    result = ValueType::kDouble;
    return true;
  }
  const bool a_date = a == ValueType::kDateTime;
  const bool b_date = b == ValueType::kDateTime;
  if (a_date || b_date) {
    // The difference of two dates is a number of days and a product with a date is a plain number;
    // a date plus or minus a number is still a date.
    if (op == BinaryOp::kMultiply || (op == BinaryOp::kSubtract && a_date && b_date)) {
      result = ValueType::kDouble;
    } else {
      result = ValueType::kDateTime;
    }
    return true;
  }
  const bool a_float = a == ValueType::kSingle || a == ValueType::kDouble;
  const bool b_float = b == ValueType::kSingle || b == ValueType::kDouble;
  if (a_float || b_float) {
    // A Single with a Long or Large Number is a Double.
    auto single_like = [](ValueType t) {
      // Byte, Boolean and Integer values fit a Single exactly. Currency is not single-like, so
      // Currency with a Single gives a Double.
      return t == ValueType::kSingle || (IsIntegralType(t) && IntegralRank(t) < kLongRank);
    };
    result = single_like(a) && single_like(b) ? ValueType::kSingle : ValueType::kDouble;
    return true;
  }
  // Currency wins over the whole numbers, the 64-bit one included.
  if (a == ValueType::kCurrency || b == ValueType::kCurrency) {
    result = ValueType::kCurrency;
    return true;
  }
  // This is the type before the value is known; SetIntegral may still widen the result when it
  // does not fit.
  result = IntegralOfRank(std::max(IntegralRank(a), IntegralRank(b)));
  return true;
}

// The result is cleared before the operands are read, so out must not be the same Scalar as a or
// b. The string behind text is needed only for a text result; it stays the caller's and must live
// as long as out is used.
void Arithmetic(BinaryOp op, const Scalar& a, const Scalar& b, Scalar& out, std::string* text) {
  out = Scalar{};
  ValueType type{};
  // Types are checked before Nulls, so operands that do not go together fail even when one of them
  // is Null.
  if (!ArithmeticType(op, a.type, b.type, type)) {
    throw EngineFailure(EngineErrorCode::kTypeMismatch);
  }
  out.type = type;
  if (a.null || b.null) return;  // the caller sets the static type
  out.null = false;
  if (IsTextType(type)) {
    assert(text != nullptr);
    // The target is overwritten before b is read, so it must not be the string that b points at.
    text->assign(*a.text);
    text->append(*b.text);
    out.text = text;
    return;
  }
  if (type == ValueType::kDecimal) {
    out.decimal = DecimalArithmetic(op, AsDecimal(a), AsDecimal(b));
    return;
  }
  if (type == ValueType::kDouble || type == ValueType::kSingle || type == ValueType::kDateTime) {
    const double x = AsReal(a);
    const double y = AsReal(b);
    double r = 0;
    switch (op) {
      case BinaryOp::kAdd: r = x + y; break;
      case BinaryOp::kSubtract: r = x - y; break;
      case BinaryOp::kMultiply: r = x * y; break;
      default:
        // Floating division by zero would quietly give an infinity or NaN, so it is tested first;
        // -0.0 counts as zero too.
        if (y == 0) throw EngineFailure(EngineErrorCode::kDivisionByZero);
        r = x / y;
        break;
    }
    // The sum is made in double and then rounded to float precision, so that a Single result holds
    // only what a Single can.
    out.real = type == ValueType::kSingle ? static_cast<double>(static_cast<float>(r)) : r;
    return;
  }
  if (type == ValueType::kCurrency) {
    std::int64_t r = 0;
    bool overflow = false;
    switch (op) {
      case BinaryOp::kAdd: overflow = __builtin_add_overflow(AsScaled(a), AsScaled(b), &r); break;
      case BinaryOp::kSubtract: overflow = __builtin_sub_overflow(AsScaled(a), AsScaled(b), &r); break;
      default:
        // Only two Currency factors carry the scale twice: 1.5 * 2 is 15000 * 20000, divided by
        // 10000 to give 30000. With one whole number the plain product already has the right
        // scale, as 25000 * 3 is 75000, or 7.5.
        if (a.type == ValueType::kCurrency && b.type == ValueType::kCurrency) {
          r = MultiplyScaled(a.integer, b.integer);
        } else {
          // Ten-thousandths times a whole number.
          overflow = __builtin_mul_overflow(a.integer, b.integer, &r);
        }
        break;
    }
    if (overflow) throw EngineFailure(EngineErrorCode::kOverflow);
    out.integer = r;
    return;
  }
  // Whole numbers, exact in 128 bits, then narrowed or widened.
  const Int128 x = a.integer;
  const Int128 y = b.integer;
  Int128 r = 0;
  switch (op) {
    case BinaryOp::kAdd: r = x + y; break;
    case BinaryOp::kSubtract: r = x - y; break;
    // Division cannot arrive here, as ArithmeticType makes it a Double or a Decimal. A product of
    // two 64-bit values fits in 128 bits.
    default: r = x * y; break;
  }
  SetIntegral(IntegralRank(type), r, out);
}

ConstNode::ConstNode(Scalar value) : Node(value.type), value_(value) {}

ConstNode::ConstNode(std::string text, std::string folded, KeyId key)
    : Node(ValueType::kText), text_(std::move(text)), folded_(std::move(folded)) {
  // The value points at this node's own strings, so it holds only while the node stays at its
  // address.
  value_.type = ValueType::kText;
  value_.null = false;
  value_.text = &text_;
  value_.folded = &folded_;
  value_.key = key;
}

void ConstNode::Eval(const EvalContext&, Scalar& out) const { out = value_; }

// Fills the Scalar without copying strings: texts point into the pool and binary data into the
// column. The same Scalar may be reused for another node, so the pointers and the key are reset
// before anything is read.
void ColumnNode::Eval(const EvalContext& context, Scalar& out) const {
  const ColumnData& column = context.table->columns[column_];
  const RowId row = context.row;
  out.type = type();
  out.null = column.IsNull(row);
  out.text = nullptr;
  out.folded = nullptr;
  out.key = kNoKey;
  // Leaving here keeps a Null in an undecodable column from reaching the throw below; only a real
  // value there fails.
  if (out.null) return;
  switch (type()) {
    case ValueType::kText:
    case ValueType::kMemo: {
      const TextId id = column.texts[row];
      out.text = &context.pool->text(id);
      // The key stands for the text in equality tests, and the folded form is looked up by that
      // key rather than by the text id.
      out.key = context.pool->key(id);
      out.folded = &context.pool->folded(out.key);
      break;
    }
    case ValueType::kCurrency: out.integer = column.currency[row]; break;
    case ValueType::kLargeNumber: out.integer = column.large_numbers[row]; break;
    case ValueType::kDecimal: out.decimal = column.decimals[row]; break;
    // Kept as a pooled text, but the key stays kNoKey, so comparisons do not take the shortcut by
    // keys.
    case ValueType::kDateTimeExtended: out.text = &context.pool->text(column.texts[row]); break;
    case ValueType::kSingle:
    case ValueType::kDouble:
    case ValueType::kDateTime: out.real = column.reals[row]; break;
    case ValueType::kBinary: out.text = &column.bytes[row]; break;
    case ValueType::kUndecodable:
      throw EngineFailure(EngineErrorCode::kUndecodableField, {column.name, context.table->name, column.type_name});
    default: out.integer = column.integers[row]; break;
  }
}

void NegateNode::Eval(const EvalContext& context, Scalar& out) const {
  operand_->Eval(context, out);
  if (out.null) {
    out.type = type();
    return;
  }
  switch (out.type) {
    case ValueType::kSingle:
    case ValueType::kDouble:
    case ValueType::kDateTime: out.real = -out.real; break;
    case ValueType::kCurrency:
      // The 64-bit minimum has no positive counterpart, and negating it would be undefined
      // behaviour.
      if (out.integer == INT64_MIN) throw EngineFailure(EngineErrorCode::kOverflow);
      out.integer = -out.integer;
      break;
    case ValueType::kDecimal: out.decimal = -out.decimal; break;
    // The rank is raised to Integer at least because a Byte cannot be negative: Byte 5 becomes
    // Integer -5. Integer -32768 becomes Long 32768, and the negation is done in 128 bits so that
    // the 64-bit minimum does not overflow.
    default: SetIntegral(std::max(IntegralRank(out.type), 2), -static_cast<Int128>(out.integer), out); break;
  }
}

void NotNode::Eval(const EvalContext& context, Scalar& out) const {
  operand_->Eval(context, out);
  if (out.null) {
    out.type = type();
    return;
  }
  if (IsIntegralType(out.type)) {
    // Not is bitwise on whole numbers, as in Jet: Not -1 is 0 and Not 0 is -1.
    SetIntegral(IntegralRank(out.type), ~out.integer, out);
    // SetIntegral has no Boolean to give and calls the result an Integer, so a Boolean node puts
    // its type back.
    if (type() == ValueType::kBoolean) out.type = ValueType::kBoolean;
    return;
  }
  // Other types are reduced to a truth value first, and the answer is a plain Boolean, with -1 for
  // true.
  const Truth truth = TruthOf(out);
  out = Scalar{};
  out.type = ValueType::kBoolean;
  out.null = false;
  out.integer = truth == Truth::kTrue ? 0 : -1;
}

void ArithmeticNode::Eval(const EvalContext& context, Scalar& out) const {
  Scalar a;
  Scalar b;
  left_->Eval(context, a);
  right_->Eval(context, b);
  // Only a text node concatenates: the static and the result's types are
  // texts together.
  std::string* text = nullptr;
  // A Scalar cannot own the joined text, so it goes into the context's scratch under this node,
  // which keeps it apart from the texts of nested concatenations.
  if (IsText()) {
    assert(context.texts != nullptr);
    text = &context.texts->For(*this);
  }
  Arithmetic(op_, a, b, out, text);
  // A Null takes the type settled at binding in place of the one worked out from this row's
  // operands.
  if (out.null) out.type = type();
}

void CompareNode::Eval(const EvalContext& context, Scalar& out) const {
  Scalar a;
  Scalar b;
  left_->Eval(context, a);
  right_->Eval(context, b);
  out = Scalar{};
  out.type = ValueType::kBoolean;
  if (a.null || b.null) return;
  out.null = false;
  bool result = false;
  // Equal pool keys mean equal texts, so two known keys decide without comparing strings. An
  // absent key marks a text the pool does not have: against a pooled key it is simply unequal, but
  // two absent keys may belong to different texts and need the full comparison.
  if ((op_ == BinaryOp::kEqual || op_ == BinaryOp::kNotEqual) && a.key != kNoKey && b.key != kNoKey &&
      !(a.key == kAbsentKey && b.key == kAbsentKey)) {
    result = (a.key == b.key) == (op_ == BinaryOp::kEqual);
  } else {
    result = ComparisonHolds(op_, CompareScalars(a, b));
  }
  out.integer = result ? -1 : 0;
}

void LogicNode::Eval(const EvalContext& context, Scalar& out) const {
  Scalar side;
  left_->Eval(context, side);
  const Truth left = TruthOf(side);
  out = Scalar{};
  out.type = ValueType::kBoolean;
  const bool is_and = op_ == BinaryOp::kAnd;
  // The right side is not needed when the left decides: false and x, true or x.
  if (is_and && left == Truth::kFalse) {
    out.null = false;
    out.integer = 0;
    return;
  }
  if (!is_and && left == Truth::kTrue) {
    out.null = false;
    out.integer = -1;
    return;
  }
  // A Null on the left does not decide, since Null And False is False and Null Or True is True.
  // The left's Scalar can be reused because its truth has already been taken.
  right_->Eval(context, side);
  const Truth right = TruthOf(side);
  Truth result;
  if (is_and) {
    result = right == Truth::kFalse                            ? Truth::kFalse
             : (left == Truth::kNull || right == Truth::kNull) ? Truth::kNull
                                                               : Truth::kTrue;
  } else {
    result = right == Truth::kTrue                             ? Truth::kTrue
             : (left == Truth::kNull || right == Truth::kNull) ? Truth::kNull
                                                               : Truth::kFalse;
  }
  // The fresh Scalar is already Null, so only the type set above is needed.
  if (result == Truth::kNull) return;
  out.null = false;
  out.integer = result == Truth::kTrue ? -1 : 0;
}

IsNullNode::IsNullNode(NodePtr operand, bool negated)
    : Node(ValueType::kBoolean), operand_(std::move(operand)), negated_(negated) {
  // A bare column is remembered here so that Eval can skip the operand, which would throw on an
  // undecodable value.
  if (const auto* column = dynamic_cast<const ColumnNode*>(operand_.get())) {
    column_ = column->column();
  }
}

void IsNullNode::Eval(const EvalContext& context, Scalar& out) const {
  bool null = false;
  if (column_) {
    // From the null flags alone: the value itself need not be decodable.
    null = context.table->columns[*column_].IsNull(context.row);
  } else {
    Scalar value;
    operand_->Eval(context, value);
    null = value.null;
  }
  out = Scalar{};
  out.type = ValueType::kBoolean;
  out.null = false;
  // The two flags differ exactly when the test holds: a Null under Is Null gives true, and a Null
  // under Is Not Null gives false.
  out.integer = null != negated_ ? -1 : 0;
}

// The items are evaluated in order and the first match ends the search, so a later item that would
// fail is not reached. A Null subject makes the answer Null before any item is looked at.
void InNode::Eval(const EvalContext& context, Scalar& out) const {
  Scalar subject;
  subject_->Eval(context, subject);
  out = Scalar{};
  out.type = ValueType::kBoolean;
  if (subject.null) return;
  bool saw_null = false;
  bool found = false;
  Scalar item;
  for (const NodePtr& node : items_) {
    node->Eval(context, item);
    if (item.null) {
      saw_null = true;
      continue;
    }
    bool equal = false;
    if (subject.key != kNoKey && item.key != kNoKey && !(subject.key == kAbsentKey && item.key == kAbsentKey)) {
      equal = subject.key == item.key;
    } else {
      equal = CompareScalars(subject, item) == 0;
    }
    if (equal) {
      found = true;
      break;
    }
  }
  // A Null item might have been the match, so 1 In (2, Null) is Null. A match found settles it
  // whatever the Nulls: 1 In (1, Null) is true and 1 Not In (1, Null) is false.
  if (!found && saw_null) return;
  out.null = false;
  out.integer = found != negated_ ? -1 : 0;
}

Truth LogicNode::Test(const EvalContext& context) const {
  // As Eval: the right side only when the left does not decide.
  const Truth left = left_->Test(context);
  const bool is_and = op_ == BinaryOp::kAnd;
  if (is_and && left == Truth::kFalse) return Truth::kFalse;
  if (!is_and && left == Truth::kTrue) return Truth::kTrue;
  const Truth right = right_->Test(context);
  if (is_and) {
    if (right == Truth::kFalse) return Truth::kFalse;
    return left == Truth::kNull || right == Truth::kNull ? Truth::kNull : Truth::kTrue;
  }
  if (right == Truth::kTrue) return Truth::kTrue;
  return left == Truth::kNull || right == Truth::kNull ? Truth::kNull : Truth::kFalse;
}

Truth TextKeyCompareNode::Test(const EvalContext& context) const {
  return TestText(context.table->columns[column_].texts[context.row], *context.pool);
}

// The answer depends on nothing of the row but its text id, so one result holds for every row with
// that id. A Null text is Null for both the equal and the not-equal form.
Truth TextKeyCompareNode::TestText(TextId id, const TextPool& pool) const {
  if (id == kNullText) return Truth::kNull;
  return (pool.key(id) == key_) == equal_ ? Truth::kTrue : Truth::kFalse;
}

TextKeyInNode::TextKeyInNode(std::size_t column, const std::vector<KeyId>& keys, bool negated)
    : Node(ValueType::kBoolean), column_(column), negated_(negated) {
  for (const KeyId key : keys) {
    if (key == kNoKey || key == kAbsentKey) continue;  // equal to no text of the file
    // The table is indexed by key and grows to the largest one given: keys 3 and 5 make six
    // entries, with two set. The key is widened before 1 is added so that the sum is made in
    // size_t. Repeated keys do no harm.
    if (key >= member_.size()) member_.resize(static_cast<std::size_t>(key) + 1, false);
    member_[key] = true;
  }
}

Truth TextKeyInNode::Test(const EvalContext& context) const {
  return TestText(context.table->columns[column_].texts[context.row], *context.pool);
}

Truth TextKeyInNode::TestText(TextId id, const TextPool& pool) const {
  if (id == kNullText) return Truth::kNull;
  return Contains(pool.key(id)) != negated_ ? Truth::kTrue : Truth::kFalse;
}

// Must agree with TestText, since the same condition may be answered by either way.
void TextKeyCompareNode::Eval(const EvalContext& context, Scalar& out) const {
  const TextId id = context.table->columns[column_].texts[context.row];
  out = Scalar{};
  out.type = ValueType::kBoolean;
  if (id == kNullText) return;
  out.null = false;
  out.integer = (context.pool->key(id) == key_) == equal_ ? -1 : 0;
}

void TextKeyInNode::Eval(const EvalContext& context, Scalar& out) const {
  const TextId id = context.table->columns[column_].texts[context.row];
  out = Scalar{};
  out.type = ValueType::kBoolean;
  if (id == kNullText) return;
  out.null = false;
  out.integer = Contains(context.pool->key(id)) != negated_ ? -1 : 0;
}

void AggregateRefNode::Eval(const EvalContext& context, Scalar& out) const {
  // Copies a finished aggregate result, so the context's aggregates must be set and include this
  // slot before the node is evaluated.
  out = (*context.aggregates)[slot_];
  if (out.null) out.type = type();
}

// Expects exactly -1, 0 or 1. For any other value only the not-equal test holds, which is why the
// ordered tests compare with -1 and 1 instead of testing the sign.
bool ComparisonHolds(BinaryOp op, int c) {
  switch (op) {
    case BinaryOp::kEqual: return c == 0;
    case BinaryOp::kNotEqual: return c != 0;
    case BinaryOp::kLess: return c == -1;
    case BinaryOp::kGreater: return c == 1;
    case BinaryOp::kLessEqual: return c == -1 || c == 0;
    default: return c == 1 || c == 0;
  }
}

// Appends the parts joined by And from left to right, at any depth: a And (b Or c) And d gives a,
// the whole Or, and d. The pointers are borrowed from the tree, which must outlive them, and
// callers can tell a part by its address, as KeyedTotals::Make does to leave out the key's
// comparison.
void Conjuncts(const Node& node, std::vector<const Node*>& out) {
  if (const auto* logic = dynamic_cast<const LogicNode*>(&node); logic != nullptr && logic->op() == BinaryOp::kAnd) {
    Conjuncts(logic->left(), out);
    Conjuncts(logic->right(), out);
    return;
  }
  out.push_back(&node);
}

}  // namespace arrevance::sql
