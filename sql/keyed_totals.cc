#include "sql/keyed_totals.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <optional>
#include <thread>

#include "errors/engine_error.h"
#include "platform/system.h"
#include "sql/nodes.h"

namespace arrevance::sql {
namespace {

using Wide = Int128;

constexpr std::uint32_t kNoSlot = UINT32_MAX;

// Rows from, up to but not including to.
struct RowSpan {
  RowId from = 0;
  RowId to = 0;
};

// Calls visit(row, id, passes) for each row in [from, to): the text id of
// its key column and whether every condition is true for it, a block of
// rows at a time, each condition tested on the block's texts at once.
template <typename Visit>
void ForEachRow(const TableData& table, const TextPool& pool, const ColumnData& data, RowConditions& conditions,
                RowId from, RowId to, Visit&& visit) {
  constexpr std::size_t kBlock = 4096;
  std::vector<TextId> ids(kBlock);
  std::vector<std::uint8_t> pass(kBlock);
  TextScratch texts;
  EvalContext context;
  context.table = &table;
  context.pool = &pool;
  context.texts = &texts;
  for (RowId block = from; block < to;) {
    const std::size_t n = std::min<std::size_t>(kBlock, to - block);
    data.texts.Gather(block, n, ids.data());
    conditions.TestBlock(context, block, n, pass.data());
    for (std::size_t i = 0; i < n; ++i) visit(block + static_cast<RowId>(i), ids[i], pass[i] != 0);
    block += static_cast<RowId>(n);
  }
}

// Calls visit(i, code) with the code of row from + i, for i < n.
// REQUIRES: texts.KeepsCodes(); the rows exist.
template <typename Visit>
void EachCode(const TextIdColumn& texts, RowId from, std::size_t n, Visit&& visit) {
  if (texts.width() == 1) {
    const std::uint8_t* codes = texts.byte_codes().data() + from;
    for (std::size_t i = 0; i < n; ++i) visit(i, std::uint32_t{codes[i]});
  } else {
    const std::uint16_t* codes = texts.pair_codes().data() + from;
    for (std::size_t i = 0; i < n; ++i) visit(i, std::uint32_t{codes[i]});
  }
}

// values[i] = the sum of columns (with their signs) on row from + i, and
// nulls[i] nonzero when one of them is Null there, for i < n.
// REQUIRES: columns is not empty; each is loaded and keeps 32-bit values for
// every row.
void BlockValues(const TableData& table, const std::vector<CurrencyExpression::SignedColumn>& columns, RowId from,
                 std::size_t n, std::int64_t* values, std::uint8_t* nulls) {
  assert(!columns.empty());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnData& column = table.columns[columns[c].column];
    const std::uint8_t* flags = column.nulls.empty() ? nullptr : column.nulls.data() + from;
    if (c == 0) {
      if (flags == nullptr) {
        std::fill(nulls, nulls + n, std::uint8_t{0});
      } else {
        std::copy(flags, flags + n, nulls);
      }
    } else if (flags != nullptr) {
      for (std::size_t i = 0; i < n; ++i) nulls[i] |= flags[i];
    }
    assert(column.currency.narrow() && column.currency.size() >= from + n);
    const std::int32_t* amounts = column.currency.narrow_values().data() + from;
    const bool negated = columns[c].negated;
    if (c == 0) {
      for (std::size_t i = 0; i < n; ++i) values[i] = negated ? -std::int64_t{amounts[i]} : std::int64_t{amounts[i]};
    } else if (negated) {
      for (std::size_t i = 0; i < n; ++i) values[i] -= amounts[i];
    } else {
      for (std::size_t i = 0; i < n; ++i) values[i] += amounts[i];
    }
  }
}

// What the pass by codes reads besides the table: the key column, each
// condition's truths by code, each key code's slot (kNoSlot for the Null
// key), and whether no running total of any key can leave 64 bits (shown
// from the columns' widths), with then each summed expression's columns.
struct CodePass {
  const TextIdColumn* keys = nullptr;
  std::vector<RowConditions::CodeTruths> truths;
  std::vector<std::uint32_t> slot_of_code;
  bool bounded = false;
  std::vector<std::vector<CurrencyExpression::SignedColumn>> signed_columns;
};

// One range of rows' sums per key and aggregate.
struct RangeSums {
  std::vector<std::int64_t> counts;
  std::vector<Wide> sums;
  std::vector<Wide> lowest;          // the least running total after an addition (none for a bounded pass by codes)
  std::vector<Wide> highest;         // the greatest (likewise)
  std::vector<std::uint8_t> failed;  // per slot: a row's own value overflowed

