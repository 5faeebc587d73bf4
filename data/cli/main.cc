// arrevance-sql DATABASE STATEMENT: runs one statement on a Jet database
// through the engine, with the statement rules of CreateSet, and prints the
// result as CSV. arrevance-sql --tables DATABASE lists the database's tables
// as the engine sees them, each with its columns and their stored types. An
// error goes to standard error as "number - description" and the exit
// status is 1; a statement of a kind the engine does not run is said to be
// unsupported instead (unsupported.h); output that could not be written is
// said there too, with status 5. --help prints the usage to standard output
// (status 0); a command line it does not take, to standard error (status 2).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "base/standard_output.h"
#include "base/visible_text.h"
#include "data/cli/csv.h"
#include "data/cli/unsupported.h"
#include "data/open_database.h"
#include "errors/engine_error.h"

namespace {

using namespace arrevance;

// The exit status when standard output could not be written (arrevance's
// own for a report file that could not be).
constexpr int kOutputNotWritten = 5;

// Each table's name on a line of its own, then one indented line per
// column: its name and, aligned, the type Access calls it.
void WriteTables(const jet::JetFile& file, std::ostream& out) {
  for (const jet::TableInfo& table : file.tables()) {
    out << VisibleText(table.name) << "\n";
    std::size_t width = 0;
    for (const jet::ColumnInfo& column : table.columns) width = std::max(width, VisibleText(column.name).size());
    for (const jet::ColumnInfo& column : table.columns) {
      const std::string name = VisibleText(column.name);
      out << "  " << name << std::string(width - name.size() + 2, ' ') << column.type_name << "\n";
    }
  }
}

constexpr const char* kUsage =
    "usage: arrevance-sql DATABASE STATEMENT\n"
    "       arrevance-sql --tables DATABASE\n"
    "       arrevance-sql --help\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  const bool tables = argc == 3 && std::strcmp(argv[1], "--tables") == 0;
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  CheckedStandardOutput standard_output;
  DataError error;
  try {
    const std::shared_ptr<OpenDatabase> database = OpenDatabaseFile(tables ? argv[2] : argv[1]);
    std::ostringstream out;
    if (tables) {
      WriteTables(database->engine().file(), out);
    } else {
      const sql::ResultSet results = RunStatement(database, argv[2]);
      WriteCsv(results, out);
    }
    std::cout << out.str();
    if (const std::optional<std::string> lost = standard_output.Finish()) {
      std::cerr << LostOutputMessage("arrevance-sql", *lost);
      return kOutputNotWritten;
    }
    return 0;
  } catch (const EngineFailure& failure) {
    if (!tables && failure.error().number != EngineErrorNumber(EngineErrorCode::kOutOfMemory)) {
      if (const std::optional<std::string> unsupported = UnsupportedStatementText(argv[2])) {
        std::cerr << *unsupported << "\n";
        return 1;
      }
    }
    error = failure.error();
  } catch (const std::bad_alloc&) {
    error = MakeEngineError(EngineErrorCode::kOutOfMemory);
  }
  std::cerr << error.number << " - " << VisibleText(error.description) << "\n";
  return 1;
}
