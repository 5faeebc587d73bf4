// Loading the analysis context from the database: the rent group from the
// first row of options, and the extra-charge groups from glcodes written as
// the SQL value list the tenancy schedule puts into its statement. The
// variance check loads it at the start of every run; whatever recalculates a
// single tenancy outside a run loads it the same way, so both see the same
// context.
#ifndef ARREVANCE_ANALYSIS_CONTEXT_LOADING_H_
#define ARREVANCE_ANALYSIS_CONTEXT_LOADING_H_

#include "analysis/analysis_context.h"
#include "analysis/read_outcome.h"
#include "data/database.h"

namespace arrevance {

// Opens the options statement on handle (releasing what it held) and, when
// it yields a row, sets context.RentGroup from its field "rent_group" (Null
// as the empty text); otherwise RentGroup keeps its value. The outcome names
// options when the statement could not be opened or its cursor failed; the
// failure has been reported. handle keeps the set.
ReadOutcome ReadRentGroup(SharedDatabase& database, RecordSet& handle, AnalysisContext& context);

// Opens the glcodes statement on handle (releasing what it held) and
// rewrites context.PECGroups: the placeholder, then ",'" + QuoteText(code) +
// "'" for each group that pays extra charges (a Null code as the empty
// text), then ")". The outcome names glcodes when the statement could not be
// opened or its cursor failed; the failure has been reported. handle keeps
// the set.
ReadOutcome ReadExtraChargeGroups(SharedDatabase& database, RecordSet& handle, AnalysisContext& context);

// Both, in that order, on one handle of its own, as the check does. Stops at
// the first table that could not be read.
ReadOutcome LoadAnalysisContext(SharedDatabase& database, AnalysisContext& context);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_CONTEXT_LOADING_H_