  void SumRows(const TableData& table, const TextPool& pool, const ColumnData& data, RowConditions& conditions,
               const std::vector<const CurrencyExpression*>& summed, const std::vector<std::uint32_t>& slot_of_text,
               std::size_t slots, RowSpan rows) {
    const std::size_t width = summed.size();
    Start(slots, width, true);
    const ScaledColumn* lone = nullptr;
    if (width == 1 && summed[0]->column() && table.columns[*summed[0]->column()].nulls.empty()) {
      lone = &table.columns[*summed[0]->column()].currency;
    }
    ForEachRow(table, pool, data, conditions, rows.from, rows.to, [&](RowId row, TextId id, bool passes) {
      if (id == kNullText || !passes) return;
      const std::uint32_t slot = slot_of_text[id];
      if (failed[slot] != 0) return;
      if (lone != nullptr) {
        Add(slot, (*lone)[row]);
        return;
      }
      AddRowSums(table, summed, row, slot);
    });
  }

  // SumRows when the key column and every condition's column keep codes:
  // each row's slot and passing are looked up by its codes. With
  // pass.bounded the least and greatest running totals are not kept: no
  // running total can leave the range then.
  // (A range's sums are live, in every range at once, at the check's peak
  // of memory: with some 30,000 codes the extremes were 1 MB a range.)
  void SumRowsByCode(const TableData& table, const CodePass& pass, const std::vector<const CurrencyExpression*>& summed,
                     std::size_t slots, RowSpan rows) {
    Start(slots, summed.size(), !pass.bounded);
    constexpr std::size_t kBlock = 4096;
    std::vector<std::uint32_t> slot_of_row(kBlock);
    std::vector<std::int64_t> values(pass.bounded ? kBlock : 0);
    std::vector<std::uint8_t> nulls(pass.bounded ? kBlock : 0);
    for (RowId block = rows.from; block < rows.to;) {
      const std::size_t n = std::min<std::size_t>(kBlock, rows.to - block);
      SlotsOfBlock(*pass.keys, pass.truths, pass.slot_of_code, block, n, slot_of_row.data());
      if (pass.bounded) {
        AddBlockBySigns(table, pass.signed_columns, block, n, slot_of_row.data(), values.data(), nulls.data());
      } else {
        AddBlockByRows(table, summed, block, n, slot_of_row.data());
      }
      block += static_cast<RowId>(n);
    }
  }

  // extremes: whether the least and greatest running totals are kept.
  void Start(std::size_t slots, std::size_t width, bool extremes) {
    counts.assign(slots * width, 0);
    sums.assign(slots * width, 0);
    lowest.assign(extremes ? slots * width : 0, 0);
    highest.assign(extremes ? slots * width : 0, 0);
    failed.assign(slots, 0);
  }

  // One more value of the sum at (slot * width + aggregate).
  // REQUIRES: the extremes are kept.
  void Add(std::size_t at, std::int64_t v) {
    assert(at < lowest.size());
    const Wide sum = sums[at] + v;
    if (counts[at] == 0 || sum < lowest[at]) lowest[at] = sum;
    if (counts[at] == 0 || sum > highest[at]) highest[at] = sum;
    sums[at] = sum;
    ++counts[at];
  }

  // slot_of_row[i]: the slot of row from + i, kNoSlot for a Null key or a
  // condition not true there, for i < n.
  static void SlotsOfBlock(const TextIdColumn& keys, const std::vector<RowConditions::CodeTruths>& truths,
                           const std::vector<std::uint32_t>& slot_of_code, RowId from, std::size_t n,
                           std::uint32_t* slot_of_row) {
    EachCode(keys, from, n, [&](std::size_t i, std::uint32_t code) { slot_of_row[i] = slot_of_code[code]; });
    for (const RowConditions::CodeTruths& truth : truths) {
      EachCode(*truth.texts, from, n, [&](std::size_t i, std::uint32_t code) {
        if (truth.true_by_code[code] == 0) slot_of_row[i] = kNoSlot;
      });
    }
  }

