/*
 * Turns the two signs of a failed read, an absent handle after opening and a failed cursor after
 * the walk, into a ReadOutcome that names the table. The field readers test for Null before
 * converting.
 */
#include "analysis/set_reading.h"

#include "data/database.h"

namespace arrevance {

bool OpenStatement(SharedDatabase& database, RecordSet& handle, std::string_view statement) {
  handle.Release();
  CreateSet(database, handle, statement, kForwardOnlyReadOnly);
  return !handle.IsAbsent();
}

ReadOutcome OpenForReading(SharedDatabase& database, RecordSet& handle, CheckTable table, std::string_view statement) {
  return OpenStatement(database, handle, statement) ? ReadOutcome::Read() : ReadOutcome::Unread(table);
}

// Asked after the loop and before the set is closed, as the cursor's state is read from the
// handle.
ReadOutcome WalkOutcome(const RecordSet& handle, CheckTable table) {
  return CursorFailed(handle) ? ReadOutcome::Unread(table) : ReadOutcome::Read();
}

Money MoneyOrZero(const Value& value) { return value.IsNull() ? Money::Zero() : MoneyFromValue(value); }

OleDate DateOrZero(const Value& value) { return value.IsNull() ? OleDate{} : OleDate{DateFromValue(value)}; }

std::string TextOrEmpty(const Value& value) { return value.IsNull() ? std::string() : ValueText(value); }

}  // namespace arrevance
