// The tenancy pass: open tenancies checked on several threads at once. Each
// thread reads through a worker's view of the database
// (SharedDatabase::WorkerView), which answers a statement only where that
// changes nothing of the engine, and reports nothing. A tenancy comes out
// checked exactly as the variance check's own loop checks it
// (CheckTenancy), or left to be checked again by that loop on the database
// itself: where one of its statements would change the engine, or anything
// failed. The loop takes the outcomes in the tenancies' order, so that the
// report, the progress, the failures and the schedules it hands on are
// those of a check on one thread.
//
// Thread-safety: CheckTenancies runs its threads and joins them before it
// returns; meanwhile no other thread may use the database.
#ifndef ARREVANCE_ANALYSIS_TENANCY_PASS_H_
#define ARREVANCE_ANALYSIS_TENANCY_PASS_H_

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "analysis/allocation.h"
#include "analysis/analysis_context.h"
#include "analysis/read_outcome.h"
#include "analysis/variance_check.h"
#include "data/database.h"

namespace arrevance {

// Recalculates the tenancy of check.reference on schedule and asks its
// recorded owing: check's figures and period count filled in. Unread (and
// check incomplete) when a statement could not be read, naming its table.
// Throws what BuildRentSchedule and StoredOwing throw.
// REQUIRES: database has been started.
ReadOutcome CheckTenancy(SharedDatabase& database, const AnalysisContext& context, RentSchedule& schedule,
                         TenancyCheck& check);

// One tenancy of a pass.
struct PassedTenancy {
  // Whether check (and its schedule, when kept) is the tenancy's; false
  // where it is to be checked again on the database itself.
  bool checked = false;
  TenancyCheck check;
};

// How many threads a pass runs on (platform::WorkerThreads).
unsigned TenancyPassThreads();

// Checks each of references on threads threads (the calling one among
// them): out[i] is references[i]'s, and (*schedules)[i] its schedule when
// schedules is given. The work past the first tenancy not checked is given
// up, so that any tenancy after it may be unchecked too.
// REQUIRES: database has been started; threads >= 1; no other thread uses
// database until it returns.
void CheckTenancies(const SharedDatabase& database, const AnalysisContext& context,
                    std::span<const std::string> references, unsigned threads, std::vector<PassedTenancy>& out,
                    std::vector<RentSchedule>* schedules = nullptr);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_TENANCY_PASS_H_
