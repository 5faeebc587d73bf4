#include "sql/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <exception>
#include <numeric>
#include <span>
#include <string>
#include <thread>

#include "base/program_error.h"
#include "errors/engine_error.h"
#include "platform/system.h"
#include "sql/binder.h"
#include "sql/case_fold.h"
#include "sql/column_answers.h"
#include "sql/currency_expression.h"
#include "sql/nodes.h"
#include "sql/row_conditions.h"
#include "sql/syntax/parser.h"

namespace arrevance::sql {
namespace {

bool IsTextType(ValueType t) { return t == ValueType::kText || t == ValueType::kMemo; }

bool IsFloatingType(ValueType t) {
  return t == ValueType::kSingle || t == ValueType::kDouble || t == ValueType::kDateTime;
}

// The conditions joined by "and" at the top of a condition.
void Conjuncts(const Node& node, std::vector<const Node*>& out) {
  if (const auto* logic = dynamic_cast<const LogicNode*>(&node); logic != nullptr && logic->op() == BinaryOp::kAnd) {
    Conjuncts(logic->left(), out);
    Conjuncts(logic->right(), out);
    return;
  }
  out.push_back(&node);
}

// What an index makes of a condition: the rows that can satisfy it, and
// the conditions joined by "and" still to be tested on each of them.
struct Narrowed {
  std::span<const RowId> rows;
  std::vector<const Node*> rest;
  std::size_t by = 0;  // the conjunct whose index gives the rows
  const TextKeyCompareNode* compare = nullptr;
  bool rows_made = false;  // rows are filled (not when totals per key answer)
};

// The condition narrowed by the index of its most selective text equality,
// or nothing when none applies. Every row the condition selects is among
// the rows, each of which has that equality true.
//
// On those rows the condition is true exactly when every other conjunct is
// true, and testing the others in their order, stopping at the first false
// one, evaluates what the whole condition's evaluation would (a false side
// of "and" stops it, a Null one does not), so errors are raised alike.
// With rows false the index's rows are left unmade, for an answer from
// totals per key (Narrowed::rows_made false).
std::optional<Narrowed> NarrowByIndex(const Node& condition, const TextPool& pool, TableData& table, bool rows = true) {
  std::vector<const Node*> conjuncts;
  Conjuncts(condition, conjuncts);
  std::optional<std::size_t> best;
  std::uint32_t best_count = 0;
  for (std::size_t i = 0; i < conjuncts.size(); ++i) {
    const auto* compare = dynamic_cast<const TextKeyCompareNode*>(conjuncts[i]);
    if (compare == nullptr || !compare->equal()) continue;
    ColumnData& data = table.columns[compare->column()];
    CountKeys(pool, data, table.row_count);
    const std::uint32_t count = data.index.Count(compare->key());
    if (!best || count < best_count) {
      best = i;
      best_count = count;
    }
  }
  if (!best) return std::nullopt;
  Narrowed narrowed;
  narrowed.by = *best;
  narrowed.compare = static_cast<const TextKeyCompareNode*>(conjuncts[*best]);
  narrowed.rows_made = rows;
  if (best_count > 0 && rows) {
    ColumnData& data = table.columns[narrowed.compare->column()];
    BuildIndex(pool, data, table.row_count);
    narrowed.rows = data.index.Rows(narrowed.compare->key());
  }
  for (std::size_t i = 0; i < conjuncts.size(); ++i) {
    if (i != *best) narrowed.rest.push_back(conjuncts[i]);
  }
  return narrowed;
}

// Whether every one of conditions is true for the row, testing them as
// "and" would (see NarrowByIndex).
bool AllTrue(std::span<const Node* const> conditions, const EvalContext& context) {
  bool all_true = true;
  for (const Node* condition : conditions) {
    const Truth truth = condition->Test(context);
    if (truth == Truth::kFalse) return false;
    if (truth == Truth::kNull) all_true = false;
  }
  return all_true;
}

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
  explicit Accumulator(const AggregateSlot& slot) : slot_(slot) {
    if (const auto* column = dynamic_cast<const ColumnNode*>(slot.argument.get());
        column != nullptr && slot.fn == AggregateFn::kCount) {
      counted_column_ = column->column();
    }
    if (slot.argument && slot.fn == AggregateFn::kSum) {
      summed_currency_ = CurrencyExpression::Of(*slot.argument);
    }
  }

