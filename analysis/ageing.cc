/*
 * Works out arrears in two stages. ArrearsOf reduces an allocated schedule to what each period
 * leaves unpaid, and AgeArrears then sorts those remainders into buckets for one as-of day. During
 * a check, AgeingCollector stores the first stage's result per tenancy; ReadTenantNames can then
 * add names before AgeCollected ages the collection and totals it. AgeSchedule and AgeExplanation
 * run both stages at once for a single tenancy.
 */
#include "analysis/ageing.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "analysis/set_reading.h"
#include "analysis/tenancy_details.h"
#include "analysis/variance_check.h"
#include "base/ole_date.h"

namespace arrevance {

namespace {

// The open tenancies with their names, in the check's order.

// The widest limit: far beyond any span of stored dates (years 100 to
// 9999 are about 3.6 million days), small enough to print.
constexpr std::int64_t kWidestLimit = 100000;
// Stored dates beyond this many days either side of 1899-12-30 are no date
// of the calendar the program shows.
constexpr double kFarthestDay = 4.0e6;

// Refuses empty text, signs and blanks, so Number and from_chars are only handed plain digits.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The result of from_chars is not checked, so the text must have passed AllDigits; the callers
// pass at most four digits, which fit an int.
int Number(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

}  // namespace

std::optional<AgeingDay> AgeingDayOf(int year, int month, int day) {
  CivilDateTime civil;
  civil.year = year;
  civil.month = month;
  civil.day = day;
  const std::optional<double> ole = OleDateFromCivil(civil);
  if (!ole) return std::nullopt;
  return AgeingDay{static_cast<std::int64_t>(*ole)};
}

std::optional<AgeingDay> ParseAgeingDay(std::string_view text) {
  // The exact length and dash positions keep the substr calls below in range and demand leading
  // zeros: "2024-3-5" has 8 characters and is refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::string_view year = text.substr(0, 4);
  const std::string_view month = text.substr(5, 2);
  const std::string_view day = text.substr(8, 2);
  if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day)) return std::nullopt;
  // The digits may still name no real day: 2023-02-30 gets this far and is turned down by the
  // conversion in AgeingDayOf.
  return AgeingDayOf(Number(year), Number(month), Number(day));
}

std::string AgeingDayText(AgeingDay day) {
  const std::optional<CivilDateTime> civil = OleDateToCivil(static_cast<double>(day.ole_day));
  if (!civil) return std::to_string(day.ole_day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(civil->year), civil->month, civil->day);
  return text;
}

std::optional<AgeingDay> DayOfStoredDate(OleDate date) {
  // The whole part is the signed day; the fraction, the time, counts
  // forward from midnight even before 1899-12-30.
  if (!std::isfinite(date.days) || std::fabs(date.days) > kFarthestDay) return std::nullopt;
  // Truncation goes toward zero, as the signed day needs: -1.25 is day -1 at 06:00, where rounding
  // down would give -2. The range test above also keeps the cast defined, which it would not be
  // for NaN or a huge value.
  return AgeingDay{static_cast<std::int64_t>(std::trunc(date.days))};
}

// Takes one part per turn until a part has no comma after it. A trailing comma, as in "30,",
// leaves an empty last part, so the whole text is refused.
std::optional<AgeingLimits> AgeingLimits::Parse(std::string_view text) {
  std::vector<std::int64_t> limits;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    // Six digits cannot overflow the conversion below. The count includes leading zeros, so
    // "0000030" is refused too.
    if (!AllDigits(part) || part.size() > 6) return std::nullopt;
    std::int64_t limit = 0;
    std::from_chars(part.data(), part.data() + part.size(), limit);
    // Strict ascent gives every bucket at least one day; "30,30" would make a second bucket
    // running from 31 to 30. A first limit of 0 is accepted and gives the bucket 0-0.
    if (limit > kWidestLimit || (!limits.empty() && limit <= limits.back())) return std::nullopt;
    limits.push_back(limit);
    if (limits.size() > kMostLimits) return std::nullopt;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return AgeingLimits(std::move(limits));
}

// Limits are inclusive: with 30, 60, 90, age 30 gives bucket 0, 31 gives 1, and 91 passes every
// limit and gives 3, the open-ended bucket.
std::size_t AgeingLimits::BucketOf(std::int64_t days) const {
  assert(days >= 0);
  for (std::size_t i = 0; i < limits_.size(); ++i) {
    if (days <= limits_[i]) return i;
  }
  return limits_.size();
}

std::int64_t AgeingLimits::FirstDay(std::size_t bucket) const {
  assert(bucket < bucket_count());
  return bucket == 0 ? 0 : limits_[bucket - 1] + 1;
}

std::optional<std::int64_t> AgeingLimits::LastDay(std::size_t bucket) const {
  assert(bucket < bucket_count());
  if (bucket == limits_.size()) return std::nullopt;
  return limits_[bucket];
}

std::string AgeingLimits::BucketLabel(std::size_t bucket) const {
  const std::optional<std::int64_t> last = LastDay(bucket);
  std::string label = std::to_string(FirstDay(bucket));
  return last ? label + "-" + std::to_string(*last) : label + "+";
}

