#include "analysis/schedule.h"

#include "analysis/check_statements.h"
#include "analysis/set_reading.h"
#include "data/sql/case_fold.h"

namespace arrevance {

namespace {

constexpr const char* kPeriodsTable = "rent_periods";
constexpr const char* kReceiptsTable = "revenues";

// Reads the one row of a receipts sum on handle into total: field "paid",
// whose Null (a sum over no receipts) counts as 0. False when the statement
// could not be opened or its cursor failed (reported).
bool ReadReceiptsTotal(SharedDatabase& database, RecordSet& handle, std::string_view statement,
                       Money& total) {
  total = Money::Zero();
  if (!OpenForReading(database, handle, statement)) return false;
  if (!IsSetAtEnd(handle)) {
    total = MoneyFromValue(ValueOrDefault(FieldValue(handle, "paid"), Value::Currency(Money::Zero())));
  }
  const bool read = !CursorFailed(handle);
  CloseSet(handle);
  return read;
}

// False when the statement could not be opened or its cursor failed part-way
// (reported): schedule then holds the periods read before.
bool ReadRentPeriods(SharedDatabase& database, RecordSet& handle, std::string_view tenant_code,
                     RentSchedule& schedule) {
  if (!OpenForReading(database, handle, RentPeriodsStatement(tenant_code))) return false;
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
  const bool read = !CursorFailed(handle);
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
  member = sql::FoldCase(member);
  return sql::FoldCase(context.PECGroups).find(member) != std::string::npos;
}

ScheduleReceipts BuildRentSchedule(SharedDatabase& database, const AnalysisContext& context,
                                   std::string_view tenant_code, RentSchedule& schedule) {
  schedule.Reset();
  RecordSet handle;
  ScheduleReceipts receipts;
  if (!ReadRentPeriods(database, handle, tenant_code, schedule)) {
    receipts.unread_table = kPeriodsTable;
    return receipts;
  }

  if (!ReadReceiptsTotal(database, handle, RentReceiptsStatement(context.RentGroup, tenant_code),
                         receipts.rent_receipts)) {
    receipts.unread_table = kReceiptsTable;
    return receipts;
  }
  receipts.rent_group_pays_extras = RentGroupPaysExtras(context);
  if (!receipts.rent_group_pays_extras &&
      !ReadReceiptsTotal(database, handle,
                         ExtraReceiptsStatement(context.PECGroups, context.RentGroup, tenant_code),
                         receipts.extra_receipts)) {
    receipts.unread_table = kReceiptsTable;
    return receipts;
  }

  receipts.surplus =
      AllocatePayments(schedule, receipts.rent_receipts, receipts.rent_group_pays_extras, receipts.extra_receipts);
  return receipts;
}

}  // namespace arrevance
