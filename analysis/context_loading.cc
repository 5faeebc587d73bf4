/*
 * Fills the context from two statements run in turn on one handle. If the rent group cannot be
 * read, the second statement is not opened and PECGroups keeps its earlier value.
 */
#include "analysis/context_loading.h"

#include "analysis/check_statements.h"
#include "analysis/set_reading.h"

namespace arrevance {

ReadOutcome ReadRentGroup(SharedDatabase& database, RecordSet& handle, AnalysisContext& context) {
  const ReadOutcome opened = OpenForReading(database, handle, CheckTable::kOptions, kOptionsStatement);
  if (!opened.read()) return opened;
  if (!IsSetAtEnd(handle)) context.RentGroup = TextOrEmpty(FieldValue(handle, "rent_group"));
  return WalkOutcome(handle, CheckTable::kOptions);
}

ReadOutcome ReadExtraChargeGroups(SharedDatabase& database, RecordSet& handle, AnalysisContext& context) {
  context.PECGroups = kExtraChargeGroupsOpening;
  const ReadOutcome opened = OpenForReading(database, handle, CheckTable::kGlcodes, kExtraChargeGroupsStatement);
  while (opened.read() && !IsSetAtEnd(handle)) {
    // The opening already holds the placeholder, so the first code takes a comma too: A and B add
    // ,'A','B'.
    context.PECGroups += ",'" + QuoteText(TextOrEmpty(FieldValue(handle, "gl_code"))) + "'";
    MoveToNext(handle);
  }
  // Closed before the outcome is looked at, so the list is complete even when the open failed and
  // it holds the placeholder alone.
  context.PECGroups += ")";
  if (!opened.read()) return opened;
  return WalkOutcome(handle, CheckTable::kGlcodes);
}

ReadOutcome LoadAnalysisContext(SharedDatabase& database, AnalysisContext& context) {
  RecordSet handle;
  const ReadOutcome rent_group = ReadRentGroup(database, handle, context);
  if (!rent_group.read()) return rent_group;
  return ReadExtraChargeGroups(database, handle, context);
}

}  // namespace arrevance
