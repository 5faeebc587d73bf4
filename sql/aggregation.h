// Aggregation: the totals of an aggregate function (sum, count, min, max)
// over the rows a statement selects, kept as Jet keeps them: whole numbers
// and Currency exactly (a whole-number sum that overflows goes on in a
// Double, a Currency sum that does fails with overflow), Decimals exactly,
// floating values with the rounding error of each addition carried along.
//
// Thread-safety: an Accumulator is one total; it is used by one thread at a
// time and refers to its slot, which must outlive it.
#ifndef ARREVANCE_SQL_AGGREGATION_H_
#define ARREVANCE_SQL_AGGREGATION_H_

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sql/binder.h"
#include "sql/bound_expression.h"
#include "sql/currency_expression.h"

namespace arrevance::sql {

// A sum of doubles with the rounding error of each addition carried along
// (Neumaier's compensated summation), so that the total does not drift with
// the number or order of the rows.
class CompensatedSum {
 public:
  void Add(double v) {
    const double t = sum_ + v;
    if (std::fabs(sum_) >= std::fabs(v)) {
      compensation_ += (sum_ - t) + v;
    } else {
      compensation_ += (v - t) + sum_;
    }
    sum_ = t;
  }
  double Total() const { return sum_ + compensation_; }

 private:
  double sum_ = 0;
  double compensation_ = 0;
};

// Totals one aggregate function over the selected rows.
class Accumulator {
 public:
  explicit Accumulator(const AggregateSlot& slot);

  // Adds the value of the slot's argument on context's row (a row, for count(*)).
  // Throws EngineFailure as evaluating and adding it would (overflow, a value not read).
  void Add(const EvalContext& context);

  // Takes a count made elsewhere, as adding its rows here would have.
  // REQUIRES: a count; nothing added yet.
  void TakeCount(std::int64_t count) {
    assert(slot_.fn == AggregateFn::kCount && count_ == 0);
    count_ = count;
  }

  // The Currency expression that this sum adds up, if it is such a sum.
  const std::optional<CurrencyExpression>& summed_currency() const { return summed_currency_; }
  // Takes the count and total of a sum of a Currency expression that was made
  // elsewhere, as adding those values here one by one would have.
  // REQUIRES: summed_currency(); nothing added yet.
  void TakeCurrencySum(std::int64_t count, std::int64_t total) {
    assert(summed_currency_ && count_ == 0);
    count_ = count;
    currency_ = total;
  }

  // The total so far: Null over no values, but for a count.
  Scalar Result() const;

 private:
  static void SetWhole(std::int64_t v, Scalar& out);

  void AddToSum(const Scalar& v);
  void Keep(const Scalar& v);  // min or max

  const AggregateSlot& slot_;
  std::optional<std::size_t> counted_column_;          // count(column)
  std::optional<CurrencyExpression> summed_currency_;  // sum() of Currency columns and + -
  std::int64_t count_ = 0;
  std::int64_t whole_ = 0;
  bool whole_exact_ = true;
  std::int64_t currency_ = 0;
  Decimal decimal_;
  CompensatedSum real_;
  bool real_used_ = false;
  Scalar best_;
  std::string best_text_;
  std::string best_folded_;
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_AGGREGATION_H_
