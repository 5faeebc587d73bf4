// ScheduleObserver hears of each open tenancy's schedule as the variance
// check builds it, so that what is worked out from the schedules (the ageing
// of arrears) is worked out from the check's own, read once, rather than
// from a second reading that could differ from it. The check calls it once
// per tenancy checked, in the order of the tenancy rows, after the
// tenancy's two figures are known; what the observer does never changes
// what the check does.
//
// Thread-safety: called on the check's thread only.
#ifndef ARREVANCE_ANALYSIS_SCHEDULE_OBSERVER_H_
#define ARREVANCE_ANALYSIS_SCHEDULE_OBSERVER_H_

namespace arrevance {

struct TenancyCheck;  // variance_check.h
class RentSchedule;   // allocation.h

class ScheduleObserver {
 public:
  virtual ~ScheduleObserver() = default;
  // check holds the tenancy's reference and its two figures; schedule is its
  // allocated schedule, valid only during the call (the next tenancy
  // reuses it).
  virtual void OnTenancySchedule(const TenancyCheck& check, const RentSchedule& schedule) = 0;
};

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_SCHEDULE_OBSERVER_H_
