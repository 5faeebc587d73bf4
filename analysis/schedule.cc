#include "analysis/schedule.h"

#include "analysis/check_statements.h"
#include "analysis/set_reading.h"
#include "data/sql/case_fold.h"

namespace arrevance {

namespace {

// Reads the one row of a receipts sum on handle: field "paid", whose Null
// (a sum over no receipts) counts as 0. A statement that could not be opened
// gives 0.
Money ReadReceiptsTotal(SharedDatabase& database, RecordSet& handle, std::string_view statement) {
  Money total;
  OpenForReading(database, handle, statement);
  if (!IsSetAtEnd(handle)) {
    total = MoneyFromValue(ValueOrDefault(FieldValue(handle, "paid"), Value::Currency(Money::Zero())));
  }
  CloseSet(handle);
  return total;
}

void ReadRentPeriods(SharedDatabase& database, RecordSet& handle, std::string_view tenant_code,
                     RentSchedule& schedule) {
  OpenForReading(database, handle, RentPeriodsStatement(tenant_code));
  while (!IsSetAtEnd(handle)) {
    RentPeriod& period = schedule.Append();
    period.period_from = DateOrZero(FieldValue(handle, "period_from"));
    period.period_to = DateOrZero(FieldValue(handle, "period_to"));
    period.rent_due = MoneyOrZero(FieldValue(handle, "rent_due"));
    period.extra_charges = MoneyOrZero(FieldValue(handle, "extra_charges"));
    if (period.rent_due < Money::Zero()) {
      period.rent_due = period.rent_due.Abs();
      period.credit = true;
    }
    MoveToNext(handle);
  }
  CloseSet(handle);
}

}  // namespace

bool RentGroupPaysExtras(const AnalysisContext& context) {
  // The letter case rule is the engine's own, so this test agrees with the
  // engine's "in" over the same list.
  std::string member = "'";
  member += QuoteText(context.RentGroup);
  member += '\'';
  member = sql::FoldCase(member);
  return sql::FoldCase(context.PECGroups).find(member) != std::string::npos;
}

ScheduleReceipts BuildRentSchedule(SharedDatabase& database, const AnalysisContext& context,
                                   std::string_view tenant_code, RentSchedule& schedule) {
  schedule.Reset();
  RecordSet handle;
  ReadRentPeriods(database, handle, tenant_code, schedule);

  ScheduleReceipts receipts;
  receipts.rent_receipts =
      ReadReceiptsTotal(database, handle, RentReceiptsStatement(context.RentGroup, tenant_code));
  receipts.rent_group_pays_extras = RentGroupPaysExtras(context);
  if (!receipts.rent_group_pays_extras) {
    receipts.extra_receipts = ReadReceiptsTotal(
        database, handle, ExtraReceiptsStatement(context.PECGroups, context.RentGroup, tenant_code));
  }

  receipts.surplus =
      AllocatePayments(schedule, receipts.rent_receipts, receipts.rent_group_pays_extras, receipts.extra_receipts);
  return receipts;
}

}  // namespace arrevance
