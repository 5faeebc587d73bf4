// arrevance-sql DATABASE STATEMENT: runs one statement on a Jet database
// through the engine, with the statement rules of CreateSet, and prints the
// result as CSV. An error goes to standard error as "number - description"
// and the exit status is 1.
#include <cstdio>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "data/cli/csv.h"
#include "data/engine_error.h"
#include "data/open_database.h"

int main(int argc, char** argv) {
  using namespace arrevance;
  if (argc != 3) {
    std::cerr << "usage: arrevance-sql DATABASE STATEMENT\n";
    return 2;
  }
  DataError error;
  try {
    const std::shared_ptr<OpenDatabase> database = OpenDatabaseFile(argv[1]);
    const sql::ResultSet results = RunStatement(database, argv[2]);
    std::ostringstream out;
    WriteCsv(results, out);
    std::cout << out.str();
    std::cout.flush();
    return std::cout ? 0 : 1;
  } catch (const EngineFailure& failure) {
    error = failure.error();
  } catch (const std::bad_alloc&) {
    error = MakeEngineError(EngineErrorCode::kOutOfMemory);
  }
  std::cerr << error.number << " - " << error.description << "\n";
  return 1;
}
