#include "analysis/set_reading.h"

namespace arrevance {

bool OpenForReading(SharedDatabase& database, RecordSet& handle, std::string_view statement) {
  handle.Release();
  CreateSet(database, handle, statement, kForwardOnlyReadOnly);
  return !handle.IsAbsent();
}

Money MoneyOrZero(const Value& value) { return value.IsNull() ? Money::Zero() : MoneyFromValue(value); }

OleDate DateOrZero(const Value& value) { return value.IsNull() ? OleDate{} : OleDate{DateFromValue(value)}; }

std::string TextOrEmpty(const Value& value) { return value.IsNull() ? std::string() : ValueText(value); }

}  // namespace arrevance
