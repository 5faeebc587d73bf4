// Engine runs select statements on one open Jet file with Jet's semantics
// (see syntax/parser.h for the grammar, bound_expression.h for the rules of
// values).
//
// Each table is read from the file the first time a statement needs it,
// and only the columns statements name (more are read when a later
// statement needs them); it stays in memory column by column.
//
// Execute runs in phases: the statement's literals cut once, its tree
// (remembered by form, statement_cache.h), the columns it names read, the
// binding (select_binding.h), then the plan the planner chooses once
// (planner.h: scan, index rows, column answer, totals per key, remembered),
// then the totals (aggregation.h) or the sort and projection. Results are
// those of evaluating the statement row by row whatever the plan; each fast
// path has its own switch in Options::fast_paths.
//
// Thread-safety: an Engine is used from one thread at a time (it reads its
// tables on first use, and remembers statements and plans). Execute may run
// worker threads of its own for totals per key (keyed_totals.h), joined
// before it returns. Between calls of Execute, any number of threads may run
// statements through ExecuteWithoutChanges, which changes nothing, each with
// a scratch of its own. Result sets refer to its tables and pool: they are
// read while the engine does not change (on the engine's thread, or on
// those threads while none calls Execute), and do not outlive it.
#ifndef ARREVANCE_SQL_ENGINE_H_
#define ARREVANCE_SQL_ENGINE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/jet_file.h"
#include "sql/planner.h"
#include "sql/read_observer.h"
#include "sql/result_set.h"
#include "sql/statement_cache.h"
#include "sql/table_data.h"
#include "sql/text_pool.h"

namespace arrevance::sql {

class Engine {
 public:
  explicit Engine(std::unique_ptr<jet::JetFile> file);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const jet::JetFile& file() const { return *file_; }

  struct Options {
    // The plans the planner may choose besides the scan (the tests compare
    // each with the scan).
    FastPaths fast_paths;
    // Hears how far a table that the statement needs is read from the file.
    ReadObserver* read_observer = nullptr;
    // Totals per key are summed on several threads, each given this many
    // rows at least (the tests ask for fewer, to see ranges meet).
    std::uint32_t rows_per_range = std::uint32_t{1} << 20;
  };

  // Runs statement. Throws EngineFailure with the engine's error.
  ResultSet Execute(std::string_view statement, const Options& options);
  ResultSet Execute(std::string_view statement) { return Execute(statement, Options{}); }

  // Runs statement as Execute would, where that changes nothing of the
  // engine: its tables, the columns it names, their counts and indexes and
  // the statement's form are all there already, and its answer would not be
  // remembered. Nothing (and nothing done) otherwise: the statement is then
  // one for Execute. literals is the caller's scratch, its storage used
  // again. Throws EngineFailure with the engine's error, as Execute would.
  // Thread-safety: several threads may call it at once, each with a scratch
  // of its own, while no thread calls Execute.
  std::optional<ResultSet> ExecuteWithoutChanges(std::string_view statement, const Options& options,
                                                 StatementLiterals& literals) const;

  // Whether every text that column holds in table (Null left out) equals,
  // as "=" compares texts, one that within_column holds in within_table:
  // whether "select ... from table where column not in (every text of
  // within_column)" would find no row (texts_within.h). Answered from the
  // columns read already, changing and reading nothing; nothing when a
  // table or column is not read yet, is damaged or unknown, or is not a
  // text column. Names are compared as statements compare them (the first
  // table and column of the name).
  // Thread-safety: as ExecuteWithoutChanges.
  std::optional<bool> TextsHeldWithin(std::string_view table, std::string_view column, std::string_view within_table,
                                      std::string_view within_column) const;

  // The plan the last statement was answered by (for the tests, which see
  // each fast path taken).
  PlanKind last_plan() const { return last_plan_; }

 private:
  TableData& FindTable(std::string_view name, std::string_view as_written);
  // The table FindTable would give without making it or failing; null where
  // it would.
  const TableData* LoadedTable(std::string_view name) const;
  // A plain selection's rows by plan, sorted and projected.
  static ResultSet Select(const SelectStatement& statement, const TableData& table, const TextPool& pool,
                          BoundSelect& bound, const Plan& plan, EvalContext& context);

  std::unique_ptr<jet::JetFile> file_;
  TextPool pool_;
  std::vector<std::optional<TableData>> tables_;  // by file table, made on first use
  StatementCache cache_;
  Planner planner_;  // over cache_
  PlanKind last_plan_ = PlanKind::kScan;
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_ENGINE_H_
