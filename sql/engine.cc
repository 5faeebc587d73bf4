#include "sql/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <numeric>
#include <string>

#include "base/ole_date.h"
#include "errors/engine_error.h"
#include "sql/aggregation.h"
#include "sql/binder.h"
#include "sql/case_fold.h"
#include "sql/column_answers.h"
#include "sql/nodes.h"
#include "sql/select_binding.h"
#include "sql/texts_within.h"

namespace arrevance::sql {
namespace {

// One sort key per selected row and order item, with text copied where it
// would not outlive the evaluation. A Date/Time key is kept as its linear
// day count too (OleDateLinear), the form its comparisons take, so that
// each is computed once per row rather than once per comparison.
class SortKeys {
 public:
  void Reserve(std::size_t keys) {
    keys_.reserve(keys);
    linear_.reserve(keys);
  }
  void Add(const Scalar& s, bool stable_text) {
    if (!s.null && (IsTextType(s.type) || s.type == ValueType::kDateTimeExtended) && !stable_text) {
      texts_.push_back(*s.text);
      folded_.push_back(s.folded != nullptr ? *s.folded : FoldCase(*s.text));
      Scalar copy = s;
      copy.text = &texts_.back();
      copy.folded = &folded_.back();
      copy.key = kNoKey;
      keys_.push_back(copy);
      linear_.push_back(0);
      return;
    }
    keys_.push_back(s);
    linear_.push_back(!s.null && s.type == ValueType::kDateTime ? OleDateLinear(s.real) : 0);
  }
  // The three-way comparison of two rows' keys of one item, Nulls first, an
  // unordered pair (NaN) as equal.
  int Compare(std::size_t a, std::size_t b, std::size_t item, std::size_t items) const {
    const std::size_t i = a * items + item;
    const std::size_t j = b * items + item;
    const Scalar& x = keys_[i];
    const Scalar& y = keys_[j];
    if (x.null || y.null) return x.null == y.null ? 0 : (x.null ? -1 : 1);
    if (x.type == ValueType::kDateTime && y.type == ValueType::kDateTime) {
      // What CompareScalars gives for two dates.
      const double p = linear_[i];
      const double q = linear_[j];
      if (std::isnan(p) || std::isnan(q)) return 0;
      return p < q ? -1 : (q < p ? 1 : 0);
    }
    const int c = CompareScalars(x, y);
    return c == 2 ? 0 : c;
  }

