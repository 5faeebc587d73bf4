// Engine runs select statements on one open Jet file with Jet's semantics
// (see syntax/parser.h for the grammar, bound_expression.h for the rules of
// values).
//
// Each table is read from the file the first time a statement needs it,
// and only the columns statements name (more are read when a later
// statement needs them); it stays in memory column by column. A condition
// that compares a text column with a literal for equality, alone or joined
// to others by "and", is answered from an index of that column, built the
// first time: a statement then touches only the rows with that value.
//
// Results are those of evaluating the statement row by row: the index only
// narrows which rows are looked at, and the whole condition is still
// applied to each of them.
//
// Totals over such a condition (sum, count, min, max) that are asked again
// and again with another text in the same place, as one total per tenant,
// are made for every key of the column in one pass over the table, each key
// of it totalled over its rows in their order as its own statement would
// total them, and each statement is then answered with its key's totals.
// Sums of Currency over a large table are made so on several threads, each
// over a range of the rows, with the same totals and the same overflows.
// Once a statement has been so answered, the next one that differs from it
// only in that text is answered from the same totals without being parsed
// and bound again (the rest of the statement is the same, and so is all it
// would find).
//
// Counts over a whole table, and a condition that reads nothing but one
// column's text, null flag or amount, where no index narrows the rows, are
// answered from that column's stores (column_answers.h), with the results
// of the row-by-row evaluation. Options::use_indexes false turns these off
// too.
#ifndef ARREVANCE_SQL_ENGINE_H_
#define ARREVANCE_SQL_ENGINE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "jet/jet_file.h"
#include "sql/bound_expression.h"
#include "sql/parse_cache.h"
#include "sql/read_observer.h"
#include "sql/result_set.h"
#include "sql/table_data.h"
#include "sql/text_pool.h"

namespace arrevance::sql {

struct KeyedTotals;  // engine.cc
struct KeyedPlan;    // engine.cc
struct BoundSelect;  // engine.cc
struct RowChoice;    // engine.cc
struct SelectStatement;

class Engine {
 public:
  explicit Engine(std::unique_ptr<jet::JetFile> file);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const jet::JetFile& file() const { return *file_; }

  struct Options {
    bool use_indexes = true;  // false: scan every row (to check the index path and the column answers)
    // Hears how far a table that the statement needs is read from the file.
    ReadObserver* read_observer = nullptr;
    // Totals per key are summed on several threads, each given this many
    // rows at least (the tests ask for fewer, to see ranges meet).
    std::uint32_t rows_per_range = std::uint32_t{1} << 20;
  };

  // Runs statement. Throws EngineFailure with the engine's error.
  ResultSet Execute(std::string_view statement, const Options& options);
  ResultSet Execute(std::string_view statement) { return Execute(statement, Options{}); }

 private:
  TableData& FindTable(std::string_view name, std::string_view as_written);
  // The answer of a statement of a remembered plan, or nothing.
  std::optional<ResultSet> AnswerFromPlan(std::string_view statement);
  // Remembers how a statement answered from totals per key was answered:
  // the key's literal began at key_position, the totals are keyed_[form].
  void RememberPlan(std::string_view statement, std::size_t key_position, const std::string& form, TableData& table,
                    const std::vector<ResultSet::Column>& columns, std::vector<NodePtr> computed);
  // Which rows a bound statement looks at: the index choice (NarrowByIndex)
  // and, for totals, the totals per key, made or found for its form; these
  // may take the bound condition and aggregates over.
  RowChoice ChooseRows(const SelectStatement& statement, std::string_view statement_text, TableData& table,
                       BoundSelect& bound, const Options& options);

  std::unique_ptr<jet::JetFile> file_;
  ParseCache parsed_;  // statements' trees by their form
  TextPool pool_;
  std::vector<std::optional<TableData>> tables_;  // by file table, made on first use
  // Totals per key of statements that differ only in the text compared
  // with an indexed column (see engine.cc), by that form of the statement.
  std::unordered_map<std::string, std::unique_ptr<KeyedTotals>> keyed_;
  std::unordered_set<std::string> forms_seen_;
  // By the form of the statement's text outside its literals.
  std::unordered_map<std::string, std::unique_ptr<KeyedPlan>> plans_;
  StatementLiterals scanned_;  // the last statement's literals, its storage kept
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_ENGINE_H_
