// Payment allocation: a tenancy's receipt totals are allocated to its rent
// periods first-in-first-out (rent receipts against rent due, extra-charge
// receipts against extra charges), any surplus is put on the last period,
// and each period's balance follows. The sum of the balances is the
// tenancy's calculated owing. Nothing here touches the database.
#ifndef ARREVANCE_ANALYSIS_ALLOCATION_H_
#define ARREVANCE_ANALYSIS_ALLOCATION_H_

#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

#include "base/money.h"
#include "base/ole_date.h"

namespace arrevance {

// One rent period of a tenancy.
struct RentPeriod {
  OleDate period_from;       // first day, as stored
  OleDate period_to;         // last day, as stored
  Money rent_due;            // never negative: the magnitude of a negative figure
  Money paid;                // rent receipts allocated; 0 before allocation
  Money extra_charges;       // as stored; may be negative
  Money extra_charges_paid;  // extra-charge receipts allocated; 0 before allocation
  bool credit = false;       // the stored rent due was negative
  Money balance;             // what the period still owes after allocation
};

// A tenancy's rent periods, oldest first. Slot 0 always exists, holds no
// period and stays out of every total; the periods occupy slots 1 to n, and
// n may be 0. There is no limit on n besides memory.
//
// One schedule is meant to serve every tenancy of a run: Reset() empties it
// but keeps its storage, so refilling it does not allocate once it has held
// the longest schedule.
class RentSchedule {
 public:
  RentSchedule() : slots_(1) {}

  // Back to slot 0 alone, all its fields zero; keeps the capacity.
  void Reset() {
    slots_.resize(1);
    slots_[0] = RentPeriod{};
    undated_.clear();
  }
  void Reserve(std::size_t period_count) { slots_.reserve(period_count + 1); }

  // Appends a period after the last and returns its slot.
  RentPeriod& Append(const RentPeriod& period = RentPeriod{}) { return slots_.emplace_back(period); }

  // n, the number of periods (slot 0 not counted).
  std::size_t period_count() const { return slots_.size() - 1; }

  // Slot i, 0 to n.
  // REQUIRES: i <= period_count()
  RentPeriod& operator[](std::size_t i) {
    assert(i < slots_.size());
    return slots_[i];
  }
  const RentPeriod& operator[](std::size_t i) const {
    assert(i < slots_.size());
    return slots_[i];
  }

  // Slot n, which is slot 0 when there are no periods.
  RentPeriod& last_slot() { return slots_.back(); }
  const RentPeriod& last_slot() const { return slots_.back(); }

  // Slots 1 to n.
  std::span<RentPeriod> periods() { return std::span<RentPeriod>(slots_).subspan(1); }
  std::span<const RentPeriod> periods() const { return std::span<const RentPeriod>(slots_).subspan(1); }

  // The periods whose first day was not stored (a Null period_from, carried
  // as the zero date): the last slot is marked when it is appended. They
  // take part in the allocation as any period; only the ageing of arrears
  // tells them from a period that starts on the zero date.
  void MarkLastUndated() { undated_.push_back(slots_.size() - 1); }
  // Their slots, ascending.
  std::span<const std::size_t> undated_slots() const { return undated_; }

 private:
  std::vector<RentPeriod> slots_;
  std::vector<std::size_t> undated_;
};

// What an allocation had left over once the passes had settled what they
// could: it is added to the last slot (slot 0 when there are no periods),
// rent to its paid and extra charges to its extra_charges_paid. When the rent
// group pays extra charges, everything left over counts as rent.
struct AllocationSurplus {
  Money rent;
  Money extra_charges;
};

// Fills paid, extra_charges_paid and balance of every slot and returns what
// was left over for the last slot.
//   rentReceipts: the receipts of the rent revenue group.
//   rentGroupPaysExtras: the rent revenue group also pays extra charges, so
//     what rent leaves over pays them and extraReceipts is not used.
//   extraReceipts: the receipts of the other extra-charge revenue groups.
// REQUIRES: paid and extra_charges_paid are 0 in every slot; rent_due is not
//   negative.
// Throws OverflowError where an amount leaves the range of Money.
AllocationSurplus AllocatePayments(RentSchedule& schedule, Money rentReceipts, bool rentGroupPaysExtras,
                                   Money extraReceipts);

// The sum of balance over slots 1 to n in order; 0 when there are no periods.
// Throws OverflowError where the sum leaves the range of Money.
Money SumBalances(const RentSchedule& schedule);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_ALLOCATION_H_
