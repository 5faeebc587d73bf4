// The explanation of one tenancy: its recalculation laid out period by
// period beside what its rent-period rows record, so that a user can see
// where each receipt went and which periods the database records otherwise.
//
// The calculated figures are the variance check's own: the same
// BuildRentSchedule and AllocatePayments on the same analysis context, and
// SumBalances and StoredOwing for the two totals. The recorded figures are
// read from the same rent-period rows, by the same statement, so they come
// in the schedule's order; the two readings are matched row by row (dates,
// rent due and extra charges), and rows that do not match (the file was
// changed by its application between the readings, or a read failed and was
// reported) give no explanation rather than a wrong one.
#ifndef ARREVANCE_ANALYSIS_EXPLANATION_H_
#define ARREVANCE_ANALYSIS_EXPLANATION_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/allocation.h"
#include "analysis/analysis_context.h"
#include "analysis/explained_receipts.h"
#include "analysis/schedule.h"
#include "base/money.h"
#include "data/database.h"

namespace arrevance {

// What one rent-period row itself records. The database's recorded owing is
// the sum of rent_due + extra_charges - paid - extra_charges_paid over the
// rows; a row with a Null in any of the four adds nothing to it, and its
// owing is then nothing.
struct RecordedPeriod {
  std::optional<Money> paid;                // Null: nothing
  std::optional<Money> extra_charges_paid;  // Null: nothing
  std::optional<Money> owing;
};

// One period: the schedule's slot, what its row records, and which of the
// row's figures differ from the calculated ones (paid, extra_charges_paid,
// and owing against balance; a Null recorded figure always differs).
struct PeriodExplanation {
  RentPeriod calculated;
  RecordedPeriod recorded;
  bool paid_differs = false;
  bool extra_charges_paid_differs = false;
  bool owing_differs = false;

  bool Differs() const { return paid_differs || extra_charges_paid_differs || owing_differs; }
};

struct TenancyExplanation {
  // The tenancy's reference as the tenancy row holds it.
  std::string reference;
  // A closed tenancy: explained as the check would recalculate it, but not
  // part of the check.
  bool closed = false;
  // The context the schedule was built on.
  std::string rent_group;
  // The receipt totals, whether the rent group pays extra charges, and what
  // the allocation left over and added to the last period (to nothing when
  // there are no periods).
  ScheduleReceipts receipts;
  // The periods, oldest first.
  std::vector<PeriodExplanation> periods;
  // Which of periods (indices, ascending) have no stored period_from.
  std::vector<std::size_t> undated_periods;
  // The tenant's receipts one by one, as the totals count them
  // (explained_receipts.h).
  std::vector<ExplainedReceipt> receipt_rows;
  // The two figures the variance check compares.
  Money calculated_owing;
  Money recorded_owing;

  bool Differs() const { return calculated_owing != recorded_owing; }
};

enum class ExplainOutcome {
  kExplained,
  kNoSuchTenancy,       // no tenancy, open or closed, has the reference
  kTenanciesNotRead,    // the tenancy table could not be read (reported)
  kRentPeriodsNotRead,  // the tenancy's rent periods or recorded owing could not be read (reported)
  kReceiptsNotRead,     // the tenancy's receipts could not be read (reported)
  kRowsNotMatched,      // the rent-period rows did not read again as the schedule read them
};

struct ExplainResult {
  ExplainOutcome outcome = ExplainOutcome::kNoSuchTenancy;
  TenancyExplanation explanation;  // filled when kExplained
};

// Explains the open tenancy whose reference is reference: the tenancy rows
// the check walks are searched for that exact text, and failing that for
// the first whose reference matches it without regard to letter case. When
// no open tenancy has it, the closed tenancies are searched the same way,
// and one found there is explained and marked closed.
// context must be the one the check ran on, or one loaded by
// LoadAnalysisContext (context_loading.h).
// REQUIRES: database has been started.
// Throws ConversionError and OverflowError where the check would.
[[nodiscard]] ExplainResult ExplainTenancy(SharedDatabase& database, const AnalysisContext& context,
                                           std::string_view reference);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_EXPLANATION_H_
