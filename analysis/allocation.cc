#include "analysis/allocation.h"

namespace arrevance {

namespace {

// Settles periods oldest first: each takes its whole figure while the
// remainder exceeds it; the first whose figure is at least the remainder
// takes the remainder, and the pass ends there. Periods whose figure is
// zero are passed over when skip_zero is set. Returns what is left.
template <typename Due, typename Settled>
Money SettleInOrder(std::span<RentPeriod> periods, Money remaining, bool skip_zero, Due due, Settled settled) {
  for (RentPeriod& period : periods) {
    const Money figure = period.*due;
    if (skip_zero && figure == Money::Zero()) continue;
    if (remaining <= figure) {
      period.*settled = remaining;
      return Money::Zero();
    }
    period.*settled = figure;
    remaining -= figure;
  }
  return remaining;
}

}  // namespace

AllocationSurplus AllocatePayments(RentSchedule& schedule, Money rentReceipts, bool rentGroupPaysExtras,
                                   Money extraReceipts) {
  const std::span<RentPeriod> periods = schedule.periods();
#ifndef NDEBUG
  for (const RentPeriod& period : periods) {
    assert(period.paid == Money::Zero() && period.extra_charges_paid == Money::Zero());
    assert(period.rent_due >= Money::Zero());
  }
#endif

  // Rent, oldest first.
  Money remaining = SettleInOrder(periods, rentReceipts, /*skip_zero=*/false, &RentPeriod::rent_due, &RentPeriod::paid);

  // What rent leaves over pays extra charges when the rent group pays them.
  Money extraRemaining = extraReceipts;
  if (rentGroupPaysExtras) {
    extraRemaining = remaining;
    remaining = Money::Zero();
  }

  // Extra charges, oldest first, passing over periods without any.
  extraRemaining = SettleInOrder(periods, extraRemaining, /*skip_zero=*/true, &RentPeriod::extra_charges,
                                 &RentPeriod::extra_charges_paid);

  if (rentGroupPaysExtras) {
    remaining = extraRemaining;
    extraRemaining = Money::Zero();
  }

  // Surplus on the last slot: slot 0 when there are no periods.
  RentPeriod& last = schedule.last_slot();
  if (extraRemaining != Money::Zero()) last.extra_charges_paid += extraRemaining;
  if (remaining != Money::Zero()) last.paid += remaining;

  for (RentPeriod& period : periods) {
    period.balance = ((period.rent_due + period.extra_charges) - period.paid) - period.extra_charges_paid;
  }
  return AllocationSurplus{remaining, extraRemaining};
}

Money SumBalances(const RentSchedule& schedule) {
  Money total;
  for (const RentPeriod& period : schedule.periods()) total += period.balance;
  return total;
}

}  // namespace arrevance
