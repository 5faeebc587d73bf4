// Engine runs select statements on one open Jet file with Jet's semantics
// (see parser.h for the grammar, expression.h for the rules of values).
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
#ifndef ARREVANCE_DATA_SQL_ENGINE_H_
#define ARREVANCE_DATA_SQL_ENGINE_H_

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "data/jet/jet_file.h"
#include "data/read_observer.h"
#include "data/sql/result_set.h"
#include "data/sql/table_data.h"
#include "data/sql/text_pool.h"

namespace arrevance::sql {

class Engine {
 public:
  explicit Engine(std::unique_ptr<jet::JetFile> file);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const jet::JetFile& file() const { return *file_; }

  struct Options {
    bool use_indexes = true;  // false: scan every row (to check the index path)
    // Hears how far a table that the statement needs is read from the file.
    ReadObserver* read_observer = nullptr;
  };

  // Runs statement. Throws EngineFailure with the engine's error.
  ResultSet Execute(std::string_view statement, const Options& options);
  ResultSet Execute(std::string_view statement) { return Execute(statement, Options{}); }

 private:
  TableData& FindTable(std::string_view name, std::string_view as_written);

  std::unique_ptr<jet::JetFile> file_;
  TextPool pool_;
  std::vector<std::optional<TableData>> tables_;  // by file table, made on first use
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_DATA_SQL_ENGINE_H_
