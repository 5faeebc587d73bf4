/*
 * Builds the column lists of five tables, a new vector on each call, in the form
 * JetWriter::AddTable takes. Order matters: AppendRow expects one value per column in this order,
 * so a column added or moved here must be matched in the rows written.
 */
#include "tools/property/property_schema.h"

namespace arrevance::property {

using namespace jetwriter;

std::vector<Column> OptionsColumns() {
  return {TextColumn("rent_group", 10), TextColumn("company_name", 60), TextColumn("company_address", 120),
          DateTimeColumn("financial_year_start"), LongColumn("next_receipt_no")};
}

std::vector<Column> GlcodesColumns() {
  return {TextColumn("gl_code", 10), TextColumn("description", 50), BooleanColumn("pay_extra_charges"),
          TextColumn("nominal_code", 10)};
}

// reference has the same size, 12, as tenant_code in the period and revenue tables, so a code that
// fits here fits there.
std::vector<Column> TenancyColumns() {
  return {TextColumn("reference", 12), TextColumn("tenant_name", 60), TextColumn("property_address", 120),
          TextColumn("postcode", 10),  TextColumn("phone", 20),       DateTimeColumn("start_date"),
          DateTimeColumn("end_date"),  BooleanColumn("closed_yn"),    CurrencyColumn("monthly_rent"),
          MemoColumn("notes")};
}

std::vector<Column> RentPeriodsColumns() {
  return {TextColumn("tenant_code", 12), LongColumn("period_no"),
          DateTimeColumn("period_from"), DateTimeColumn("period_to"),
          CurrencyColumn("rent_due"),    CurrencyColumn("extra_charges"),
          CurrencyColumn("paid"),        CurrencyColumn("extra_charges_paid"),
          TextColumn("description", 50)};
}

// The name "revenue group" has a space, not an underscore, so lookups by name must spell it that
// way.
std::vector<Column> RevenuesColumns() {
  return {TextColumn("tenant_code", 12),  TextColumn("revenue group", 10), CurrencyColumn("amount"),
          DateTimeColumn("receipt_date"), LongColumn("receipt_no"),        TextColumn("payment_method", 20),
          TextColumn("narrative", 60)};
}

}  // namespace arrevance::property
