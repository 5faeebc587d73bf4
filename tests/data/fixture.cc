/*
 * Builds throwaway databases, opens them and turns query results into text that tests can compare.
 * A test takes a folder from TempDir, fills a file there with WriteDatabase, opens it with
 * OpenEngine and passes statements to RunCsv. The bool and FastPaths forms of RunCsv only fill in
 * Options; the Options form executes the statement and formats it through Csv.
 */
#include "tests/data/fixture.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "data/cli/csv.h"
#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "tests/support/remove_tree.h"

namespace arrevance::test_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "arrevance-data-XXXXXX").string();
  // mkdtemp overwrites the X's in the string's own buffer, so pattern then holds the real folder
  // name. On failure path_ stays empty and the destructor removes nothing.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  if (!path_.empty()) RemoveTree(path_);
}

void WriteDatabase(const std::filesystem::path& path, const std::vector<FixtureTable>& tables) {
  jetwriter::JetWriter writer(path);
  for (const FixtureTable& table : tables) {
    const auto id = writer.AddTable(table.name, table.columns);
    for (const auto& row : table.rows) writer.AppendRow(id, row);
  }
  // Finish comes after the last row of the last table, and before a caller opens the file.
  writer.Finish();
}

std::string SamplePath(const std::string& file) {
  const char* shared = std::getenv("ARREVANCE_SHARED");
  if (shared == nullptr || *shared == '\0') return {};
  return (std::filesystem::path(shared) / "samples" / file).string();
}

std::unique_ptr<sql::Engine> OpenEngine(const std::string& path) {
  return std::make_unique<sql::Engine>(jet::JetFile::Open(path));
}

std::string RunCsv(sql::Engine& engine, const std::string& statement, bool fast_paths) {
  sql::Engine::Options options;
  if (!fast_paths) options.fast_paths = sql::FastPaths::None();
  return RunCsv(engine, statement, options);
}

std::string RunCsv(sql::Engine& engine, const std::string& statement, const sql::FastPaths& paths) {
  sql::Engine::Options options;
  options.fast_paths = paths;
  return RunCsv(engine, statement, options);
}

std::vector<FastPathCase> EachFastPath() {
  return {
      {"all", sql::FastPaths{}},
      {"index_rows", sql::FastPaths::Only(sql::PlanKind::kIndexRows)},
      {"column_answer", sql::FastPaths::Only(sql::PlanKind::kColumnAnswer)},
      {"totals_per_key", sql::FastPaths::Only(sql::PlanKind::kTotalsPerKey)},
      {"remembered", sql::FastPaths::Only(sql::PlanKind::kRemembered)},
  };
}

std::string FastPathName(const ::testing::TestParamInfo<FastPathCase>& info) { return info.param.name; }

std::string Csv(const sql::ResultSet& results) {
  std::string out;
  // The header is written even when there are no rows, so an empty result still shows its column
  // names.
  for (std::size_t c = 0; c < results.columns().size(); ++c) {
    out += (c > 0 ? "," : "") + CsvQuoted(results.columns()[c].name);
  }
  out += "\n";
  for (std::size_t row = 0; row < results.row_count(); ++row) {
    for (std::size_t c = 0; c < results.columns().size(); ++c) {
      out += (c > 0 ? "," : "") + CsvField(results.Get(row, c));
    }
    out += "\n";
  }
  return out;
}

std::string RunCsv(sql::Engine& engine, const std::string& statement, const sql::Engine::Options& options) {
  try {
    return Csv(engine.Execute(statement, options));
  } catch (const EngineFailure& failure) {
    return "ERROR " + std::to_string(failure.error().number) + " - " + failure.error().description;
  }
}

}  // namespace arrevance::test_support