  // No addition can overflow: each aggregate's values on a block of rows,
  // a column at a time, added in any order.
  void AddBlockBySigns(const TableData& table,
                       const std::vector<std::vector<CurrencyExpression::SignedColumn>>& signed_columns, RowId from,
                       std::size_t n, const std::uint32_t* slot_of_row, std::int64_t* values, std::uint8_t* nulls) {
    const std::size_t width = signed_columns.size();
    for (std::size_t a = 0; a < width; ++a) {
      const std::vector<CurrencyExpression::SignedColumn>& columns = signed_columns[a];
      if (columns.size() == 1 && !columns[0].negated && table.columns[columns[0].column].nulls.empty()) {
        // A column without Nulls alone: its values as they are.
        const std::int32_t* amounts = table.columns[columns[0].column].currency.narrow_values().data() + from;
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint32_t slot = slot_of_row[i];
          if (slot == kNoSlot) continue;
          sums[slot * width + a] += amounts[i];
          ++counts[slot * width + a];
        }
        continue;
      }
      BlockValues(table, columns, from, n, values, nulls);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t slot = slot_of_row[i];
        if (slot == kNoSlot || nulls[i] != 0) continue;
        sums[slot * width + a] += values[i];
        ++counts[slot * width + a];
      }
    }
  }

  // Adds row's value of each summed expression to slot's sums: a Null adds
  // nothing, an overflow fails the slot.
  void AddRowSums(const TableData& table, const std::vector<const CurrencyExpression*>& summed, RowId row,
                  std::uint32_t slot) {
    const std::size_t width = summed.size();
    for (std::size_t a = 0; a < width; ++a) {
      std::int64_t v = 0;
      const CurrencyExpression::Outcome outcome = summed[a]->Eval(table, row, &v);
      if (outcome == CurrencyExpression::Outcome::kNull) continue;
      if (outcome == CurrencyExpression::Outcome::kOverflow) {
        failed[slot] = 1;
        return;
      }
      Add(slot * width + a, v);
    }
  }

  // A block of rows one by one, in row order, as SumRows takes them.
  void AddBlockByRows(const TableData& table, const std::vector<const CurrencyExpression*>& summed, RowId from,
                      std::size_t n, const std::uint32_t* slot_of_row) {
    const std::size_t width = summed.size();
    const ColumnData* lone = width == 1 && summed[0]->column() ? &table.columns[*summed[0]->column()] : nullptr;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t slot = slot_of_row[i];
      const RowId row = from + static_cast<RowId>(i);
      if (slot == kNoSlot || failed[slot] != 0) continue;
      if (lone != nullptr) {
        if (!lone->nulls.empty() && lone->nulls[row] != 0) continue;
        Add(slot, lone->currency[row]);
        continue;
      }
      AddRowSums(table, summed, row, slot);
    }
  }
};

// How many ranges (threads) to sum a table of rows in: one per usable
// processor (two on one, so that ranges meet even there), up to eight, each
// of rows_per_range rows at least.
std::size_t SumRanges(RowId rows, std::uint32_t rows_per_range) {
  const std::size_t by_rows = std::max<std::size_t>(1, rows / std::max<std::uint32_t>(1, rows_per_range));
  return std::min<std::size_t>(by_rows, platform::WorkerThreads(2, 8, 0));
}

}  // namespace

KeyedTotals::KeyedTotals(NodePtr where, std::vector<AggregateSlot> aggregates)
    : where_(std::move(where)), aggregates_(std::move(aggregates)) {}

std::vector<Accumulator> KeyedTotals::Fresh() const {
  std::vector<Accumulator> out;
  out.reserve(aggregates_.size());
  for (const AggregateSlot& slot : aggregates_) out.emplace_back(slot);
  return out;
}