std::string AgeingLimits::BucketColumn(std::size_t bucket) const {
  const std::optional<std::int64_t> last = LastDay(bucket);
  std::string column = "days_" + std::to_string(FirstDay(bucket));
  return last ? column + "_" + std::to_string(*last) : column + "_plus";
}

// Example: balances 100, -30, 50, 80 owe 200. Going back from the newest, 80 leaves 120, 50 leaves
// 70, and the oldest period gives only 70 of its 100, so the credit of 30 has fallen on the oldest
// debt.
TenancyArrears ArrearsOf(const RentSchedule& schedule, Money calculated_owing) {
  // The credit (every negative balance) set against the positive balances
  // oldest first leaves unpaid the newest positive balances that make up
  // calculated_owing: they are taken from the newest period back, only as
  // far as they reach, and the credit is never summed.
  TenancyArrears arrears;
  arrears.calculated_owing = calculated_owing;
  if (calculated_owing <= Money::Zero()) return arrears;
  const std::span<const std::size_t> undated = schedule.undated_slots();
  // A second cursor moves back through the undated slots in step with the periods, which works
  // because undated_slots is ascending.
  std::size_t undated_after = undated.size();  // undated[undated_after - 1] is the newest not passed yet
  Money left = calculated_owing;               // what the periods not read yet still owe
  // Slot 0 holds no period, and stopping at 1 also keeps the unsigned counter from wrapping. Once
  // left reaches zero, the older periods are covered by the credit.
  for (std::size_t slot = schedule.period_count(); slot >= 1 && left > Money::Zero(); --slot) {
    while (undated_after > 0 && undated[undated_after - 1] > slot) --undated_after;
    const bool is_undated = undated_after > 0 && undated[undated_after - 1] == slot;
    const RentPeriod& period = schedule[slot];
    if (period.balance <= Money::Zero()) continue;
    const Money unpaid = period.balance < left ? period.balance : left;
    left -= unpaid;
    // The undated mark must be looked at first: such a period carries the zero date, which would
    // otherwise read as 1899-12-30.
    arrears.unpaid.push_back({is_undated ? std::nullopt : DayOfStoredDate(period.period_from), unpaid});
  }
  // The positive balances add up to at least the sum of all balances, so they use up left whenever
  // calculated_owing is that sum.
  assert(left == Money::Zero());
  // AgeArrears takes the first entry as the oldest.
  std::reverse(arrears.unpaid.begin(), arrears.unpaid.end());
  return arrears;
}

TenancyAgeing AgeArrears(const TenancyArrears& arrears, AgeingDay as_of, const AgeingLimits& limits) {
  TenancyAgeing ageing;
  ageing.reference = arrears.reference;
  ageing.tenant_name = arrears.tenant_name;
  ageing.calculated_owing = arrears.calculated_owing;
  // Sized before the early return, so a tenancy in credit still has a zero for each bucket.
  ageing.buckets.assign(limits.bucket_count(), Money::Zero());
  if (!ageing.InArrears()) return ageing;
  bool oldest_found = false;
  for (const UnpaidPeriod& period : arrears.unpaid) {
    std::optional<std::int64_t> age;
    if (period.from) age = as_of.ole_day - period.from->ole_day;
    // Schedule order decides which period is the oldest; ages are not compared, so an undated
    // first entry gives 0 days in arrears even when later entries have an age.
    if (!oldest_found) {
      oldest_found = true;
      ageing.oldest_unpaid_from = period.from;
      ageing.days_in_arrears = age && *age > 0 ? *age : 0;
    }
    if (!age) {
      // No first day: as old as can be.
      ageing.undated_unpaid = true;
      ageing.buckets.back() += period.unpaid;
    } else if (*age < 0) {
      // Kept apart because BucketOf requires an age of 0 or more.
      ageing.not_yet_due += period.unpaid;
    } else {
      ageing.buckets[limits.BucketOf(*age)] += period.unpaid;
    }
  }
  return ageing;
}

TenancyAgeing AgeSchedule(const RentSchedule& schedule, Money calculated_owing, AgeingDay as_of,
                          const AgeingLimits& limits) {
  return AgeArrears(ArrearsOf(schedule, calculated_owing), as_of, limits);
}

TenancyAgeing AgeExplanation(const TenancyExplanation& explanation, AgeingDay as_of, const AgeingLimits& limits) {
  RentSchedule schedule;
  schedule.Reserve(explanation.periods.size());
  // A cursor into undated_periods, whose entries are matched as ascending 0-based indexes into
  // periods; an entry out of order would hold it back and leave later periods unmarked.
  std::size_t next_undated = 0;
  for (std::size_t i = 0; i < explanation.periods.size(); ++i) {
    schedule.Append(explanation.periods[i].calculated);
    const std::vector<std::size_t>& undated = explanation.undated_periods;
    if (next_undated < undated.size() && undated[next_undated] == i) {
      // Marks the slot just appended, so it has to follow Append within the same turn.
      schedule.MarkLastUndated();
      ++next_undated;
    }
  }
  TenancyAgeing ageing = AgeSchedule(schedule, explanation.calculated_owing, as_of, limits);
  ageing.reference = explanation.reference;
  return ageing;
}