  void Add(const EvalContext& context) {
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

  Scalar Result() const {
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

 private:
  static void SetWhole(std::int64_t v, Scalar& out) {
    if (v >= INT32_MIN && v <= INT32_MAX) {
      out.type = ValueType::kLong;
      out.integer = v;
    } else {
      out.type = ValueType::kDouble;
      out.real = static_cast<double>(v);
    }
  }

  void AddToSum(const Scalar& v) {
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

  void Keep(const Scalar& v) {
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

// The name Jet gives an unnamed result column.
std::string DefaultName(const Expr& e, const TableData& table, const Binder& binder, int& expr_counter) {
  if (e.kind == Expr::Kind::kColumn) {
    if (const std::optional<std::size_t> c = binder.FindColumn(e)) return table.columns[*c].name;
  }
  if (e.kind == Expr::Kind::kAggregate && !e.operands.empty() && e.operands[0]->kind == Expr::Kind::kColumn) {
    static constexpr const char* kPrefix[] = {"SumOf", "CountOf", "MinOf", "MaxOf"};
    return std::string(kPrefix[static_cast<int>(e.fn)]) + e.operands[0]->text;
  }
  return "Expr" + std::to_string(1000 + expr_counter++);
}

// One sort key per selected row and order item, with text copied where it
// would not outlive the evaluation.
class SortKeys {
 public:
  void Add(const Scalar& s, bool stable_text) {
    if (!s.null && (IsTextType(s.type) || s.type == ValueType::kDateTimeExtended) && !stable_text) {
      texts_.push_back(*s.text);
      folded_.push_back(s.folded != nullptr ? *s.folded : FoldCase(*s.text));
      Scalar copy = s;
      copy.text = &texts_.back();
      copy.folded = &folded_.back();
      copy.key = kNoKey;
      keys_.push_back(copy);
      return;
    }
    keys_.push_back(s);
  }
  const Scalar& At(std::size_t row, std::size_t item, std::size_t items) const { return keys_[row * items + item]; }

 private:
  std::vector<Scalar> keys_;
  std::deque<std::string> texts_;
  std::deque<std::string> folded_;
};

// The conditions joined by "and" at the top of a condition as written.
void ExprConjuncts(const Expr& e, std::vector<const Expr*>& out) {
  if (e.kind == Expr::Kind::kBinary && e.op == BinaryOp::kAnd) {
    ExprConjuncts(*e.operands[0], out);
    ExprConjuncts(*e.operands[1], out);
    return;
  }
  out.push_back(&e);
}

// The text literal of the conjunct at index as written (column = 'text' or
// 'text' = column), or null; null too unless the condition as written has
// as many conjuncts as bound (count).
const Expr* KeyLiteral(const Expr& where, std::size_t index, std::size_t count) {
  std::vector<const Expr*> conjuncts;
  ExprConjuncts(where, conjuncts);
  if (conjuncts.size() != count || index >= count) return nullptr;
  const Expr& e = *conjuncts[index];
  if (e.kind != Expr::Kind::kBinary || e.op != BinaryOp::kEqual) return nullptr;
  const Expr& a = *e.operands[0];
  const Expr& b = *e.operands[1];
  if (a.kind == Expr::Kind::kColumn && b.kind == Expr::Kind::kText) return &b;
  if (a.kind == Expr::Kind::kText && b.kind == Expr::Kind::kColumn) return &a;
  return nullptr;
}

// The statement's form: its text with the key's literal left out, and where
// that was. Two statements of one form are the same statement but for that
// one literal (a quoted literal ends where its closing quote is, so the
// rest of the text reads the same in both).
std::string FormOf(std::string_view statement, const Expr& literal) {
  std::string form = std::to_string(literal.position);
  form += ':';
  form.append(statement.substr(0, literal.position));
  form += '\0';
  form.append(statement.substr(literal.end));
  return form;
}

}  // namespace

// The totals of one form of statement for every key of its column: for each
// key, the accumulators its rows fed in row order, or the failure the first
// of them raised, as the statement with that key would have.
struct KeyedTotals {
  static constexpr std::uint32_t kNone = UINT32_MAX;

  NodePtr where;  // the condition as bound for the pass
  std::vector<AggregateSlot> aggregates;
  std::uint32_t key_count = 0;  // of the pool when made
  std::vector<std::uint32_t> slot_of_key;
  std::vector<std::vector<Accumulator>> totals;  // per slot (none when sums_only)
  // Made by SumsOfCurrency: per slot and aggregate only the count and total.
  bool sums_only = false;
  std::vector<std::int64_t> sum_counts;
  std::vector<std::int64_t> sum_totals;
  std::vector<std::exception_ptr> faults;  // per slot

  std::vector<Accumulator> Fresh() const {
    std::vector<Accumulator> out;
    out.reserve(aggregates.size());
    for (const AggregateSlot& slot : aggregates) out.emplace_back(slot);
    return out;
  }

  void Make(const TableData& table, const TextPool& pool, const TextKeyCompareNode& by, std::uint32_t rows_per_range) {
    std::vector<const Node*> conjuncts;
    Conjuncts(*where, conjuncts);
    std::vector<const Node*> rest;
    for (const Node* node : conjuncts) {
      if (node != &by) rest.push_back(node);
    }
    key_count = pool.key_count();
    slot_of_key.assign(key_count, kNone);
    const ColumnData& data = table.columns[by.column()];
    RowConditions conditions(rest, pool);
    EvalContext context;
    context.table = &table;
    context.pool = &pool;
    if (conditions.AllByText()) {
      MakeByBlocks(table, pool, data, conditions, rows_per_range);
      return;
    }
    for (RowId row = 0; row < table.row_count; ++row) {
      const TextId id = data.TextAt(row);
      if (id == kNullText) continue;
      const std::uint32_t slot = SlotOf(pool.key(id));
      if (faults[slot]) continue;
      context.row = row;
      try {
        if (!conditions.AllTrue(context)) continue;
        for (Accumulator& total : totals[slot]) total.Add(context);
      } catch (const EngineFailure&) {
        faults[slot] = std::current_exception();
      }
    }
  }

  // The slot of key, a fresh one for a key not seen yet.
  std::uint32_t SlotOf(KeyId key) {
    std::uint32_t& slot = slot_of_key[key];
    if (slot == kNone) {
      slot = static_cast<std::uint32_t>(totals.size());
      totals.push_back(Fresh());
      faults.emplace_back();
    }
    return slot;
  }

  // Calls visit(row, id, passes) for each row in [from, to): the text id of
  // its key column and whether every condition is true for it, a block of
  // rows at a time, each condition tested on the block's texts at once.
  template <typename Visit>
  static void ForEachRow(const TableData& table, const TextPool& pool, const ColumnData& data,
                         RowConditions& conditions, RowId from, RowId to, Visit&& visit) {
    constexpr std::size_t kBlock = 4096;
    std::vector<TextId> ids(kBlock);
    std::vector<std::uint8_t> pass(kBlock);
    EvalContext context;
    context.table = &table;
    context.pool = &pool;
    for (RowId block = from; block < to;) {
      const std::size_t n = std::min<std::size_t>(kBlock, to - block);
      data.texts.Gather(block, n, ids.data());
      conditions.TestBlock(context, block, n, pass.data());
      for (std::size_t i = 0; i < n; ++i) visit(block + static_cast<RowId>(i), ids[i], pass[i] != 0);
      block += static_cast<RowId>(n);
    }
  }

  // Make's pass when no condition but the key's can fail.
  void MakeByBlocks(const TableData& table, const TextPool& pool, const ColumnData& data, RowConditions& conditions,
                    std::uint32_t rows_per_range) {
    if (SumsOfCurrency(table, pool, data, conditions, rows_per_range)) return;
    EvalContext context;
    context.table = &table;
    context.pool = &pool;
    ForEachRow(table, pool, data, conditions, 0, table.row_count, [&](RowId row, TextId id, bool passes) {
      if (id == kNullText) return;
      const std::uint32_t slot = SlotOf(pool.key(id));
      if (faults[slot] || !passes) return;
      context.row = row;
      try {
        for (Accumulator& total : totals[slot]) total.Add(context);
      } catch (const EngineFailure&) {
        faults[slot] = std::current_exception();
      }
    });
  }

  // MakeByBlocks when every aggregate is the sum of Currency columns (or of
  // Currency columns joined by + and -), on several threads for a large
  // table: each takes a range of the rows and keeps, per key and aggregate,
  // the count, the total (in 128 bits) and the least and greatest running
  // total. Taken range after range in row order, a key's running totals are
  // those of its statement, so an addition leaves 64 bits exactly where the
  // accumulator's one by one would (a failure, as would a row's own value
  // overflowing), and otherwise the counts and totals are kept, a few bytes a
  // key, for Results to hand to fresh accumulators. False (nothing done) for
  // other aggregates.
  bool SumsOfCurrency(const TableData& table, const TextPool& pool, const ColumnData& data,
                      const RowConditions& conditions, std::uint32_t rows_per_range) {
    std::vector<const CurrencyExpression*> summed;
    const std::vector<Accumulator> fresh = Fresh();
    for (const Accumulator& accumulator : fresh) {
      if (!accumulator.summed_currency()) return false;
      summed.push_back(&*accumulator.summed_currency());
    }
    const std::vector<std::uint32_t> slot_of_text = SlotsOfTexts(pool, data, table.row_count);
    const std::size_t ranges = SumRanges(table.row_count, rows_per_range);
    std::vector<RangeSums> parts(ranges);
    std::vector<std::exception_ptr> failures(ranges);
    const RowId per_range = static_cast<RowId>((table.row_count + ranges - 1) / ranges);
    auto sum_range = [&](std::size_t r) {
      try {
        const RowId from = static_cast<RowId>(std::min<std::size_t>(table.row_count, r * per_range));
        const RowId to = static_cast<RowId>(std::min<std::size_t>(table.row_count, (r + 1) * per_range));
        RowConditions own = conditions;  // its cache of truths is its own
        parts[r].SumRows(table, pool, data, own, summed, slot_of_text, faults.size(), {from, to});
      } catch (...) {
        failures[r] = std::current_exception();
      }
    };
    if (ranges == 1) {
      sum_range(0);
    } else {
      std::vector<std::thread> threads;
      for (std::size_t r = 0; r < ranges; ++r) threads.emplace_back(sum_range, r);
      for (std::thread& thread : threads) thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
    const std::size_t width = summed.size();
    sums_only = true;
    sum_counts.assign(faults.size() * width, 0);
    sum_totals.assign(faults.size() * width, 0);
    for (std::size_t slot = 0; slot < faults.size(); ++slot) {
      bool overflow = false;
      for (std::size_t a = 0; a < width && !overflow; ++a) {
        const std::size_t at = slot * width + a;
        Wide running = 0;
        std::int64_t count = 0;
        for (const RangeSums& part : parts) {
          if (part.failed[slot] != 0) overflow = true;
          if (part.counts[at] == 0) continue;
          if (running + part.lowest[at] < INT64_MIN || running + part.highest[at] > INT64_MAX) overflow = true;
          running += part.sums[at];
          count += part.counts[at];
        }
        sum_counts[at] = count;
        sum_totals[at] = static_cast<std::int64_t>(running);
      }
      if (overflow) faults[slot] = std::make_exception_ptr(EngineFailure(EngineErrorCode::kOverflow));
    }
    return true;
  }

  using Wide = Int128;

  // Rows from, up to but not including to.
  struct RowSpan {
    RowId from = 0;
    RowId to = 0;
  };

  // One range of rows' sums per key and aggregate.
  struct RangeSums {
    std::vector<std::int64_t> counts;
    std::vector<Wide> sums;
    std::vector<Wide> lowest;          // the least running total after an addition
    std::vector<Wide> highest;         // the greatest
    std::vector<std::uint8_t> failed;  // per slot: a row's own value overflowed

    void SumRows(const TableData& table, const TextPool& pool, const ColumnData& data, RowConditions& conditions,
                 const std::vector<const CurrencyExpression*>& summed, const std::vector<std::uint32_t>& slot_of_text,
                 std::size_t slots, RowSpan rows) {
      const std::size_t width = summed.size();
      counts.assign(slots * width, 0);
      sums.assign(slots * width, 0);
      lowest.assign(slots * width, 0);
      highest.assign(slots * width, 0);
      failed.assign(slots, 0);
      const ScaledColumn* lone = nullptr;
      if (width == 1 && summed[0]->column() && table.columns[*summed[0]->column()].nulls.empty()) {
        lone = &table.columns[*summed[0]->column()].currency;
      }
      auto add = [&](std::size_t at, std::int64_t v) {
        const Wide sum = sums[at] + v;
        if (counts[at] == 0 || sum < lowest[at]) lowest[at] = sum;
        if (counts[at] == 0 || sum > highest[at]) highest[at] = sum;
        sums[at] = sum;
        ++counts[at];
      };
      ForEachRow(table, pool, data, conditions, rows.from, rows.to, [&](RowId row, TextId id, bool passes) {
        if (id == kNullText || !passes) return;
        const std::uint32_t slot = slot_of_text[id];
        if (failed[slot] != 0) return;
        if (lone != nullptr) {
          add(slot, (*lone)[row]);
          return;
        }
        for (std::size_t a = 0; a < width; ++a) {
          std::int64_t v = 0;
          const CurrencyExpression::Outcome outcome = summed[a]->Eval(table, row, &v);
          if (outcome == CurrencyExpression::Outcome::kNull) continue;
          if (outcome == CurrencyExpression::Outcome::kOverflow) {
            failed[slot] = 1;
            break;
          }
          add(slot * width + a, v);
        }
      });
    }
  };

  // The slot of every text of the by column, every key of it given one.
  std::vector<std::uint32_t> SlotsOfTexts(const TextPool& pool, const ColumnData& data, RowId rows) {
    std::vector<std::uint32_t> slot_of_text(pool.text_count(), kNone);
    auto give = [&](TextId id) {
      if (id == kNullText || slot_of_text[id] != kNone) return;
      std::uint32_t& slot = slot_of_key[pool.key(id)];
      if (slot == kNone) {
        slot = static_cast<std::uint32_t>(faults.size());
        faults.emplace_back();
      }
      slot_of_text[id] = slot;
    };
    std::vector<std::pair<TextId, std::size_t>> distinct;
    if (data.texts.CountDistinct(distinct)) {
      for (const auto& [id, count] : distinct) give(id);
      return slot_of_text;
    }
    constexpr std::size_t kBlock = 4096;
    std::vector<TextId> ids(kBlock);
    for (RowId from = 0; from < rows;) {
      const std::size_t n = std::min<std::size_t>(kBlock, rows - from);
      data.texts.Gather(from, n, ids.data());
      for (std::size_t i = 0; i < n; ++i) give(ids[i]);
      from += static_cast<RowId>(n);
    }
    return slot_of_text;
  }

  // How many ranges (threads) to sum a table of rows in: one per usable
  // processor (two on one), up to eight, each of rows_per_range rows at
  // least.
  static std::size_t SumRanges(RowId rows, std::uint32_t rows_per_range) {
    const std::size_t by_rows = std::max<std::size_t>(1, rows / std::max<std::uint32_t>(1, rows_per_range));
    return std::min<std::size_t>({by_rows, std::max(2u, platform::UsableProcessors()), 8});
  }

  // The results of key's statement; throws its failure.
  std::vector<Scalar> Results(KeyId key) const {
    std::vector<Scalar> results;
    const std::uint32_t slot = key < slot_of_key.size() ? slot_of_key[key] : kNone;
    if (slot == kNone) {
      for (const Accumulator& total : Fresh()) results.push_back(total.Result());
      return results;
    }
    if (faults[slot]) std::rethrow_exception(faults[slot]);
    if (sums_only) {
      std::vector<Accumulator> made = Fresh();
      for (std::size_t a = 0; a < made.size(); ++a) {
        const std::size_t at = slot * made.size() + a;
        made[a].TakeCurrencySum(sum_counts[at], sum_totals[at]);
        results.push_back(made[a].Result());  // a Currency total: nothing of it lives in made
      }
      return results;
    }
    for (const Accumulator& total : totals[slot]) results.push_back(total.Result());
    return results;
  }
};

// How a statement answered from totals per key was answered, for the next
// statement that differs from it only in the key's literal.
struct KeyedPlan {
  std::vector<std::string> texts;  // the statement's literals
  std::size_t key_index = 0;       // which of them is the key
  std::string form;                // of the totals in keyed_ (made again alike when dropped)
  TableData* table = nullptr;
  std::vector<ResultSet::Column> columns;  // names and types
  std::vector<NodePtr> computed;           // per column, over the totals
};

std::optional<ResultSet> Engine::AnswerFromPlan(std::string_view statement) {
  if (plans_.empty()) return std::nullopt;
  if (!ScanLiterals(statement, scanned_)) return std::nullopt;
  const StatementLiterals* scanned = &scanned_;
  const auto found = plans_.find(scanned->form);
  if (found == plans_.end()) return std::nullopt;
  const KeyedPlan& plan = *found->second;
  if (scanned->texts.size() != plan.texts.size()) return std::nullopt;
  for (std::size_t k = 0; k < plan.texts.size(); ++k) {
    if (k != plan.key_index && scanned->texts[k] != plan.texts[k]) return std::nullopt;
  }
  // The totals as they were, made when the pool held what it holds now.
  const auto totals = keyed_.find(plan.form);
  if (totals == keyed_.end() || totals->second->key_count != pool_.key_count()) return std::nullopt;
  // The key as the binder makes it of the literal.
  KeyId key = pool_.FindKey(FoldCase(scanned->texts[plan.key_index]));
  if (key == kNoKey) key = kAbsentKey;
  const std::vector<Scalar> results = totals->second->Results(key);
  EvalContext context;
  context.table = plan.table;
  context.pool = &pool_;
  context.aggregates = &results;
  std::vector<ResultSet::Column> columns = plan.columns;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    Scalar value;
    plan.computed[c]->Eval(context, value);
    columns[c].values.push_back(ToValue(value, columns[c].type));
  }
  return ResultSet(plan.table, &pool_, std::move(columns), {}, 1);
}

void Engine::RememberPlan(std::string_view statement, std::size_t key_position, const std::string& form,
                          TableData& table, const std::vector<ResultSet::Column>& columns,
                          std::vector<NodePtr> computed) {
  std::optional<StatementLiterals> scanned = ScanLiterals(statement);
  if (!scanned) return;
  const auto totals = keyed_.find(form);
  if (totals == keyed_.end()) return;
  auto plan = std::make_unique<KeyedPlan>();
  bool found = false;
  for (std::size_t k = 0; k < scanned->begins.size(); ++k) {
    if (scanned->begins[k] == key_position) {
      plan->key_index = k;
      found = true;
    }
  }
  if (!found) return;
  for (const NodePtr& node : computed) {
    if (!node) return;  // a column read from the table: not of a one-row answer
  }
  plan->texts = std::move(scanned->texts);
  plan->form = form;
  plan->table = &table;
  plan->columns = columns;
  for (ResultSet::Column& column : plan->columns) column.values.clear();
  plan->computed = std::move(computed);
  if (plans_.size() >= 16 && plans_.find(scanned->form) == plans_.end()) return;
  plans_[std::move(scanned->form)] = std::move(plan);
}

Engine::Engine(std::unique_ptr<jet::JetFile> file) : file_(std::move(file)) { tables_.resize(file_->tables().size()); }

Engine::~Engine() = default;

TableData& Engine::FindTable(std::string_view name, std::string_view as_written) {
  const auto& infos = file_->tables();
  for (std::size_t t = 0; t < infos.size(); ++t) {
    if (!EqualIgnoringCase(infos[t].name, name)) continue;
    // Its columns are not known: no statement can use it.
    if (infos[t].damaged) {
      throw EngineFailure(EngineErrorCode::kDamagedTable, {file_->path(), infos[t].name});
    }
    if (!tables_[t]) {
      TableData table;
      table.name = infos[t].name;
      table.file_table = t;
      table.declared_rows = infos[t].declared_rows;
      for (const jet::ColumnInfo& info : infos[t].columns) {
        ColumnData column;
        column.name = info.name;
        column.kind = info.kind;
        column.type_name = info.type_name;
        column.type = ValueTypeOfKind(info.kind);
        table.columns.push_back(std::move(column));
      }
      tables_[t] = std::move(table);
    }
    return *tables_[t];
  }
  throw EngineFailure(EngineErrorCode::kTableNotFound, {as_written});
}

// A statement bound against its table: the condition, the select list
// (per output column its name and type, and the node that computes it,
// null for a column taken from the table as it is), the ordering and the
// aggregate functions.
struct BoundSelect {
  bool grouped = false;  // an aggregate in the select list: one row of totals
  NodePtr where;
  std::vector<AggregateSlot> aggregates;
  std::vector<ResultSet::Column> columns;
  std::vector<NodePtr> computed;
  std::vector<NodePtr> order;
};

// The rows to look at: an index's rows, or all of them (narrowed empty);
// or, for totals, the totals per key of the statement's form (keyed).
struct RowChoice {
  std::optional<Narrowed> narrowed;
  const KeyedTotals* keyed = nullptr;
  std::string keyed_form;        // keyed's key in keyed_
  std::size_t key_position = 0;  // where the key's literal begins in the statement
  bool by_column = false;        // column answers (column_answers.h) may be tried: no index, none refused
};

namespace {

// The columns the statement names, in the order it names them. Names first:
// an unknown one is a parameter Jet would ask for (3061).
std::vector<std::size_t> ColumnsNamed(const SelectStatement& statement, const TableData& table, const Binder& binder) {
  std::vector<std::size_t> needed;
  std::vector<std::string> unknown;
  for (const SelectItem& item : statement.items) {
    if (item.star) {
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (std::find(needed.begin(), needed.end(), c) == needed.end()) needed.push_back(c);
      }
    } else {
      binder.Collect(*item.expr, needed, unknown);
    }
  }
  if (statement.where) binder.Collect(*statement.where, needed, unknown);
  for (const OrderItem& item : statement.order_by) binder.Collect(*item.expr, needed, unknown);
  if (!unknown.empty()) {
    throw EngineFailure(EngineErrorCode::kTooFewParameters, {std::to_string(unknown.size())});
  }
  return needed;
}

// The select list: star columns and expressions, with their names.
void BindSelectList(const SelectStatement& statement, const TableData& table, Binder& binder, BoundSelect& bound) {
  int expr_counter = 0;
  for (const SelectItem& item : statement.items) {
    if (item.star) {
      if (bound.grouped) {
        throw EngineFailure(EngineErrorCode::kNotInAggregate, {"*"});
      }
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        ResultSet::Column column;
        column.name = table.columns[c].name;
        column.type = table.columns[c].type;
        column.source = c;
        bound.columns.push_back(std::move(column));
        bound.computed.push_back(nullptr);
      }
      continue;
    }
    NodePtr node = binder.Bind(*item.expr, &bound.aggregates, bound.grouped, {});
    ResultSet::Column column;
    column.name = item.alias.empty() ? DefaultName(*item.expr, table, binder, expr_counter) : item.alias;
    column.type = node->type();
    if (const auto* ref = dynamic_cast<const ColumnNode*>(node.get()); ref != nullptr) {
      column.source = ref->column();
      node.reset();
    }
    bound.columns.push_back(std::move(column));
    bound.computed.push_back(std::move(node));
  }
}

void BindOrdering(const SelectStatement& statement, std::string_view statement_text, Binder& binder,
                  BoundSelect& bound) {
  for (const OrderItem& item : statement.order_by) {
    if (!bound.grouped && HasAggregate(*item.expr)) {
      throw EngineFailure(EngineErrorCode::kNotInAggregate,
                          {statement_text.substr(item.expr->position, item.expr->end - item.expr->position)});
    }
    NodePtr key = binder.Bind(*item.expr, &bound.aggregates, bound.grouped, {});
    if (key->type() == ValueType::kBinary) throw EngineFailure(EngineErrorCode::kTypeMismatch);
    bound.order.push_back(std::move(key));
  }
}

// The condition, then the select list, then the ordering.
// REQUIRES: the columns the statement names are loaded.
BoundSelect BindSelect(const SelectStatement& statement, std::string_view statement_text, const TableData& table,
                       Binder& binder) {
  BoundSelect bound;
  bound.grouped = std::any_of(statement.items.begin(), statement.items.end(),
                              [](const SelectItem& item) { return !item.star && HasAggregate(*item.expr); });
  if (statement.where) {
    const Expr& w = *statement.where;
    bound.where = binder.Bind(w, nullptr, false, statement_text.substr(w.position, w.end - w.position));
  }
  BindSelectList(statement, table, binder, bound);
  BindOrdering(statement, statement_text, binder, bound);
  return bound;
}

// Calls visit for each row the statement selects, in row order: of an
// index's rows those on which the rest of the condition holds, or of all
// rows those on which the condition does.
template <typename Visit>
void ForEachSelectedRow(const RowChoice& choice, const BoundSelect& bound, const TableData& table, EvalContext& context,
                        Visit&& visit) {
  if (choice.narrowed) {
    for (const RowId row : choice.narrowed->rows) {
      context.row = row;
      if (AllTrue(choice.narrowed->rest, context)) visit(row);
    }
    return;
  }
  for (RowId row = 0; row < table.row_count; ++row) {
    context.row = row;
    if (!bound.where || bound.where->Test(context) == Truth::kTrue) visit(row);
  }
}

// An aggregate statement's one row: its totals, from the totals per key or
// over the selected rows, and the select list computed from them.
ResultSet Aggregate(TableData& table, TextPool& pool, BoundSelect& bound, const RowChoice& choice,
                    EvalContext& context) {
  // The results' texts live in the accumulators.
  std::vector<Scalar> results;
  std::vector<Accumulator> totals;
  std::optional<std::vector<std::int64_t>> counts;
  if (choice.by_column) counts = CountByColumn(bound.aggregates, bound.where.get(), table, pool);
  if (choice.keyed != nullptr) {
    results = choice.keyed->Results(choice.narrowed->compare->key());
  } else if (counts) {
    totals.reserve(bound.aggregates.size());
    for (std::size_t a = 0; a < bound.aggregates.size(); ++a) {
      totals.emplace_back(bound.aggregates[a]).TakeCount((*counts)[a]);
      results.push_back(totals.back().Result());
    }
  } else {
    totals.reserve(bound.aggregates.size());
    for (const AggregateSlot& slot : bound.aggregates) totals.emplace_back(slot);
    ForEachSelectedRow(choice, bound, table, context, [&](RowId row) {
      context.row = row;
      for (Accumulator& total : totals) total.Add(context);
    });
    for (const Accumulator& total : totals) results.push_back(total.Result());
  }
  EvalContext final_context;
  final_context.table = &table;
  final_context.pool = &pool;
  final_context.aggregates = &results;
  for (std::size_t c = 0; c < bound.columns.size(); ++c) {
    Scalar value;
    bound.computed[c]->Eval(final_context, value);
    bound.columns[c].values.push_back(ToValue(value, bound.columns[c].type));
  }
  return ResultSet(&table, &pool, std::move(bound.columns), {}, 1);
}

// Puts rows in the order of the statement's order items, keeping the order
// of rows whose keys are equal.
void SortRows(const SelectStatement& statement, const BoundSelect& bound, EvalContext& context,
              std::vector<RowId>& rows) {
  SortKeys keys;
  for (const RowId row : rows) {
    context.row = row;
    for (const NodePtr& node : bound.order) {
      Scalar key;
      node->Eval(context, key);
      const bool stable = dynamic_cast<const ColumnNode*>(node.get()) != nullptr ||
                          dynamic_cast<const ConstNode*>(node.get()) != nullptr;
      keys.Add(key, stable);
    }
  }
  std::vector<std::size_t> positions(rows.size());
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  const std::size_t items = bound.order.size();
  const auto before = [&](std::size_t a, std::size_t b) {
    for (std::size_t k = 0; k < items; ++k) {
      const Scalar& x = keys.At(a, k, items);
      const Scalar& y = keys.At(b, k, items);
      int c = 0;
      if (x.null || y.null) {
        c = x.null == y.null ? 0 : (x.null ? -1 : 1);
      } else {
        c = CompareScalars(x, y);
        if (c == 2) c = 0;
      }
      if (statement.order_by[k].descending) c = -c;
      if (c != 0) return c < 0;
    }
    return false;
  };
  // Rows often come in the order asked for already (as a table's periods do).
  if (!std::is_sorted(positions.begin(), positions.end(), before)) {
    std::stable_sort(positions.begin(), positions.end(), before);
  }
  std::vector<RowId> sorted(rows.size());
  for (std::size_t i = 0; i < positions.size(); ++i) sorted[i] = rows[positions[i]];
  rows.swap(sorted);
}

// The select list's computed columns over rows; the table's own columns
// are read from the table through the result set.
ResultSet Project(TableData& table, TextPool& pool, BoundSelect& bound, EvalContext& context, std::vector<RowId> rows) {
  for (std::size_t c = 0; c < bound.columns.size(); ++c) {
    if (!bound.computed[c]) continue;
    bound.columns[c].values.reserve(rows.size());
    for (const RowId row : rows) {
      context.row = row;
      Scalar value;
      bound.computed[c]->Eval(context, value);
      bound.columns[c].values.push_back(ToValue(value, bound.columns[c].type));
    }
  }
  const std::size_t count = rows.size();
  return ResultSet(&table, &pool, std::move(bound.columns), std::move(rows), count);
}

}  // namespace

RowChoice Engine::ChooseRows(const SelectStatement& statement, std::string_view statement_text, TableData& table,
                             BoundSelect& bound, const Options& options) {
  RowChoice choice;
  choice.by_column = options.use_indexes;
  if (!bound.where || !options.use_indexes) return choice;
  if (!bound.grouped) {
    choice.narrowed = NarrowByIndex(*bound.where, pool_, table);
    choice.by_column = !choice.narrowed;
    return choice;
  }
  // Totals: the totals per key of the statement's form, when it has one.
  choice.narrowed = NarrowByIndex(*bound.where, pool_, table, false);
  const Expr* literal =
      choice.narrowed ? KeyLiteral(*statement.where, choice.narrowed->by, choice.narrowed->rest.size() + 1) : nullptr;
  if (literal != nullptr) {
    std::string form = FormOf(statement_text, *literal);
    choice.keyed_form = form;
    choice.key_position = literal->position;
    auto found = keyed_.find(form);
    if (found != keyed_.end() && found->second->key_count != pool_.key_count()) {
      keyed_.erase(found);  // texts pooled since: the literals may bind otherwise now
      found = keyed_.end();
    }
    if (found != keyed_.end()) {
      choice.keyed = found->second.get();
    } else {
      // Made when the form comes again, or at once in place of an index
      // not made yet; a few forms at most.
      if (forms_seen_.size() >= 4096) forms_seen_.clear();
      const bool again = !forms_seen_.insert(form).second;
      const bool indexed = table.columns[choice.narrowed->compare->column()].indexed;
      if ((again || !indexed) && keyed_.size() < 16) {
        auto totals = std::make_unique<KeyedTotals>();
        totals->where = std::move(bound.where);
        totals->aggregates = std::move(bound.aggregates);
        totals->Make(table, pool_, *choice.narrowed->compare, options.rows_per_range);
        choice.keyed = totals.get();
        keyed_.emplace(std::move(form), std::move(totals));
      }
    }
  }
  if (choice.keyed == nullptr) choice.narrowed = NarrowByIndex(*bound.where, pool_, table);
  choice.by_column = choice.keyed == nullptr && !choice.narrowed;
  return choice;
}

ResultSet Engine::Execute(std::string_view statement_text, const Options& options) {
  if (options.use_indexes) {
    if (std::optional<ResultSet> answered = AnswerFromPlan(statement_text)) return std::move(*answered);
  }
  const SelectStatement statement = parsed_.Parse(statement_text);
  TableData& table = FindTable(statement.table, statement.table);
  Binder binder(statement_text, table, pool_);
  LoadColumns(*file_, pool_, table, ColumnsNamed(statement, table, binder), options.read_observer);
  BoundSelect bound = BindSelect(statement, statement_text, table, binder);
  const RowChoice choice = ChooseRows(statement, statement_text, table, bound, options);

  EvalContext context;
  context.table = &table;
  context.pool = &pool_;
  // An aggregate statement yields exactly one row.
  if (bound.grouped) {
    if (choice.keyed == nullptr) return Aggregate(table, pool_, bound, choice, context);
    // Remembered so that the next statement of its form skips parsing and
    // binding (AnswerFromPlan).
    std::vector<ResultSet::Column> shape = bound.columns;
    ResultSet result = Aggregate(table, pool_, bound, choice, context);
    RememberPlan(statement_text, choice.key_position, choice.keyed_form, table, shape, std::move(bound.computed));
    return result;
  }
  std::vector<RowId> rows;
  if (!choice.by_column || !bound.where || !SelectByColumn(*bound.where, table, pool_, rows)) {
    ForEachSelectedRow(choice, bound, table, context, [&](RowId row) { rows.push_back(row); });
  }
  if (!bound.order.empty()) SortRows(statement, bound, context, rows);
  return Project(table, pool_, bound, context, std::move(rows));
}

}  // namespace arrevance::sql