void KeyedTotals::Make(const TableData& table, const TextPool& pool, const TextKeyCompareNode& by,
                       std::uint32_t rows_per_range) {
  std::vector<const Node*> conjuncts;
  Conjuncts(*where_, conjuncts);
  std::vector<const Node*> rest;
  for (const Node* node : conjuncts) {
    if (node != &by) rest.push_back(node);
  }
  key_count_ = pool.key_count();
  slot_of_key_.assign(key_count_, kNone);
  const ColumnData& data = table.columns[by.column()];
  RowConditions conditions(rest);
  TextScratch texts;
  EvalContext context;
  context.table = &table;
  context.pool = &pool;
  context.texts = &texts;
  if (conditions.AllByText()) {
    MakeByBlocks(table, pool, data, conditions, rows_per_range);
    return;
  }
  for (RowId row = 0; row < table.row_count; ++row) {
    const TextId id = data.TextAt(row);
    if (id == kNullText) continue;
    const std::uint32_t slot = SlotOf(pool.key(id));
    if (faults_[slot]) continue;
    context.row = row;
    try {
      if (!conditions.AllTrue(context)) continue;
      for (Accumulator& total : totals_[slot]) total.Add(context);
    } catch (const EngineFailure&) {
      faults_[slot] = std::current_exception();
    }
  }
}

// The slot of key, a fresh one for a key not seen yet.
std::uint32_t KeyedTotals::SlotOf(KeyId key) {
  std::uint32_t& slot = slot_of_key_[key];
  if (slot == kNone) {
    slot = static_cast<std::uint32_t>(totals_.size());
    totals_.push_back(Fresh());
    faults_.emplace_back();
  }
  return slot;
}

