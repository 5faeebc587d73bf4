// Starting a property database: the file opened as StartDatabase opens any
// Jet database, then refused when it is an Access database of another
// application (it has no table 'options', the first the check reads), with
// the engine's own error for the missing table and the reason in plain words
// after it, so that the user is told at once rather than by a check that
// cannot run.
#ifndef ARREVANCE_ANALYSIS_PROPERTY_START_H_
#define ARREVANCE_ANALYSIS_PROPERTY_START_H_

#include <string>

#include "data/database.h"

namespace arrevance {

// StartDatabase(database, path), and false (reported, the database left
// closed) when the file opened has no table 'options'.
[[nodiscard]] bool StartPropertyDatabase(SharedDatabase& database, const std::string& path);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_PROPERTY_START_H_
