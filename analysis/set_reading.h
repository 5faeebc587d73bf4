// Small helpers the schedule and the variance check share for reading record
// sets: opening a statement on a handle so that a failed open is seen as
// such, and the readings of a field that give a Null its neutral value.
#ifndef ARREVANCE_ANALYSIS_SET_READING_H_
#define ARREVANCE_ANALYSIS_SET_READING_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/read_outcome.h"
#include "base/money.h"
#include "base/ole_date.h"
#include "data/database.h"
#include "sql/value.h"

namespace arrevance {

// Releases whatever set handle holds (without closing it through CloseSet)
// and opens statement on it, forward-only and read-only. False when the
// statement could not be opened; CreateSet has then reported the failure and
// handle is absent, so it reads as a set at its end and never as a leftover
// of an earlier statement. For reads that answer for no one table (the data
// notes); the check's own reads use OpenForReading.
[[nodiscard]] bool OpenStatement(SharedDatabase& database, RecordSet& handle, std::string_view statement);

// OpenStatement for statement, which reads table: the outcome names table
// when the statement could not be opened.
ReadOutcome OpenForReading(SharedDatabase& database, RecordSet& handle, CheckTable table, std::string_view statement);

// The outcome of a walk over handle's set, which reads table: unread when
// its cursor failed.
ReadOutcome WalkOutcome(const RecordSet& handle, CheckTable table);

// The Money of value; 0 for Null. Throws ConversionError for a value that is
// not a number.
Money MoneyOrZero(const Value& value);

// The date of value; the zero date for Null.
OleDate DateOrZero(const Value& value);

// The text of value; the empty text for Null.
std::string TextOrEmpty(const Value& value);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_SET_READING_H_
