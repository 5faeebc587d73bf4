#include "sql/planner.h"

#include <cassert>
#include <utility>

#include "sql/case_fold.h"
#include "sql/column_answers.h"

namespace arrevance::sql {
namespace {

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
//
// changeable is the table itself, whose keys are counted and index built
// where not done yet; null to change nothing, and then needs_change is set
// (and nothing returned) where that would be needed.
std::optional<Narrowed> NarrowByIndex(const Node& condition, const TextPool& pool, const TableData& table,
                                      TableData* changeable, bool& needs_change, bool rows = true) {
  assert(changeable == nullptr || changeable == &table);
  std::vector<const Node*> conjuncts;
  Conjuncts(condition, conjuncts);
  std::optional<std::size_t> best;
  std::uint32_t best_count = 0;
  for (std::size_t i = 0; i < conjuncts.size(); ++i) {
    const auto* compare = dynamic_cast<const TextKeyCompareNode*>(conjuncts[i]);
    if (compare == nullptr || !compare->equal()) continue;
    const ColumnData& data = table.columns[compare->column()];
    if (changeable != nullptr) {
      CountKeys(pool, changeable->columns[compare->column()], table.row_count);
    } else if (!data.counted) {
      needs_change = true;
      return std::nullopt;
    }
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
  if (best_count > 0 && rows) {
    const ColumnData& data = table.columns[narrowed.compare->column()];
    if (changeable != nullptr) {
      BuildIndex(pool, changeable->columns[narrowed.compare->column()], table.row_count);
    } else if (!data.indexed) {
      needs_change = true;
      return std::nullopt;
    }
    narrowed.rows = data.index.Rows(narrowed.compare->key());
  }
  for (std::size_t i = 0; i < conjuncts.size(); ++i) {
    if (i != *best) narrowed.rest.push_back(conjuncts[i]);
  }
  return narrowed;
}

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

std::string_view PlanName(PlanKind kind) {
  switch (kind) {
    case PlanKind::kScan: return "scan";
    case PlanKind::kIndexRows: return "index rows";
    case PlanKind::kColumnAnswer: return "column answer";
    case PlanKind::kTotalsPerKey: return "totals per key";
    case PlanKind::kRemembered: return "remembered";
  }
  return "scan";
}

FastPaths FastPaths::Only(PlanKind kind) {
  FastPaths paths = None();
  switch (kind) {
    case PlanKind::kScan: break;
    case PlanKind::kIndexRows: paths.index_rows = true; break;
    case PlanKind::kColumnAnswer: paths.column_answers = true; break;
    case PlanKind::kTotalsPerKey: paths.totals_per_key = true; break;
    case PlanKind::kRemembered:
      paths.totals_per_key = true;
      paths.remembered = true;
      break;
  }
  return paths;
}

bool AllTrue(std::span<const Node* const> conditions, const EvalContext& context) {
  bool all_true = true;
  for (const Node* condition : conditions) {
    const Truth truth = condition->Test(context);
    if (truth == Truth::kFalse) return false;
    if (truth == Truth::kNull) all_true = false;
  }
  return all_true;
}

std::optional<Plan> Planner::ChooseRemembered(const StatementLiterals* literals, const TextPool& pool,
                                              const FastPaths& paths) {
  return ChooseRemembered(literals, pool, paths, false);
}

std::optional<Plan> Planner::ChooseRememberedWithoutChanges(const StatementLiterals* literals, const TextPool& pool,
                                                            const FastPaths& paths) const {
  return ChooseRemembered(literals, pool, paths, true);
}

std::optional<Plan> Planner::ChooseRemembered(const StatementLiterals* literals, const TextPool& pool,
                                              const FastPaths& paths, bool without_changes) const {
  const StatementCache& cache = cache_;
  if (!paths.remembered || !paths.totals_per_key || literals == nullptr || !cache.HasPlans()) return std::nullopt;
  const RememberedPlan* remembered = cache.Plan(literals->form);
  if (remembered == nullptr || literals->texts.size() != remembered->texts.size()) return std::nullopt;
  for (std::size_t k = 0; k < remembered->texts.size(); ++k) {
    if (k != remembered->key_index && literals->texts[k] != remembered->texts[k]) return std::nullopt;
  }
  // The totals as they were, made when the pool held what it holds now
  // (stale ones forgotten, unless nothing may change).
  const KeyedTotals* totals = without_changes ? cache.Totals(remembered->form, pool.key_count())
                                              : cache_.Totals(remembered->form, pool.key_count());
  if (totals == nullptr) return std::nullopt;
  Plan plan;
  plan.kind = PlanKind::kRemembered;
  plan.keyed = totals;
  plan.remembered = remembered;
  // The key as the binder makes it of the literal.
  plan.remembered_key = pool.FindKey(FoldCase(literals->texts[remembered->key_index]));
  if (plan.remembered_key == kNoKey) plan.remembered_key = kAbsentKey;
  return plan;
}

namespace {

// The plan that answers from keyed, the totals per key of form, at the key
// literal gives.
Plan TotalsPerKeyPlan(const KeyedTotals* keyed, Narrowed narrowed, std::string form, const Expr& literal) {
  Plan plan;
  plan.kind = PlanKind::kTotalsPerKey;
  plan.keyed = keyed;
  plan.narrowed = std::move(narrowed);
  plan.keyed_form = std::move(form);
  plan.key_position = literal.position;
  return plan;
}

}  // namespace

Plan Planner::Choose(const SelectStatement& statement, std::string_view statement_text, TableData& table,
                     TextPool& pool, BoundSelect& bound, const FastPaths& paths, std::uint32_t rows_per_range) {
  Plan plan;
  bool needs_change = false;  // never set: the table may change
  if (bound.grouped && bound.where && paths.totals_per_key) {
    // The totals per key of the statement's form, when it has one.
    std::optional<Narrowed> narrowed = NarrowByIndex(*bound.where, pool, table, &table, needs_change, false);
    const Expr* literal = narrowed ? KeyLiteral(*statement.where, narrowed->by, narrowed->rest.size() + 1) : nullptr;
    if (literal != nullptr) {
      std::string form = FormOf(statement_text, *literal);
      const KeyedTotals* keyed = cache_.Totals(form, pool.key_count());
      if (keyed == nullptr) {
        // Made when the form comes again, or at once in place of an index
        // not made yet; a few forms at most.
        const bool again = cache_.SeenBefore(form);
        const bool indexed = table.columns[narrowed->compare->column()].indexed;
        if ((again || !indexed) && cache_.RoomForTotals()) {
          auto totals = std::make_unique<KeyedTotals>(std::move(bound.where), std::move(bound.aggregates));
          totals->Make(table, pool, *narrowed->compare, rows_per_range);
          keyed = cache_.KeepTotals(form, std::move(totals));
        }
      }
      if (keyed != nullptr) return TotalsPerKeyPlan(keyed, std::move(*narrowed), std::move(form), *literal);
    }
  }
  ChooseOthers(table, pool, bound, paths, &table, needs_change, plan);
  return plan;
}

void Planner::ChooseOthers(const TableData& table, const TextPool& pool, const BoundSelect& bound,
                           const FastPaths& paths, TableData* changeable, bool& needs_change, Plan& plan) {
  if (bound.where && paths.index_rows) {
    plan.narrowed = NarrowByIndex(*bound.where, pool, table, changeable, needs_change);
    if (needs_change) return;
    if (plan.narrowed) {
      plan.kind = PlanKind::kIndexRows;
      return;
    }
  }
  if (paths.column_answers) {
    const bool by_column = bound.grouped ? CountableByColumn(bound.aggregates, bound.where.get(), table)
                                         : bound.where && SelectableByColumn(*bound.where, table);
    if (by_column) plan.kind = PlanKind::kColumnAnswer;
  }
}

std::optional<Plan> Planner::ChooseWithoutChanges(const SelectStatement& statement, std::string_view statement_text,
                                                  const TableData& table, const TextPool& pool,
                                                  const BoundSelect& bound, const FastPaths& paths) const {
  const StatementCache& cache = cache_;
  Plan plan;
  bool needs_change = false;
  if (bound.grouped && bound.where && paths.totals_per_key) {
    std::optional<Narrowed> narrowed = NarrowByIndex(*bound.where, pool, table, nullptr, needs_change, false);
    if (needs_change) return std::nullopt;
    const Expr* literal = narrowed ? KeyLiteral(*statement.where, narrowed->by, narrowed->rest.size() + 1) : nullptr;
    if (literal != nullptr) {
      std::string form = FormOf(statement_text, *literal);
      const KeyedTotals* keyed = cache.Totals(form, pool.key_count());
      // Without totals Choose notes the form as seen, or makes them.
      if (keyed == nullptr) return std::nullopt;
      return TotalsPerKeyPlan(keyed, std::move(*narrowed), std::move(form), *literal);
    }
  }
  ChooseOthers(table, pool, bound, paths, nullptr, needs_change, plan);
  if (needs_change) return std::nullopt;
  return plan;
}

void Planner::Remember(const StatementLiterals* literals, const Plan& plan, TableData& table,
                       const std::vector<ResultSet::Column>& columns, std::vector<NodePtr> computed) {
  assert(plan.kind == PlanKind::kTotalsPerKey);
  if (literals == nullptr) return;
  auto remembered = std::make_unique<RememberedPlan>();
  bool found = false;
  for (std::size_t k = 0; k < literals->begins.size(); ++k) {
    if (literals->begins[k] == plan.key_position) {
      remembered->key_index = k;
      found = true;
    }
  }
  if (!found) return;
  for (const NodePtr& node : computed) {
    if (!node) return;  // a column read from the table: not of a one-row answer
  }
  remembered->texts = literals->texts;
  remembered->form = plan.keyed_form;
  remembered->table = &table;
  remembered->columns = columns;
  for (ResultSet::Column& column : remembered->columns) column.values.clear();
  remembered->computed = std::move(computed);
  cache_.KeepPlan(literals->form, std::move(remembered));
}

}  // namespace arrevance::sql