// Make's pass when no condition but the key's can fail.
void KeyedTotals::MakeByBlocks(const TableData& table, const TextPool& pool, const ColumnData& data,
                               RowConditions& conditions, std::uint32_t rows_per_range) {
  if (SumsOfCurrency(table, pool, data, conditions, rows_per_range)) return;
  TextScratch texts;
  EvalContext context;
  context.table = &table;
  context.pool = &pool;
  context.texts = &texts;
  ForEachRow(table, pool, data, conditions, 0, table.row_count, [&](RowId row, TextId id, bool passes) {
    if (id == kNullText) return;
    const std::uint32_t slot = SlotOf(pool.key(id));
    if (faults_[slot] || !passes) return;
    context.row = row;
    try {
      for (Accumulator& total : totals_[slot]) total.Add(context);
    } catch (const EngineFailure&) {
      faults_[slot] = std::current_exception();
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
bool KeyedTotals::SumsOfCurrency(const TableData& table, const TextPool& pool, const ColumnData& data,
                                 const RowConditions& conditions, std::uint32_t rows_per_range) {
  std::vector<const CurrencyExpression*> summed;
  const std::vector<Accumulator> fresh = Fresh();
  for (const Accumulator& accumulator : fresh) {
    if (!accumulator.summed_currency()) return false;
    summed.push_back(&*accumulator.summed_currency());
  }
  const std::vector<std::uint32_t> slot_of_text = SlotsOfTexts(pool, data, table.row_count);
  // The pass by codes, where the key's and the conditions' columns keep
  // them: a row's slot and passing are then two or three lookups.
  RowConditions by_code = conditions;
  std::optional<CodePass> pass;
  if (data.texts.KeepsCodes() && data.texts.size() == table.row_count) {
    if (std::optional<std::vector<RowConditions::CodeTruths>> truths = by_code.TruthsByCode(table, pool)) {
      pass.emplace();
      pass->keys = &data.texts;
      pass->truths = std::move(*truths);
    }
  }
  if (pass) {
    for (const TextId id : data.texts.code_ids()) {
      pass->slot_of_code.push_back(id == kNullText ? kNoSlot : slot_of_text[id]);
    }
    // Every running total is a sum of at most row_count values, each of
    // at most the greatest magnitude: within 64 bits when that product is.
    Int128 greatest = 0;
    bool bounded = true;
    for (const CurrencyExpression* expression : summed) {
      const std::optional<Int128> bound = expression->MagnitudeBound(table);
      if (!bound) {
        bounded = false;
        break;
      }
      greatest = std::max(greatest, *bound);
    }
    pass->bounded = bounded && greatest * table.row_count <= INT64_MAX;
    if (pass->bounded) {
      for (const CurrencyExpression* expression : summed) pass->signed_columns.push_back(expression->SignedColumns());
    }
  }
  const std::size_t ranges = SumRanges(table.row_count, rows_per_range);
  std::vector<RangeSums> parts(ranges);
  std::vector<std::exception_ptr> failures(ranges);
  const RowId per_range = static_cast<RowId>((table.row_count + ranges - 1) / ranges);
  auto sum_range = [&](std::size_t r) {
    try {
      const RowId from = static_cast<RowId>(std::min<std::size_t>(table.row_count, r * per_range));
      const RowId to = static_cast<RowId>(std::min<std::size_t>(table.row_count, (r + 1) * per_range));
      if (pass) {
        parts[r].SumRowsByCode(table, *pass, summed, faults_.size(), {from, to});
        return;
      }
      RowConditions own = conditions;  // its cache of truths is its own
      parts[r].SumRows(table, pool, data, own, summed, slot_of_text, faults_.size(), {from, to});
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
  sums_only_ = true;
  sum_counts_.assign(faults_.size() * width, 0);
  sum_totals_.assign(faults_.size() * width, 0);
  for (std::size_t slot = 0; slot < faults_.size(); ++slot) {
    bool overflow = false;
    for (std::size_t a = 0; a < width && !overflow; ++a) {
      const std::size_t at = slot * width + a;
      Wide running = 0;
      std::int64_t count = 0;
      for (const RangeSums& part : parts) {
        if (part.failed[slot] != 0) overflow = true;
        if (part.counts[at] == 0) continue;
        if (!part.lowest.empty() && (running + part.lowest[at] < INT64_MIN || running + part.highest[at] > INT64_MAX)) {
          overflow = true;
        }
        running += part.sums[at];
        count += part.counts[at];
      }
      sum_counts_[at] = count;
      sum_totals_[at] = static_cast<std::int64_t>(running);
    }
    if (overflow) faults_[slot] = std::make_exception_ptr(EngineFailure(EngineErrorCode::kOverflow));
  }
  return true;
}

// The slot of every text of the by column, every key of it given one.
std::vector<std::uint32_t> KeyedTotals::SlotsOfTexts(const TextPool& pool, const ColumnData& data, RowId rows) {
  std::vector<std::uint32_t> slot_of_text(pool.text_count(), kNone);
  auto give = [&](TextId id) {
    if (id == kNullText || slot_of_text[id] != kNone) return;
    std::uint32_t& slot = slot_of_key_[pool.key(id)];
    if (slot == kNone) {
      slot = static_cast<std::uint32_t>(faults_.size());
      faults_.emplace_back();
    }
    slot_of_text[id] = slot;
  };
  if (data.texts.KeepsCodes() && data.texts.size() == rows) {
    // Every code is some row's: the codes' ids are the column's texts.
    for (const TextId id : data.texts.code_ids()) give(id);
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

// The results of key's statement; throws its failure.
std::vector<Scalar> KeyedTotals::Results(KeyId key) const {
  std::vector<Scalar> results;
  const std::uint32_t slot = key < slot_of_key_.size() ? slot_of_key_[key] : kNone;
  if (slot == kNone) {
    for (const Accumulator& total : Fresh()) results.push_back(total.Result());
    return results;
  }
  if (faults_[slot]) std::rethrow_exception(faults_[slot]);
  if (sums_only_) {
    std::vector<Accumulator> made = Fresh();
    for (std::size_t a = 0; a < made.size(); ++a) {
      const std::size_t at = slot * made.size() + a;
      made[a].TakeCurrencySum(sum_counts_[at], sum_totals_[at]);
      results.push_back(made[a].Result());  // a Currency total: nothing of it lives in made
    }
    return results;
  }
  for (const Accumulator& total : totals_[slot]) results.push_back(total.Result());
  return results;
}

}  // namespace arrevance::sql
