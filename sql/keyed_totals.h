// Totals per key: the totals of one form of statement (sum, count, min, max
// over a condition that compares a text column with a literal for equality)
// for every key of that column, made in one pass over the table. For each
// key they are the accumulators its rows fed in row order, or the failure
// the first of them raised, as the statement with that key would have.
//
// Sums of Currency columns (or of Currency columns joined by + and -) over
// a large table are made on several threads, each over a range of the rows,
// with the same totals and the same overflows as one pass in row order.
// Where the key column and the conditions' columns keep codes, a row's key
// and conditions are looked up by its codes; where the summed columns keep
// 32-bit values, no running total of a table's rows can leave 64 bits, and
// the sums are taken a column at a time.
//
// Thread-safety: Make runs its worker threads itself and has joined them
// before it returns; they read the table, the pool, the truths by code and
// slots made before they start, and copies of the row conditions only (the
// text-key comparisons that RowConditions tests; no node keeps state, and
// each thread evaluates through an EvalContext of its own), and each writes
// the sums of its own range. A KeyedTotals is otherwise used from one thread
// at a time, but for Results, which keeps nothing and may be called from
// several threads at once once the totals are made.
#ifndef ARREVANCE_SQL_KEYED_TOTALS_H_
#define ARREVANCE_SQL_KEYED_TOTALS_H_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "sql/aggregation.h"
#include "sql/bound_expression.h"
#include "sql/nodes.h"
#include "sql/row_conditions.h"
#include "sql/table_data.h"
#include "sql/text_pool.h"

namespace arrevance::sql {

class KeyedTotals {
 public:
  // The totals of the statement with condition where and these aggregates.
  KeyedTotals(NodePtr where, std::vector<AggregateSlot> aggregates);

  // Makes the totals for every key of by's column; by is the conjunct of
  // the condition whose key varies. Ranges of the sums of Currency are of
  // rows_per_range rows at least.
  // REQUIRES: by is one of the condition's conjuncts; the columns the
  // statement reads are loaded.
  void Make(const TableData& table, const TextPool& pool, const TextKeyCompareNode& by, std::uint32_t rows_per_range);

  // The results of key's statement; throws its failure.
  std::vector<Scalar> Results(KeyId key) const;

  // The pool's number of keys when the totals were made: texts pooled since
  // may give the statement's literal another key.
  std::uint32_t key_count() const { return key_count_; }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::vector<Accumulator> Fresh() const;
  // The slot of key, a fresh one for a key not seen yet.
  std::uint32_t SlotOf(KeyId key);
  void MakeByBlocks(const TableData& table, const TextPool& pool, const ColumnData& data, RowConditions& conditions,
                    std::uint32_t rows_per_range);
  bool SumsOfCurrency(const TableData& table, const TextPool& pool, const ColumnData& data,
                      const RowConditions& conditions, std::uint32_t rows_per_range);
  std::vector<std::uint32_t> SlotsOfTexts(const TextPool& pool, const ColumnData& data, RowId rows);

  NodePtr where_;  // the condition as bound for the pass
  std::vector<AggregateSlot> aggregates_;
  std::uint32_t key_count_ = 0;  // of the pool when made
  std::vector<std::uint32_t> slot_of_key_;
  std::vector<std::vector<Accumulator>> totals_;  // per slot (none when sums_only_)
  // Made by SumsOfCurrency: per slot and aggregate only the count and total.
  bool sums_only_ = false;
  std::vector<std::int64_t> sum_counts_;
  std::vector<std::int64_t> sum_totals_;
  std::vector<std::exception_ptr> faults_;  // per slot
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_KEYED_TOTALS_H_
