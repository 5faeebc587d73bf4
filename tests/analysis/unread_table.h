// The analysis tests name an unread table by its text, so that a failure
// prints the name.
#ifndef ARREVANCE_TESTS_ANALYSIS_UNREAD_TABLE_H_
#define ARREVANCE_TESTS_ANALYSIS_UNREAD_TABLE_H_

#include <string>

#include "analysis/read_outcome.h"

namespace arrevance {

// The name of the table outcome could not read; empty when it read.
inline std::string UnreadTable(const ReadOutcome& outcome) {
  return outcome.read() ? std::string() : std::string(TableName(outcome.unread_table()));
}

}  // namespace arrevance

#endif  // ARREVANCE_TESTS_ANALYSIS_UNREAD_TABLE_H_
