#include "analysis/context_loading.h"

#include "analysis/check_statements.h"
#include "analysis/set_reading.h"

namespace arrevance {

bool ReadRentGroup(SharedDatabase& database, RecordSet& handle, AnalysisContext& context) {
  if (!OpenForReading(database, handle, kOptionsStatement)) return false;
  if (!IsSetAtEnd(handle)) context.RentGroup = TextOrEmpty(FieldValue(handle, "rent_group"));
  return !CursorFailed(handle);
}

bool ReadExtraChargeGroups(SharedDatabase& database, RecordSet& handle, AnalysisContext& context) {
  context.PECGroups = kExtraChargeGroupsOpening;
  const bool opened = OpenForReading(database, handle, kExtraChargeGroupsStatement);
  while (opened && !IsSetAtEnd(handle)) {
    context.PECGroups += ",'" + QuoteText(TextOrEmpty(FieldValue(handle, "gl_code"))) + "'";
    MoveToNext(handle);
  }
  context.PECGroups += ")";
  return opened && !CursorFailed(handle);
}

ContextLoad LoadAnalysisContext(SharedDatabase& database, AnalysisContext& context) {
  RecordSet handle;
  if (!ReadRentGroup(database, handle, context)) return ContextLoad{false, "options"};
  if (!ReadExtraChargeGroups(database, handle, context)) return ContextLoad{false, "glcodes"};
  return ContextLoad{true, {}};
}

}  // namespace arrevance
