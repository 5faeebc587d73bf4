/*
 * Turns evaluated scalars into truth values, result values and orderings. A Scalar holds its
 * number in integer or real depending on its type, Currency being a scaled integer, so the
 * functions here look at the type before choosing the member. Node::Test evaluates a node and
 * passes the scalar to TruthOf; CompareScalars brings two operands to a common form and leaves
 * text to CompareText.
 */
#include "data/sql/expression.h"

#include <cmath>

#include "data/ole_date.h"
#include "data/sql/case_fold.h"

namespace arrevance::sql {
namespace {

bool IsFloatingType(ValueType t) {
  return t == ValueType::kSingle || t == ValueType::kDouble || t == ValueType::kDateTime;
}

double AsReal(const Scalar& s) {
  if (IsFloatingType(s.type)) return s.real;
  if (s.type == ValueType::kCurrency) {
    return static_cast<double>(s.integer) / static_cast<double>(Money::kScale);
  }
  return static_cast<double>(s.integer);
}

// Equal keys settle equality without folding, unless they are kNoKey or kAbsentKey. Different keys
// settle nothing: the folded forms are then compared, using the ready-made one where the scalar
// has it. Comparing UTF-8 bytes gives the order of the code points.
int CompareText(const Scalar& a, const Scalar& b) {
  if (a.key != kNoKey && a.key == b.key && a.key != kAbsentKey) return 0;
  std::string fa_store, fb_store;
  const std::string* fa = a.folded;
  const std::string* fb = b.folded;
  if (fa == nullptr) fa = &(fa_store = FoldCase(*a.text));
  if (fb == nullptr) fb = &(fb_store = FoldCase(*b.text));
  const int c = fa->compare(*fb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

Truth Node::Test(const EvalContext& context) const {
  Scalar value;
  Eval(context, value);
  return TruthOf(value);
}

Truth TruthOf(const Scalar& value) {
  if (value.null) return Truth::kNull;
  if (IsFloatingType(value.type)) return value.real != 0 ? Truth::kTrue : Truth::kFalse;
  return value.integer != 0 ? Truth::kTrue : Truth::kFalse;
}

// A Null takes static_type, as its own scalar type is not consulted; any other value keeps the
// type it was evaluated to. The narrowing casts rely on integer being within the range of that
// type.
Value ToValue(const Scalar& s, ValueType static_type) {
  if (s.null) return Value::Null(static_type);
  switch (s.type) {
    case ValueType::kBoolean: return Value::Boolean(s.integer != 0);
    case ValueType::kByte: return Value::Byte(static_cast<std::uint8_t>(s.integer));
    case ValueType::kInteger: return Value::Integer(static_cast<std::int16_t>(s.integer));
    case ValueType::kLong: return Value::Long(static_cast<std::int32_t>(s.integer));
    case ValueType::kCurrency: return Value::Currency(Money::FromScaled(s.integer));
    case ValueType::kSingle: return Value::Single(static_cast<float>(s.real));
    case ValueType::kDouble: return Value::Double(s.real);
    case ValueType::kDateTime: return Value::DateTime(s.real);
    case ValueType::kText: return Value::Text(*s.text);
    case ValueType::kMemo: return Value::Memo(*s.text);
    case ValueType::kBinary: return Value::Binary(*s.text);
    case ValueType::kUndecodable: break;  // only ever Null
  }
  return Value::Null(static_type);
}

// Gives -1, 0 or 1, or 2 when a NaN makes the operands unordered, so callers must not read every
// positive result as "greater". The null flag is not looked at here. The order of the cases
// matters: text comes first, then dates, floating types and Currency, each deciding the common
// form for both sides.
int CompareScalars(const Scalar& a, const Scalar& b) {
  const bool a_text = a.type == ValueType::kText || a.type == ValueType::kMemo;
  const bool b_text = b.type == ValueType::kText || b.type == ValueType::kMemo;
  if (a_text || b_text) return CompareText(a, b);
  if (a.type == ValueType::kDateTime || b.type == ValueType::kDateTime) {
    // The fraction of an OLE date counts forward from midnight even when the day is negative, so
    // raw numbers do not sort by time: -1.75 (18:00) is later than -1.25 (06:00).
    const double x = OleDateLinear(AsReal(a));
    const double y = OleDateLinear(AsReal(b));
    if (std::isnan(x) || std::isnan(y)) return 2;
    return Order(x, y);
  }
  if (IsFloatingType(a.type) || IsFloatingType(b.type)) {
    const double x = AsReal(a);
    const double y = AsReal(b);
    if (std::isnan(x) || std::isnan(y)) return 2;
    return Order(x, y);
  }
  if (a.type == ValueType::kCurrency || b.type == ValueType::kCurrency) {
    // The whole number is scaled up rather than the Currency divided, which keeps the comparison
    // exact; 128 bits hold the product for any 64-bit integer.
    const Int128 x = a.type == ValueType::kCurrency ? a.integer : static_cast<Int128>(a.integer) * Money::kScale;
    const Int128 y = b.type == ValueType::kCurrency ? b.integer : static_cast<Int128>(b.integer) * Money::kScale;
    return Order(x, y);
  }
  return Order(a.integer, b.integer);
}

}  // namespace arrevance::sql
