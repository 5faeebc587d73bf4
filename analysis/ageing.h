// The ageing of arrears: who owes how much, and for how long, worked out
// from each tenancy's calculated schedule (the one the variance check sums),
// as of one day.
//
// For one tenancy: the negative balances of its periods (overpayments, a
// surplus put on the last period) are its credit; the credit is applied to
// its positive balances oldest first, in schedule order, as a receipt would
// be. What remains of each period's balance is aged by its period_from:
// the as-of day less the period's first day, in whole days (date parts
// only). Below 0 is "not yet due"; otherwise the first bucket whose limit
// the age does not pass, or the last, open-ended one: with the limits 30,
// 60, 90 the buckets are 0-30, 31-60, 61-90 and 91 and over. A period
// whose period_from was not stored (Null) counts in the oldest bucket, and
// the tenancy is marked so. The buckets and "not yet due" add up exactly to
// the calculated owing when it is positive; a tenancy whose calculated
// owing is negative is in credit by that amount and has no buckets; one
// that owes exactly nothing is neither.
//
// All amounts are Money: the sums are exact.
//
// Thread-safety: the functions are pure; an AgeingCollector belongs to the
// thread that runs the check it observes.
#ifndef ARREVANCE_ANALYSIS_AGEING_H_
#define ARREVANCE_ANALYSIS_AGEING_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/allocation.h"
#include "analysis/explanation.h"
#include "analysis/read_outcome.h"
#include "analysis/schedule_observer.h"
#include "base/money.h"
#include "data/database.h"

namespace arrevance {

// A calendar day as an OLE day number: whole days from 1899-12-30.
struct AgeingDay {
  std::int64_t ole_day = 0;

  friend constexpr auto operator<=>(const AgeingDay&, const AgeingDay&) = default;
};

// The day of "YYYY-MM-DD" (exactly that form, a date that exists, years
// 100 to 9999); nothing for any other text.
std::optional<AgeingDay> ParseAgeingDay(std::string_view text);
// The day of a calendar date; nothing for one that does not exist.
std::optional<AgeingDay> AgeingDayOf(int year, int month, int day);
// "YYYY-MM-DD"; a day outside the years 100 to 9999 as its day number.
std::string AgeingDayText(AgeingDay day);
// The date part of a stored date; nothing for a value that is not a date
// (NaN, infinite, or beyond any calendar).
std::optional<AgeingDay> DayOfStoredDate(OleDate date);

// The upper limits, in days, of every bucket but the last: 1 to 4 whole
// numbers of days, strictly ascending.
class AgeingLimits {
 public:
  static constexpr std::size_t kMostLimits = 4;
  // 30, 60, 90.
  AgeingLimits() : limits_{30, 60, 90} {}
  // "30,60,90": 1 to 4 whole numbers (digits only, each at most 100000),
  // strictly ascending, parted by commas; nothing for any other text.
  static std::optional<AgeingLimits> Parse(std::string_view text);

  std::span<const std::int64_t> limits() const { return limits_; }
  // The buckets: one more than the limits.
  std::size_t bucket_count() const { return limits_.size() + 1; }
  // Which bucket an age of days (0 or more) falls in.
  // REQUIRES: days >= 0
  std::size_t BucketOf(std::int64_t days) const;
  // The bucket's first and last day; the last bucket has no last day.
  std::int64_t FirstDay(std::size_t bucket) const;
  std::optional<std::int64_t> LastDay(std::size_t bucket) const;
  // "0-30", "31-60", "91+" (on a terminal and a page).
  std::string BucketLabel(std::size_t bucket) const;
  // "days_0_30", "days_91_plus" (a CSV column).
  std::string BucketColumn(std::size_t bucket) const;

  friend bool operator==(const AgeingLimits&, const AgeingLimits&) = default;

 private:
  explicit AgeingLimits(std::vector<std::int64_t> limits) : limits_(std::move(limits)) {}
  std::vector<std::int64_t> limits_;
};

// One tenancy's ageing.
struct TenancyAgeing {
  std::string reference;
  std::string tenant_name;  // empty when the tenancy table keeps no names
  Money calculated_owing;
  // What remains unpaid, by bucket (AgeingLimits::bucket_count entries),
  // and what is not yet due; all 0 unless in arrears.
  std::vector<Money> buckets;
  Money not_yet_due;
  // The oldest period with something unpaid, in schedule order: its first
  // day (nothing when it has none stored, or when nothing is unpaid) and
  // the days since it (0 when it is not yet due or has no first day).
  std::optional<AgeingDay> oldest_unpaid_from;
  std::int64_t days_in_arrears = 0;
  // A period without a first day has something unpaid, counted in the
  // oldest bucket.
  bool undated_unpaid = false;