 private:
  std::vector<Scalar> keys_;
  std::vector<double> linear_;  // of a Date/Time key; 0 for any other
  std::deque<std::string> texts_;
  std::deque<std::string> folded_;
};

// Calls visit for each row the statement selects, in row order: of an
// index's rows those on which the rest of the condition holds, or of all
// rows those on which the condition does.
template <typename Visit>
void ForEachSelectedRow(const Plan& plan, const BoundSelect& bound, const TableData& table, EvalContext& context,
                        Visit&& visit) {
  if (plan.kind == PlanKind::kIndexRows) {
    for (const RowId row : plan.narrowed->rows) {
      context.row = row;
      if (AllTrue(plan.narrowed->rest, context)) visit(row);
    }
    return;
  }
  for (RowId row = 0; row < table.row_count; ++row) {
    context.row = row;
    if (!bound.where || bound.where->Test(context) == Truth::kTrue) visit(row);
  }
}

// An aggregate statement's one row: its totals, from the totals per key,
// from the column's stores or over the selected rows, and the select list
// computed from them.
ResultSet Aggregate(const TableData& table, const TextPool& pool, BoundSelect& bound, const Plan& plan,
                    EvalContext& context) {
  // The results' texts live in the accumulators.
  std::vector<Scalar> results;
  std::vector<Accumulator> totals;
  if (plan.kind == PlanKind::kTotalsPerKey) {
    results = plan.keyed->Results(plan.narrowed->compare->key());
  } else if (plan.kind == PlanKind::kColumnAnswer) {
    const std::optional<std::vector<std::int64_t>> counts =
        CountByColumn(bound.aggregates, bound.where.get(), table, pool);
    assert(counts);  // the planner asked CountableByColumn
    totals.reserve(bound.aggregates.size());
    for (std::size_t a = 0; a < bound.aggregates.size(); ++a) {
      totals.emplace_back(bound.aggregates[a]).TakeCount((*counts)[a]);
      results.push_back(totals.back().Result());
    }
  } else {
    totals.reserve(bound.aggregates.size());
    for (const AggregateSlot& slot : bound.aggregates) totals.emplace_back(slot);
    ForEachSelectedRow(plan, bound, table, context, [&](RowId row) {
      context.row = row;
      for (Accumulator& total : totals) total.Add(context);
    });
    for (const Accumulator& total : totals) results.push_back(total.Result());
  }
  EvalContext final_context;
  final_context.table = &table;
  final_context.pool = &pool;
  final_context.aggregates = &results;
  final_context.texts = context.texts;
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
  if (rows.empty()) return;
  const std::size_t items = bound.order.size();
  // A column's or a constant's text outlives the evaluation.
  std::vector<bool> stable(items);
  for (std::size_t k = 0; k < items; ++k) {
    const Node* node = bound.order[k].get();
    stable[k] = dynamic_cast<const ColumnNode*>(node) != nullptr || dynamic_cast<const ConstNode*>(node) != nullptr;
  }
  SortKeys keys;
  keys.Reserve(rows.size() * items);
  for (const RowId row : rows) {
    context.row = row;
    for (std::size_t k = 0; k < items; ++k) {
      Scalar key;
      bound.order[k]->Eval(context, key);
      keys.Add(key, stable[k]);
    }
  }
  std::vector<std::size_t> positions(rows.size());
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  const auto before = [&](std::size_t a, std::size_t b) {
    for (std::size_t k = 0; k < items; ++k) {
      int c = keys.Compare(a, b, k, items);
      if (statement.order_by[k].descending) c = -c;
      if (c != 0) return c < 0;
    }
    return false;
  };
  // Rows often come in the order asked for already (as a table's periods do).
  if (std::is_sorted(positions.begin(), positions.end(), before)) return;
  std::stable_sort(positions.begin(), positions.end(), before);
  std::vector<RowId> sorted(rows.size());
  for (std::size_t i = 0; i < positions.size(); ++i) sorted[i] = rows[positions[i]];
  rows.swap(sorted);
}

// The select list's computed columns over rows; the table's own columns
// are read from the table through the result set.
ResultSet Project(const TableData& table, const TextPool& pool, BoundSelect& bound, EvalContext& context,
                  std::vector<RowId> rows) {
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

// The one row of a remembered plan: the select list over its key's totals.
ResultSet AnswerRemembered(const Plan& plan, const TextPool& pool) {
  const RememberedPlan& remembered = *plan.remembered;
  const std::vector<Scalar> results = plan.keyed->Results(plan.remembered_key);
  TextScratch texts;
  EvalContext context;
  context.table = remembered.table;
  context.pool = &pool;
  context.aggregates = &results;
  context.texts = &texts;
  std::vector<ResultSet::Column> columns = remembered.columns;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    Scalar value;
    remembered.computed[c]->Eval(context, value);
    columns[c].values.push_back(ToValue(value, columns[c].type));
  }
  return ResultSet(remembered.table, &pool, std::move(columns), {}, 1);
}

}  // namespace

Engine::Engine(std::unique_ptr<jet::JetFile> file) : file_(std::move(file)), planner_(cache_) {
  tables_.resize(file_->tables().size());
}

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

ResultSet Engine::Execute(std::string_view statement_text, const Options& options) {
  // The statement's literals, cut once for the parse cache and the planner.
  const StatementLiterals* literals = cache_.Scan(statement_text);
  if (std::optional<Plan> remembered = planner_.ChooseRemembered(literals, pool_, options.fast_paths)) {
    last_plan_ = PlanKind::kRemembered;
    return AnswerRemembered(*remembered, pool_);
  }
  const SelectStatement statement = cache_.Parse(statement_text, literals);
  TableData& table = FindTable(statement.table, statement.table);
  Binder binder(statement_text, table, pool_);
  LoadColumns(*file_, pool_, table, ColumnsNamed(statement, table, binder), options.read_observer);
  BoundSelect bound = BindSelect(statement, statement_text, table, binder);
  const Plan plan =
      planner_.Choose(statement, statement_text, table, pool_, bound, options.fast_paths, options.rows_per_range);
  last_plan_ = plan.kind;

  TextScratch texts;
  EvalContext context;
  context.table = &table;
  context.pool = &pool_;
  context.texts = &texts;
  // An aggregate statement yields exactly one row.
  if (bound.grouped) {
    if (plan.kind != PlanKind::kTotalsPerKey || !options.fast_paths.remembered) {
      return Aggregate(table, pool_, bound, plan, context);
    }
    // Remembered so that the next statement of its form skips parsing and
    // binding (Planner::ChooseRemembered).
    std::vector<ResultSet::Column> shape = bound.columns;
    ResultSet result = Aggregate(table, pool_, bound, plan, context);
    planner_.Remember(literals, plan, table, shape, std::move(bound.computed));
    return result;
  }
  return Select(statement, table, pool_, bound, plan, context);
}

std::optional<ResultSet> Engine::ExecuteWithoutChanges(std::string_view statement_text, const Options& options,
                                                       StatementLiterals& literals_scratch) const {
  const StatementLiterals* literals = cache_.Scan(statement_text, literals_scratch);
  if (std::optional<Plan> remembered = planner_.ChooseRememberedWithoutChanges(literals, pool_, options.fast_paths)) {
    return AnswerRemembered(*remembered, pool_);
  }
  const std::optional<SelectStatement> statement = cache_.ParseWithoutChanges(statement_text, literals);
  if (!statement) return std::nullopt;
  const TableData* table = LoadedTable(statement->table);
  if (table == nullptr) return std::nullopt;
  Binder binder(statement_text, *table, pool_);
  for (const std::size_t c : ColumnsNamed(*statement, *table, binder)) {
    if (!table->columns[c].loaded) return std::nullopt;
  }
  BoundSelect bound = BindSelect(*statement, statement_text, *table, binder);
  const std::optional<Plan> plan =
      planner_.ChooseWithoutChanges(*statement, statement_text, *table, pool_, bound, options.fast_paths);
  if (!plan) return std::nullopt;
  // Execute remembers how a statement answered from totals per key was.
  if (bound.grouped && plan->kind == PlanKind::kTotalsPerKey && options.fast_paths.remembered) return std::nullopt;

  TextScratch texts;
  EvalContext context;
  context.table = table;
  context.pool = &pool_;
  context.texts = &texts;
  if (bound.grouped) return Aggregate(*table, pool_, bound, *plan, context);
  return Select(*statement, *table, pool_, bound, *plan, context);
}

std::optional<bool> Engine::TextsHeldWithin(std::string_view table_name, std::string_view column_name,
                                            std::string_view within_table_name,
                                            std::string_view within_column_name) const {
  // The loaded text column of that name, or null.
  const auto loaded_text = [this](std::string_view name, std::string_view column_of,
                                  const TableData*& table) -> const ColumnData* {
    table = LoadedTable(name);
    if (table == nullptr) return nullptr;
    for (const ColumnData& column : table->columns) {
      if (!EqualIgnoringCase(column.name, column_of)) continue;
      if (!column.loaded || !column.IsText() || column.texts.size() != table->row_count) return nullptr;
      return &column;
    }
    return nullptr;
  };
  const TableData* table = nullptr;
  const TableData* within_table = nullptr;
  const ColumnData* column = loaded_text(table_name, column_name, table);
  const ColumnData* within = loaded_text(within_table_name, within_column_name, within_table);
  if (column == nullptr || within == nullptr) return std::nullopt;
  return sql::TextsHeldWithin(*column, table->row_count, *within, within_table->row_count, pool_);
}

const TableData* Engine::LoadedTable(std::string_view name) const {
  const auto& infos = file_->tables();
  for (std::size_t t = 0; t < infos.size(); ++t) {
    if (!EqualIgnoringCase(infos[t].name, name)) continue;
    // FindTable's answer, where it makes nothing and fails with nothing.
    if (infos[t].damaged || !tables_[t] || !tables_[t]->rows_known) return nullptr;
    return &*tables_[t];
  }
  return nullptr;
}

ResultSet Engine::Select(const SelectStatement& statement, const TableData& table, const TextPool& pool,
                         BoundSelect& bound, const Plan& plan, EvalContext& context) {
  std::vector<RowId> rows;
  if (plan.kind == PlanKind::kColumnAnswer) {
    const bool answered = SelectByColumn(*bound.where, table, pool, rows);
    assert(answered);  // the planner asked SelectableByColumn
    (void)answered;
  } else {
    ForEachSelectedRow(plan, bound, table, context, [&](RowId row) { rows.push_back(row); });
  }
  if (!bound.order.empty()) SortRows(statement, bound, context, rows);
  return Project(table, pool, bound, context, std::move(rows));
}

}  // namespace arrevance::sql
