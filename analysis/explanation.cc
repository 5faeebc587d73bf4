#include "analysis/explanation.h"

#include "analysis/check_statements.h"
#include "analysis/set_reading.h"
#include "analysis/variance_check.h"
#include "sql/text_comparison.h"

namespace arrevance {

namespace {

// The closed tenancies, for an explanation of one that is not checked.
constexpr std::string_view kClosedTenanciesStatement = "select reference from tenancy where closed_yn <> 0";

struct TenancyLookup {
  ReadOutcome outcome = ReadOutcome::Unread(CheckTable::kTenancy);
  std::optional<std::string> reference;  // as the row holds it
};

// The open tenancy rows, walked as the check walks them: the first whose
// reference is exactly reference, else the first that matches it without
// regard to letter case.
TenancyLookup FindTenancy(SharedDatabase& database, std::string_view statement, std::string_view reference) {
  TenancyLookup lookup;
  RecordSet handle;
  if (!OpenForReading(database, handle, CheckTable::kTenancy, statement).read()) return lookup;
  const std::string folded = FoldLetterCase(reference);
  std::optional<std::string> folded_match;
  while (!IsSetAtEnd(handle)) {
    const Value value = FieldValue(handle, "reference");
    if (!value.IsNull()) {
      std::string text = ValueText(value);
      if (text == reference) {
        lookup.reference = std::move(text);
        break;
      }
      if (!folded_match.has_value() && FoldLetterCase(text) == folded) folded_match = std::move(text);
    }
    MoveToNext(handle);
  }
  // A walk stopped by a failed cursor may have missed the tenancy.
  if (!lookup.reference.has_value() && CursorFailed(handle)) return lookup;
  lookup.outcome = ReadOutcome::Read();
  if (!lookup.reference.has_value()) lookup.reference = std::move(folded_match);
  return lookup;
}

std::optional<Money> MoneyOrNothing(const Value& value) {
  if (value.IsNull()) return std::nullopt;
  return MoneyFromValue(value);
}

// The row on handle's cursor is the one period came from: the same dates,
// and the same rent due and extra charges as the schedule read them.
bool IsRowOf(const RecordSet& handle, const RentPeriod& period) {
  const Money rent_due = MoneyOrZero(FieldValue(handle, "rent_due"));
  return DateOrZero(FieldValue(handle, "period_from")) == period.period_from &&
         DateOrZero(FieldValue(handle, "period_to")) == period.period_to && rent_due.Abs() == period.rent_due &&
         (rent_due < Money::Zero()) == period.credit &&
         MoneyOrZero(FieldValue(handle, "extra_charges")) == period.extra_charges;
}

// What the row on handle's cursor records.
RecordedPeriod ReadRecorded(const RecordSet& handle) {
  RecordedPeriod recorded;
  recorded.paid = MoneyOrNothing(FieldValue(handle, "paid"));
  recorded.extra_charges_paid = MoneyOrNothing(FieldValue(handle, "extra_charges_paid"));
  const std::optional<Money> rent_due = MoneyOrNothing(FieldValue(handle, "rent_due"));
  const std::optional<Money> extra_charges = MoneyOrNothing(FieldValue(handle, "extra_charges"));
  if (rent_due && extra_charges && recorded.paid && recorded.extra_charges_paid) {
    recorded.owing = *rent_due + *extra_charges - *recorded.paid - *recorded.extra_charges_paid;
  }
  return recorded;
}

bool Differs(const std::optional<Money>& recorded, Money calculated) {
  return !recorded.has_value() || *recorded != calculated;
}

// Reads the tenant's rent-period rows once more, by the schedule's own
// statement, and puts each row's record beside its period. kRentPeriodsNotRead
// when the statement could not be opened (reported), kRowsNotMatched when the
// rows no longer line up with the schedule (a cursor that failed part-way
// among them), else kExplained.
[[nodiscard]] ExplainOutcome AddRecordedFigures(SharedDatabase& database, std::string_view tenant_code,
                                                const RentSchedule& schedule, std::vector<PeriodExplanation>& periods) {
  RecordSet handle;
  if (!OpenForReading(database, handle, CheckTable::kRentPeriods, RentPeriodsStatement(tenant_code)).read()) {
    return ExplainOutcome::kRentPeriodsNotRead;
  }
  std::size_t i = 0;
  while (!IsSetAtEnd(handle)) {
    if (i == schedule.period_count()) return ExplainOutcome::kRowsNotMatched;
    const RentPeriod& period = schedule[i + 1];
    if (!IsRowOf(handle, period)) return ExplainOutcome::kRowsNotMatched;
    PeriodExplanation& explained = periods.emplace_back();
    explained.calculated = period;
    explained.recorded = ReadRecorded(handle);
    explained.paid_differs = Differs(explained.recorded.paid, period.paid);
    explained.extra_charges_paid_differs = Differs(explained.recorded.extra_charges_paid, period.extra_charges_paid);
    explained.owing_differs = Differs(explained.recorded.owing, period.balance);
    ++i;
    MoveToNext(handle);
  }
  const bool matched = i == schedule.period_count() && !CursorFailed(handle);
  return matched ? ExplainOutcome::kExplained : ExplainOutcome::kRowsNotMatched;
}

}  // namespace

ExplainResult ExplainTenancy(SharedDatabase& database, const AnalysisContext& context, std::string_view reference) {
  ExplainResult result;
  TenancyLookup lookup = FindTenancy(database, kOpenTenanciesStatement, reference);
  bool closed = false;
  if (lookup.outcome.read() && !lookup.reference.has_value()) {
    lookup = FindTenancy(database, kClosedTenanciesStatement, reference);
    closed = true;
  }
  if (!lookup.outcome.read()) {
    result.outcome = ExplainOutcome::kTenanciesNotRead;
    return result;
  }
  if (!lookup.reference.has_value()) {
    result.outcome = ExplainOutcome::kNoSuchTenancy;
    return result;
  }

  TenancyExplanation& explanation = result.explanation;
  explanation.reference = *lookup.reference;
  explanation.closed = closed;
  explanation.rent_group = context.RentGroup;

  // The check's own steps for one tenancy.
  RentSchedule schedule;
  explanation.receipts = BuildRentSchedule(database, context, explanation.reference, schedule);
  const ReadOutcome& scheduled = explanation.receipts.outcome;
  if (!scheduled.read()) {
    result.outcome = scheduled.unread_table() == CheckTable::kRevenues ? ExplainOutcome::kReceiptsNotRead
                                                                       : ExplainOutcome::kRentPeriodsNotRead;
    result.explanation = TenancyExplanation{};
    return result;
  }
  explanation.calculated_owing = SumBalances(schedule);
  for (const std::size_t slot : schedule.undated_slots()) explanation.undated_periods.push_back(slot - 1);
  const ReadValue<Money> recorded = StoredOwing(database, explanation.reference);
  if (!recorded.read()) {
    result.outcome = ExplainOutcome::kRentPeriodsNotRead;
    result.explanation = TenancyExplanation{};
    return result;
  }
  explanation.recorded_owing = recorded.value();

  explanation.periods.reserve(schedule.period_count());
  result.outcome = AddRecordedFigures(database, explanation.reference, schedule, explanation.periods);
  if (result.outcome == ExplainOutcome::kExplained &&
      !ReadExplainedReceipts(database, context, explanation.reference, explanation.receipts.rent_group_pays_extras,
                             explanation.receipt_rows)
           .read()) {
    result.outcome = ExplainOutcome::kReceiptsNotRead;
  }
  if (result.outcome != ExplainOutcome::kExplained) result.explanation = TenancyExplanation{};
  return result;
}

}  // namespace arrevance
