/*
 * Accepts a file in two steps, opening it and then looking up one table in it, and undoes the
 * first when the second fails.
 */
#include "analysis/property_start.h"

#include "analysis/read_outcome.h"
#include "errors/engine_error.h"

namespace arrevance {

bool StartPropertyDatabase(SharedDatabase& database, const std::string& path) {
  // A failed start returns at once, with no further report from here.
  if (!StartDatabase(database, path)) return false;
  const std::string_view options = TableName(CheckTable::kOptions);
  if (HasTable(database, options)) return true;
  database.set_database(nullptr);
  database.reporter().ReportDataError(
      "Start ADO", MakeEngineError(EngineErrorCode::kTableNotFound, {options}),
      path + " is an Access database, but not an Ostrelle property database: it has no table '" + std::string(options) +
          "'.");
  return false;
}

}  // namespace arrevance
