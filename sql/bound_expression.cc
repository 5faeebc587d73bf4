/*
 * Compares working values, decides their truth and copies them into owned Values. CompareScalars
 * tests the types in a fixed order (text, extended dates, dates, Decimals, floating, Currency,
 * whole numbers), and each branch relies on the earlier ones having taken their types out. The
 * helpers return exactly -1, 0 or 1, or 2 for an unordered pair; Accumulator tests for -1 and 1,
 * so other magnitudes must not get out.
 */
#include "sql/bound_expression.h"

#include <cmath>
#include <compare>
#include <optional>

#include "base/ole_date.h"
#include "sql/case_fold.h"

namespace arrevance::sql {
namespace {

// Rounds a Large Number past 2^53, so comparisons that must be exact take other paths.
double AsReal(const Scalar& s) {
  if (IsFloatingType(s.type)) return s.real;
  if (s.type == ValueType::kCurrency) {
    return static_cast<double>(s.integer) / static_cast<double>(Money::kScale);
  }
  if (s.type == ValueType::kDecimal) return s.decimal.ToDouble();
  return static_cast<double>(s.integer);
}

// A whole or Currency scalar as a Decimal, exactly.
Decimal ExactDecimal(const Scalar& s) {
  // The caller must have dealt with floating values: they would fall through to the integer
  // member, which does not hold their value.
  if (s.type == ValueType::kDecimal) return s.decimal;
  if (s.type == ValueType::kCurrency) return Decimal::FromMoney(Money::FromScaled(s.integer));
  return Decimal::FromInteger(s.integer);
}

// The order of a Decimal and another number, exactly.
int CompareDecimal(const Decimal& d, const Scalar& other) {
  if (other.type == ValueType::kSingle || other.type == ValueType::kDouble) {
    // NaN and the infinities are settled first because no Decimal stands for them; every Decimal
    // lies between the two infinities.
    if (std::isnan(other.real)) return 2;
    if (std::isinf(other.real)) return other.real > 0 ? -1 : 1;
    const int c = other.type == ValueType::kSingle ? d.CompareWithSingle(static_cast<float>(other.real))
                                                   : d.CompareWithDouble(other.real);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const std::strong_ordering order = d <=> ExactDecimal(other);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The order of a whole number and a double, exactly (a Large Number need
// not convert to a double exactly).
int CompareWholeWithReal(std::int64_t whole, double real) {
  if (std::isnan(real)) return 2;
  // 2^63 as a double: every whole number is below it and at least -2^63.
  constexpr double kTwo63 = 9223372036854775808.0;
  // The range is tested before the cast below, which is undefined for a double outside 64 bits.
  // -2^63 itself fits, hence the strict "<" on the next line.
  if (real >= kTwo63) return -1;
  if (real < -kTwo63) return 1;
  const double truncated = std::trunc(real);
  const auto real_whole = static_cast<std::int64_t>(truncated);
  // Differing whole parts decide; otherwise the fraction does. For 2 against 2.5 the fraction is
  // 0.5 and gives -1; for -2 against -2.5 it is -0.5 and gives 1.
  if (whole != real_whole) return whole < real_whole ? -1 : 1;
  const double fraction = real - truncated;
  return fraction > 0 ? -1 : (fraction < 0 ? 1 : 0);
}

// Two Date/Time Extended values, or one and a Date/Time, by their texts,
// which order as the times do.
int CompareExtendedDates(const Scalar& a, const Scalar& b) {
  // These own the converted texts, so that the pointers stay valid until the comparison.
  std::string a_store;
  std::string b_store;
  const std::string* x = a.text;
  const std::string* y = b.text;
  if (a.type != ValueType::kDateTimeExtended) {
    const std::optional<std::string> text = ExtendedDateOfOleDate(a.real);
    if (!text) return 2;
    x = &(a_store = *text);
  }
  if (b.type != ValueType::kDateTimeExtended) {
    const std::optional<std::string> text = ExtendedDateOfOleDate(b.real);
    if (!text) return 2;
    y = &(b_store = *text);
  }
  const int c = x->compare(*y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareText(const Scalar& a, const Scalar& b) {
  // Equal keys prove equal foldings. kAbsentKey proves nothing, as two different literals may both
  // carry it, and unequal keys give no order; both cases compare the folded texts.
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
  // The fallback for nodes without a Test of their own: it makes the whole Scalar, then judges it.
  Eval(context, value);
  return TruthOf(value);
}

Truth TruthOf(const Scalar& value) {
  if (value.null) return Truth::kNull;
  if (IsFloatingType(value.type)) return value.real != 0 ? Truth::kTrue : Truth::kFalse;
  if (value.type == ValueType::kDecimal) return value.decimal.IsZero() ? Truth::kFalse : Truth::kTrue;
  return value.integer != 0 ? Truth::kTrue : Truth::kFalse;
}

Value ToValue(const Scalar& s, ValueType static_type) {
  if (s.null) return Value::Null(static_type);
  // The value's own type decides, not the static one, because arithmetic may have widened it on
  // this row. The narrowing casts rely on the integer being in range for that type.
  switch (s.type) {
    case ValueType::kBoolean: return Value::Boolean(s.integer != 0);
    case ValueType::kByte: return Value::Byte(static_cast<std::uint8_t>(s.integer));
    case ValueType::kInteger: return Value::Integer(static_cast<std::int16_t>(s.integer));
    case ValueType::kLong: return Value::Long(static_cast<std::int32_t>(s.integer));
    case ValueType::kLargeNumber: return Value::LargeNumber(s.integer);
    case ValueType::kCurrency: return Value::Currency(Money::FromScaled(s.integer));
    case ValueType::kDecimal: return Value::Decimal(s.decimal);
    case ValueType::kSingle: return Value::Single(static_cast<float>(s.real));
    case ValueType::kDouble: return Value::Double(s.real);
    case ValueType::kDateTime: return Value::DateTime(s.real);
    case ValueType::kDateTimeExtended: return Value::DateTimeExtended(*s.text);
    case ValueType::kText: return Value::Text(*s.text);
    case ValueType::kMemo: return Value::Memo(*s.text);
    case ValueType::kBinary: return Value::Binary(*s.text);
    case ValueType::kUndecodable: break;  // only ever Null
  }
  return Value::Null(static_type);
}

int CompareScalars(const Scalar& a, const Scalar& b) {
  const bool a_text = a.type == ValueType::kText || a.type == ValueType::kMemo;
  const bool b_text = b.type == ValueType::kText || b.type == ValueType::kMemo;
  // One text side is enough here because binding refuses text against anything else; CompareText
  // reads the text of both.
  if (a_text || b_text) return CompareText(a, b);
  if (a.type == ValueType::kDateTimeExtended || b.type == ValueType::kDateTimeExtended) {
    return CompareExtendedDates(a, b);
  }
  if (a.type == ValueType::kDateTime || b.type == ValueType::kDateTime) {
    // Before day zero an OLE date's fraction still counts forward from midnight: -1.25 is 06:00
    // and -1.75 is 18:00 of the same day, so the raw doubles would order these backwards.
    const double x = OleDateLinear(AsReal(a));
    const double y = OleDateLinear(AsReal(b));
    if (std::isnan(x) || std::isnan(y)) return 2;
    return Order(x, y);
  }
  if (a.type == ValueType::kDecimal) return CompareDecimal(a.decimal, b);
  if (b.type == ValueType::kDecimal) {
    const int c = CompareDecimal(b.decimal, a);
    // The operands were swapped, so the sign is turned back; 2 must stay, since -2 would read as
    // "less".
    return c == 2 ? 2 : -c;
  }
  // Through AsReal, 9007199254740993 would equal 9007199254740992.0; the exact comparison gives 1.
  if (IsIntegralType(a.type) && IsFloatingType(b.type)) return CompareWholeWithReal(a.integer, b.real);
  if (IsFloatingType(a.type) && IsIntegralType(b.type)) {
    const int c = CompareWholeWithReal(b.integer, a.real);
    return c == 2 ? 2 : -c;
  }
  if (IsFloatingType(a.type) || IsFloatingType(b.type)) {
    const double x = AsReal(a);
    const double y = AsReal(b);
    if (std::isnan(x) || std::isnan(y)) return 2;
    return Order(x, y);
  }
  if (a.type == ValueType::kCurrency || b.type == ValueType::kCurrency) {
    // A whole number is brought to Currency's scale, in 128 bits because the product can exceed
    // 64.
    const Int128 x = a.type == ValueType::kCurrency ? a.integer : static_cast<Int128>(a.integer) * Money::kScale;
    const Int128 y = b.type == ValueType::kCurrency ? b.integer : static_cast<Int128>(b.integer) * Money::kScale;
    return Order(x, y);
  }
  // Both are unscaled whole numbers here. True is -1, so it orders before False.
  return Order(a.integer, b.integer);
}

}  // namespace arrevance::sql
