#include "sql/aggregation.h"

#include <cmath>

#include "base/program_error.h"
#include "errors/engine_error.h"
#include "sql/case_fold.h"
#include "sql/nodes.h"

namespace arrevance::sql {

Accumulator::Accumulator(const AggregateSlot& slot) : slot_(slot) {
  if (const auto* column = dynamic_cast<const ColumnNode*>(slot.argument.get());
      column != nullptr && slot.fn == AggregateFn::kCount) {
    counted_column_ = column->column();
  }
  if (slot.argument && slot.fn == AggregateFn::kSum) {
    summed_currency_ = CurrencyExpression::Of(*slot.argument);
  }
}

void Accumulator::Add(const EvalContext& context) {
  if (!slot_.argument) {
    ++count_;
    return;
  }
  if (counted_column_) {
    // Counting needs only the null flags, not the (maybe undecodable) value.
    if (!context.table->columns[*counted_column_].IsNull(context.row)) ++count_;
    return;
  }
  if (summed_currency_) {
    // What evaluating the argument and adding its value does, without the Scalar.
    std::int64_t v = 0;
    const CurrencyExpression::Outcome outcome = summed_currency_->Eval(*context.table, context.row, &v);
    if (outcome == CurrencyExpression::Outcome::kOverflow) throw EngineFailure(EngineErrorCode::kOverflow);
    if (outcome == CurrencyExpression::Outcome::kNull) return;
    ++count_;
    if (__builtin_add_overflow(currency_, v, &currency_)) {
      throw EngineFailure(EngineErrorCode::kOverflow);
    }
    return;
  }
  Scalar v;
  slot_.argument->Eval(context, v);
  if (v.null) return;
  ++count_;
  switch (slot_.fn) {
    case AggregateFn::kCount: break;
    case AggregateFn::kSum: AddToSum(v); break;
    case AggregateFn::kMin:
    case AggregateFn::kMax: Keep(v); break;
  }
}

Scalar Accumulator::Result() const {
  Scalar out;
  out.type = slot_.type;
  if (slot_.fn == AggregateFn::kCount) {
    out.null = false;
    SetWhole(count_, out);
    return out;
  }
  if (count_ == 0) return out;  // Null over no values
  if (slot_.fn != AggregateFn::kSum) return best_;
  out.null = false;
  if (slot_.type == ValueType::kDecimal) {
    // A Decimal expression gives nothing but Decimals.
    out.decimal = decimal_;
    return out;
  }
  // Values of a Currency or whole-number expression that widened to Double
  // on some rows (an integer product too large for Long) make the total a
  // Double of every part.
  if (slot_.type == ValueType::kDouble || !whole_exact_ || real_used_) {
    out.type = ValueType::kDouble;
    CompensatedSum total = real_;
    total.Add(static_cast<double>(whole_));
    total.Add(static_cast<double>(currency_) / static_cast<double>(Money::kScale));
    out.real = total.Total();
  } else if (slot_.type == ValueType::kCurrency) {
    out.integer = currency_;
  } else if (slot_.type == ValueType::kLargeNumber) {
    out.type = ValueType::kLargeNumber;
    out.integer = whole_;
  } else {
    SetWhole(whole_, out);
  }
  return out;
}

void Accumulator::SetWhole(std::int64_t v, Scalar& out) {
  if (v >= INT32_MIN && v <= INT32_MAX) {
    out.type = ValueType::kLong;
    out.integer = v;
  } else {
    out.type = ValueType::kDouble;
    out.real = static_cast<double>(v);
  }
}

void Accumulator::AddToSum(const Scalar& v) {
  if (v.type == ValueType::kDecimal) {
    try {
      decimal_ = decimal_ + v.decimal;
    } catch (const OverflowError&) {
      throw EngineFailure(EngineErrorCode::kOverflow);
    }
  } else if (IsFloatingType(v.type)) {
    real_.Add(v.real);
    real_used_ = true;
  } else if (v.type == ValueType::kCurrency) {
    if (__builtin_add_overflow(currency_, v.integer, &currency_)) {
      throw EngineFailure(EngineErrorCode::kOverflow);
    }
  } else {
    // On overflow the exact total so far stays as it is and the rest
    // goes on in the double.
    std::int64_t total = 0;
    if (whole_exact_ && !__builtin_add_overflow(whole_, v.integer, &total)) {
      whole_ = total;
    } else {
      whole_exact_ = false;
      real_.Add(static_cast<double>(v.integer));
    }
  }
}

void Accumulator::Keep(const Scalar& v) {
  if (count_ > 1) {
    const int c = CompareScalars(v, best_);
    const bool better = slot_.fn == AggregateFn::kMin ? c == -1 : c == 1;
    if (!better) return;
  }
  best_ = v;
  if (IsTextType(v.type) || v.type == ValueType::kDateTimeExtended) {
    // The text may live in a node's buffer: keep a copy.
    best_text_ = *v.text;
    best_folded_ = v.folded != nullptr ? *v.folded : FoldCase(best_text_);
    best_.text = &best_text_;
    best_.folded = &best_folded_;
  }
}

}  // namespace arrevance::sql
