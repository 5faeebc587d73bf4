// The planner chooses, once per statement, how Execute answers it, and names
// the choice (a Plan of one PlanKind):
//
// - kRemembered: a statement that differs from one answered from totals per
//   key only in the key's literal, answered from the same totals without
//   being parsed and bound again (the rest of the statement is the same, and
//   so is all it would find); chosen from the statement's text alone;
// - kTotalsPerKey: totals (sum, count, min, max) over a condition that
//   compares a text column with a literal for equality, asked again and
//   again with another text in that place, as one total per tenant: made for
//   every key in one pass (keyed_totals.h), each statement then answered
//   with its key's totals;
// - kIndexRows: a condition that compares a text column with a literal for
//   equality, alone or joined to others by "and", answered from an index of
//   that column, built the first time: the statement then touches only the
//   rows with that value, the whole condition still applied to each;
// - kColumnAnswer: counts over a whole table, and a condition that reads
//   nothing but one column's text, null flag or amount, answered from that
//   column's stores (column_answers.h);
// - kScan: every row evaluated.
//
// Every plan gives the results of the row-by-row evaluation. Each fast path
// has a switch of its own (FastPaths), so that the tests compare each with
// the plain scan.
//
// Thread-safety: a Planner belongs to one Engine and is used from its
// thread; the members that change nothing (...WithoutChanges) may be called
// from several threads at once while no thread calls the others.
#ifndef ARREVANCE_SQL_PLANNER_H_
#define ARREVANCE_SQL_PLANNER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/keyed_totals.h"
#include "sql/nodes.h"
#include "sql/result_set.h"
#include "sql/select_binding.h"
#include "sql/statement_cache.h"
#include "sql/syntax/ast.h"
#include "sql/table_data.h"
#include "sql/text_pool.h"

namespace arrevance::sql {

enum class PlanKind : std::uint8_t { kScan, kIndexRows, kColumnAnswer, kTotalsPerKey, kRemembered };

// "scan", "index rows", "column answer", "totals per key", "remembered".
std::string_view PlanName(PlanKind kind);

// Which fast paths the planner may choose; the scan is always there.
struct FastPaths {
  bool index_rows = true;
  bool column_answers = true;
  bool totals_per_key = true;
  bool remembered = true;  // takes effect with totals_per_key, whose answers it remembers

  static FastPaths None() { return {false, false, false, false}; }
  // Only the one fast path kind (kIndexRows, kColumnAnswer, kTotalsPerKey or
  // kRemembered; the last with the totals per key it remembers).
  static FastPaths Only(PlanKind kind);
};

// What an index makes of a condition: the rows that can satisfy it, and
// the conditions joined by "and" still to be tested on each of them.
struct Narrowed {
  std::span<const RowId> rows;  // made for kIndexRows only
  std::vector<const Node*> rest;
  std::size_t by = 0;  // the conjunct whose index gives the rows
  const TextKeyCompareNode* compare = nullptr;
};

// How one statement is answered.
struct Plan {
  PlanKind kind = PlanKind::kScan;
  std::optional<Narrowed> narrowed;            // kIndexRows, kTotalsPerKey (its key)
  const KeyedTotals* keyed = nullptr;          // kTotalsPerKey, kRemembered
  std::string keyed_form;                      // kTotalsPerKey: keyed's form
  std::size_t key_position = 0;                // kTotalsPerKey: where the key's literal begins in the statement
  const RememberedPlan* remembered = nullptr;  // kRemembered
  KeyId remembered_key = kAbsentKey;           // kRemembered: the key as the binder makes it of the literal
};

// Whether every one of conditions is true for the row, testing them in
// their order as "and" would: on the rows an index gives, the condition is
// true exactly when every other conjunct is, and stopping at the first false
// one evaluates what the whole condition's evaluation would (a false side of
// "and" stops it, a Null one does not), so errors are raised alike.
bool AllTrue(std::span<const Node* const> conditions, const EvalContext& context);

class Planner {
 public:
  explicit Planner(StatementCache& cache) : cache_(cache) {}

  // The plan of a statement answered from what was remembered, chosen from
  // its text alone, or nothing (it is then parsed, bound and planned).
  // literals: the statement's (StatementCache::Scan).
  std::optional<Plan> ChooseRemembered(const StatementLiterals* literals, const TextPool& pool, const FastPaths& paths);

  // The plan of a bound statement. May take the bound condition and
  // aggregates over into totals per key that it makes (rows_per_range: see
  // KeyedTotals::Make).
  // REQUIRES: the columns the statement names are loaded.
  Plan Choose(const SelectStatement& statement, std::string_view statement_text, TableData& table, TextPool& pool,
              BoundSelect& bound, const FastPaths& paths, std::uint32_t rows_per_range);

  // ChooseRemembered and Choose where they change nothing (neither the
  // cache nor the table: no keys counted, no index built, no totals made or
  // forgotten), giving what they would; nothing where they would change
  // something. Each may be called from several threads at once while no
  // thread calls the members that change.
  std::optional<Plan> ChooseRememberedWithoutChanges(const StatementLiterals* literals, const TextPool& pool,
                                                     const FastPaths& paths) const;
  std::optional<Plan> ChooseWithoutChanges(const SelectStatement& statement, std::string_view statement_text,
                                           const TableData& table, const TextPool& pool, const BoundSelect& bound,
                                           const FastPaths& paths) const;

  // Remembers how a statement of plan kTotalsPerKey was answered, for the
  // next of its form (computed: per column, the node over the totals).
  // REQUIRES: plan.kind is kTotalsPerKey.
  void Remember(const StatementLiterals* literals, const Plan& plan, TableData& table,
                const std::vector<ResultSet::Column>& columns, std::vector<NodePtr> computed);

 private:
  std::optional<Plan> ChooseRemembered(const StatementLiterals* literals, const TextPool& pool, const FastPaths& paths,
                                       bool without_changes) const;
  // The plans besides totals per key, into plan (changeable: see
  // NarrowByIndex in planner.cc).
  static void ChooseOthers(const TableData& table, const TextPool& pool, const BoundSelect& bound,
                           const FastPaths& paths, TableData* changeable, bool& needs_change, Plan& plan);

  StatementCache& cache_;
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_PLANNER_H_
