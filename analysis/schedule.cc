#include "analysis/schedule.h"

#include "analysis/check_statements.h"
#include "analysis/set_reading.h"
#include "sql/text_comparison.h"

namespace arrevance {

namespace {

// Reads the one row of a receipts sum on handle into total: field "paid",
// whose Null (a sum over no receipts) counts as 0. Unread revenues when the
// statement could not be opened or its cursor failed (reported).
ReadOutcome ReadReceiptsTotal(SharedDatabase& database, RecordSet& handle, std::string_view statement, Money& total) {
  total = Money::Zero();
  const ReadOutcome opened = OpenForReading(database, handle, CheckTable::kRevenues, statement);
  if (!opened.read()) return opened;
  if (!IsSetAtEnd(handle)) {
    total = MoneyFromValue(ValueOrDefault(FieldValue(handle, "paid"), Value::Currency(Money::Zero())));
  }
  const ReadOutcome read = WalkOutcome(handle, CheckTable::kRevenues);
  CloseSet(handle);
  return read;
}

// Unread rent_periods when the statement could not be opened or its cursor
// failed part-way (reported): schedule then holds the periods read before.
ReadOutcome ReadRentPeriods(SharedDatabase& database, RecordSet& handle, std::string_view tenant_code,
                            RentSchedule& schedule) {
  const ReadOutcome opened =
      OpenForReading(database, handle, CheckTable::kRentPeriods, RentPeriodsStatement(tenant_code));
  if (!opened.read()) return opened;
  // The fields are found once for the set, not by name on every row.
  const FieldPosition period_from = FindField(handle, "period_from");
  const FieldPosition period_to = FindField(handle, "period_to");
  const FieldPosition rent_due = FindField(handle, "rent_due");
  const FieldPosition extra_charges = FindField(handle, "extra_charges");
  while (!IsSetAtEnd(handle)) {
    RentPeriod& period = schedule.Append();
    const Value from = FieldValue(handle, period_from);
    period.period_from = DateOrZero(from);
    if (from.IsNull()) schedule.MarkLastUndated();
    period.period_to = DateOrZero(FieldValue(handle, period_to));
    period.rent_due = MoneyOrZero(FieldValue(handle, rent_due));
    period.extra_charges = MoneyOrZero(FieldValue(handle, extra_charges));
    if (period.rent_due < Money::Zero()) {
      period.rent_due = period.rent_due.Abs();
      period.credit = true;
    }
    MoveToNext(handle);
  }
  const ReadOutcome read = WalkOutcome(handle, CheckTable::kRentPeriods);
  CloseSet(handle);
  return read;
}

}  // namespace

bool RentGroupPaysExtras(const AnalysisContext& context) {
  // The letter case rule is the engine's own, so this test agrees with the
  // engine's "in" over the same list.
  std::string member = "'";
  member += QuoteText(context.RentGroup);
  member += '\'';
  member = FoldLetterCase(member);
  return FoldLetterCase(context.PECGroups).find(member) != std::string::npos;
}

ScheduleReceipts BuildRentSchedule(SharedDatabase& database, const AnalysisContext& context,
                                   std::string_view tenant_code, RentSchedule& schedule) {
  schedule.Reset();
  RecordSet handle;
  ScheduleReceipts receipts;
  receipts.outcome = ReadRentPeriods(database, handle, tenant_code, schedule);
  if (!receipts.outcome.read()) return receipts;

  receipts.outcome = ReadReceiptsTotal(database, handle, RentReceiptsStatement(context.RentGroup, tenant_code),
                                       receipts.rent_receipts);
  if (!receipts.outcome.read()) return receipts;
  receipts.rent_group_pays_extras = RentGroupPaysExtras(context);
  if (!receipts.rent_group_pays_extras) {
    receipts.outcome =
        ReadReceiptsTotal(database, handle, ExtraReceiptsStatement(context.PECGroups, context.RentGroup, tenant_code),
                          receipts.extra_receipts);
    if (!receipts.outcome.read()) return receipts;
  }

  receipts.surplus =
      AllocatePayments(schedule, receipts.rent_receipts, receipts.rent_group_pays_extras, receipts.extra_receipts);
  return receipts;
}

}  // namespace arrevance
