// The tenancy schedule: one tenancy recalculated from the database. Its rent
// periods are read oldest first, the tenant's receipts of the rent group and
// of the other extra-charge groups are totalled by the database, and the
// receipts are allocated to the periods (allocation.h). The sum of the
// schedule's balances is then the tenancy's calculated owing.
//
// Reading failures have already been reported by the data-access routines
// when BuildRentSchedule sees them. A statement that cannot be opened, or
// whose cursor fails part-way, leaves the schedule incomplete: it stops
// there, runs no further statement and says which table could not be read,
// so that its caller never takes a part-read schedule for the tenancy's.
//
// Nulls in a rent-period row: a Null rent_due or extra_charges counts as 0
// and a Null period_from or period_to is carried as the zero date (a Null
// period_from also marks the period undated, RentSchedule::undated_slots). The row
// is still a period, so a tenancy with such a row differs from what the
// database records (its sum leaves the row out) and the fault shows in the
// report.
#ifndef ARREVANCE_ANALYSIS_SCHEDULE_H_
#define ARREVANCE_ANALYSIS_SCHEDULE_H_

#include <string>
#include <string_view>

#include "analysis/allocation.h"
#include "analysis/analysis_context.h"
#include "analysis/read_outcome.h"
#include "base/money.h"
#include "data/database.h"

namespace arrevance {

// The receipt totals a schedule was allocated from, and what the allocation
// left over for the last slot.
struct ScheduleReceipts {
  Money rent_receipts;
  bool rent_group_pays_extras = false;
  Money extra_receipts;  // 0 and not read when rent_group_pays_extras
  AllocationSurplus surplus;
  // Read when the schedule was read and allocated; otherwise it names the
  // table (rent_periods or revenues) whose statement could not be read, and
  // the schedule is incomplete and not allocated.
  ReadOutcome outcome = ReadOutcome::Read();
};

// Replaces schedule with the rent periods of tenant_code, allocated. The
// caller passes the same schedule for every tenancy, so its storage is
// reused. Returns the receipt totals that were allocated.
// REQUIRES: database has been started.
// Throws ConversionError for a value that does not convert to Money or a
// date, and OverflowError where an amount leaves the range of Money.
[[nodiscard]] ScheduleReceipts BuildRentSchedule(SharedDatabase& database, const AnalysisContext& context,
                                                 std::string_view tenant_code, RentSchedule& schedule);

// True when the rent group is itself one of the extra-charge groups:
// context.PECGroups contains "'" + QuoteText(RentGroup) + "'", compared
// without regard to letter case.
[[nodiscard]] bool RentGroupPaysExtras(const AnalysisContext& context);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_SCHEDULE_H_