// Reads the report's limits and both of its lists, so these must be filled in first.
AgeingTotals TotalAgeing(const AgeingReport& report) {
  AgeingTotals totals;
  totals.buckets.assign(report.limits.bucket_count(), Money::Zero());
  for (const TenancyAgeing& ageing : report.arrears) {
    totals.calculated_owing += ageing.calculated_owing;
    for (std::size_t i = 0; i < totals.buckets.size() && i < ageing.buckets.size(); ++i) {
      totals.buckets[i] += ageing.buckets[i];
    }
    totals.not_yet_due += ageing.not_yet_due;
  }
  for (const TenancyAgeing& ageing : report.credits) totals.credit += ageing.Credit();
  return totals;
}

std::string AgeingSummaryLine(const AgeingReport& report, char separator) {
  return "Aged " + std::to_string(report.arrears.size()) + " tenancies in arrears as of " +
         AgeingDayText(report.as_of) + ": total " + report.totals.calculated_owing.ToText(separator) + "; " +
         std::to_string(report.credits.size()) + " in credit: total " + report.totals.credit.ToText(separator) + ".";
}

std::string UndatedNote(const TenancyAgeing& ageing, const AgeingLimits& limits) {
  return ageing.reference + ": a rent period without a period_from (Null) is unpaid; it is counted in the oldest " +
         "bucket (" + limits.BucketLabel(limits.bucket_count() - 1) + " days).";
}

void AgeingCollector::OnTenancySchedule(const TenancyCheck& check, const RentSchedule& schedule) {
  // A tenancy that owes exactly nothing is dropped here and never reaches the name lookup or the
  // report.
  if (check.calculated == Money::Zero()) return;
  // Only the reduced arrears are kept, not a reference to schedule, since one schedule may be
  // reset and refilled for the next tenancy.
  TenancyArrears& arrears = collected_.tenancies.emplace_back(ArrearsOf(schedule, check.calculated));
  arrears.reference = check.reference;
}

ReadOutcome ReadTenantNames(SharedDatabase& database, CollectedArrears& arrears) {
  arrears.has_tenant_names = false;
  if (!TenancyTableKeepsNames(database)) return ReadOutcome::Read();
  // Only the tenancies that owe or are owed are named: by reference, the
  // first name the rows give (as ReadTenantNameTable keeps it), kept for
  // those alone rather than for every open tenancy.
  std::unordered_map<std::string_view, std::string> names;
  // The map's keys are views into the references in arrears.tenancies, so those strings must stay
  // unchanged and in place while names is in use.
  names.reserve(arrears.tenancies.size());
  for (const TenancyArrears& tenancy : arrears.tenancies) names.try_emplace(tenancy.reference);
  // Carries the entry chosen by the first callback to the second, which writes through it and so
  // must run only after the first has returned true for that row.
  std::string* unnamed = nullptr;  // the wanted reference's name, still empty
  const ReadOutcome read = WalkTenantNames(
      database,
      [&](const std::string& reference) {
        const auto found = names.find(reference);
        unnamed = found != names.end() && found->second.empty() ? &found->second : nullptr;
        return unnamed != nullptr;
      },
      [&](const std::string&, const std::string& name) { *unnamed = name; });
  // Leaves before any tenancy is touched, with has_tenant_names still false.
  if (!read.read()) return read;
  arrears.has_tenant_names = true;
  // The find cannot miss, as every reference was entered above; one that no row named gets an
  // empty name.
  for (TenancyArrears& tenancy : arrears.tenancies) tenancy.tenant_name = names.find(tenancy.reference)->second;
  return ReadOutcome::Read();
}

AgeingReport AgeCollected(const CollectedArrears& arrears, AgeingDay as_of, const AgeingLimits& limits) {
  AgeingReport report;
  report.as_of = as_of;
  report.limits = limits;
  report.has_tenant_names = arrears.has_tenant_names;
  // Counting first lets both lists be reserved once. The room for credits is an upper bound, since
  // it would include tenancies that owe zero.
  const auto owing = static_cast<std::size_t>(
      std::count_if(arrears.tenancies.begin(), arrears.tenancies.end(),
                    [](const TenancyArrears& tenancy) { return tenancy.calculated_owing > Money::Zero(); }));
  report.arrears.reserve(owing);
  report.credits.reserve(arrears.tenancies.size() - owing);
  for (const TenancyArrears& tenancy : arrears.tenancies) {
    TenancyAgeing ageing = AgeArrears(tenancy, as_of, limits);
    if (ageing.InArrears()) {
      report.arrears.push_back(std::move(ageing));
    } else if (ageing.InCredit()) {
      report.credits.push_back(std::move(ageing));
    }
  }
  // Must come last, because the totals are summed from the two finished lists.
  report.totals = TotalAgeing(report);
  return report;
}

}  // namespace arrevance