  bool InArrears() const { return calculated_owing > Money::Zero(); }
  bool InCredit() const { return calculated_owing < Money::Zero(); }
  // What the tenancy is in credit by (0 unless InCredit).
  Money Credit() const { return InCredit() ? Money::Zero() - calculated_owing : Money::Zero(); }
};

// What remains unpaid of one period once the tenancy's credit has been set
// against its balances: it does not depend on the day the ages are counted
// to, so one reading serves every as-of day.
struct UnpaidPeriod {
  std::optional<AgeingDay> from;  // nothing: no first day stored
  Money unpaid;                   // more than 0
};

// One tenancy's arrears before they are aged.
struct TenancyArrears {
  std::string reference;
  std::string tenant_name;  // empty when the tenancy table keeps no names
  Money calculated_owing;
  // In schedule order; none unless calculated_owing is positive.
  std::vector<UnpaidPeriod> unpaid;
};

// The arrears of schedule, allocated: what its credit, set against its
// positive balances oldest first, leaves unpaid. No sum is taken, so none
// can leave the range of Money (a schedule whose credit alone would, while
// every running total fits, is aged like any other). reference and
// tenant_name are left empty.
// REQUIRES: calculated_owing == SumBalances(schedule)
[[nodiscard]] TenancyArrears ArrearsOf(const RentSchedule& schedule, Money calculated_owing);

// Ages arrears as of day.
// Throws OverflowError where a sum leaves the range of Money.
[[nodiscard]] TenancyAgeing AgeArrears(const TenancyArrears& arrears, AgeingDay as_of, const AgeingLimits& limits);

// AgeArrears of ArrearsOf.
[[nodiscard]] TenancyAgeing AgeSchedule(const RentSchedule& schedule, Money calculated_owing, AgeingDay as_of,
                                        const AgeingLimits& limits);

// The ageing of an explained tenancy: its periods' calculated figures are
// the check's schedule. reference is the explanation's; no name.
// Throws OverflowError where a sum leaves the range of Money.
[[nodiscard]] TenancyAgeing AgeExplanation(const TenancyExplanation& explanation, AgeingDay as_of,
                                           const AgeingLimits& limits);

// The totals of the tenancies in arrears, column by column, and of those in
// credit.
struct AgeingTotals {
  Money calculated_owing;
  std::vector<Money> buckets;
  Money not_yet_due;
  Money credit;
};

// The ageing of every open tenancy with arrears or credit, in the order of
// the tenancy rows.
struct AgeingReport {
  AgeingDay as_of;
  AgeingLimits limits;
  // Whether the tenancy table keeps a tenant_name: without it the names are
  // left out.
  bool has_tenant_names = false;
  std::vector<TenancyAgeing> arrears;
  std::vector<TenancyAgeing> credits;
  AgeingTotals totals;
};

// The totals of report's tenancies.
// Throws OverflowError where a sum leaves the range of Money.
[[nodiscard]] AgeingTotals TotalAgeing(const AgeingReport& report);

// "Aged N tenancies in arrears as of YYYY-MM-DD: total A; M in credit:
// total C.", amounts by the Money text rule with separator.
std::string AgeingSummaryLine(const AgeingReport& report, char separator);

// The note of a tenancy marked undated_unpaid.
std::string UndatedNote(const TenancyAgeing& ageing, const AgeingLimits& limits);

// The arrears of every open tenancy that owes or is owed, in the order of
// the tenancy rows, as a check found them.
struct CollectedArrears {
  // Whether the tenancy table keeps a tenant_name (ReadTenantNames).
  bool has_tenant_names = false;
  std::vector<TenancyArrears> tenancies;
};

// Keeps each tenancy's arrears as the variance check builds its schedule
// (RunVarianceCheck's ScheduleObserver).
class AgeingCollector final : public ScheduleObserver {
 public:
  void OnTenancySchedule(const TenancyCheck& check, const RentSchedule& schedule) override;
  CollectedArrears& collected() { return collected_; }

 private:
  CollectedArrears collected_;
};

// Gives the tenancies the names the tenancy table keeps, when it has a
// tenant_name column. Unread tenancy when the names' statement could not be
// read (reported); the tenancies are then left without names.
// REQUIRES: database has been started.
[[nodiscard]] ReadOutcome ReadTenantNames(SharedDatabase& database, CollectedArrears& arrears);

// Every tenancy of arrears aged as of day, with the totals.
// Throws OverflowError where a sum leaves the range of Money.
[[nodiscard]] AgeingReport AgeCollected(const CollectedArrears& arrears, AgeingDay as_of, const AgeingLimits& limits);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_AGEING_H_
