// Test databases: Jet 4 files written with the Jet writer into a temporary
// folder that is removed afterwards, and the sample files of the shared
// folder.
#ifndef ARREVANCE_TESTS_DATA_FIXTURE_H_
#define ARREVANCE_TESTS_DATA_FIXTURE_H_

#include <gtest/gtest.h>
#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include "sql/engine.h"
#include "tools/jetwriter/jet_writer.h"

namespace arrevance::test_support {

// A temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct FixtureTable {
  std::string name;
  std::vector<jetwriter::Column> columns;
  std::vector<std::vector<jetwriter::Value>> rows;
};

// Writes tables to path.
void WriteDatabase(const std::filesystem::path& path, const std::vector<FixtureTable>& tables);

// The path of a sample database, or empty when ARREVANCE_SHARED is not set.
std::string SamplePath(const std::string& file);

// Opens path with the engine.
std::unique_ptr<sql::Engine> OpenEngine(const std::string& path);

// The CSV of a result (header and rows, lines ending "\n").
std::string Csv(const sql::ResultSet& results);

// The CSV of a statement's result (header and rows, lines ending "\n"), or
// "ERROR number - description".
// fast_paths false: the plain scan of every row.
std::string RunCsv(sql::Engine& engine, const std::string& statement, bool fast_paths = true);
std::string RunCsv(sql::Engine& engine, const std::string& statement, const sql::Engine::Options& options);
std::string RunCsv(sql::Engine& engine, const std::string& statement, const sql::FastPaths& paths);

// The planner's fast paths one at a time, and all of them, for the tests
// that compare each with the plain scan (as a test parameter: its name is
// the case's).
struct FastPathCase {
  std::string name;  // a test name: letters and underscores
  sql::FastPaths paths;
};
std::vector<FastPathCase> EachFastPath();
std::string FastPathName(const ::testing::TestParamInfo<FastPathCase>& info);

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_DATA_FIXTURE_H_
