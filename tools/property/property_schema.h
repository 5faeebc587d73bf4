// The tables of a property-management database as the demo and benchmark
// generators write them: the fields the variance check reads (options.
// rent_group; glcodes.gl_code and pay_extra_charges; tenancy.reference and
// closed_yn; the rent-period figures; the revenues ledger) and the columns
// such an application also keeps (names, addresses, dates, descriptions).
#ifndef ARREVANCE_TOOLS_PROPERTY_PROPERTY_SCHEMA_H_
#define ARREVANCE_TOOLS_PROPERTY_PROPERTY_SCHEMA_H_

#include <vector>

#include "tools/jetwriter/jet_types.h"

namespace arrevance::property {

using jetwriter::Column;

// rent_group, company_name, company_address, financial_year_start,
// next_receipt_no.
std::vector<Column> OptionsColumns();
// gl_code, description, pay_extra_charges (yes/no), nominal_code.
std::vector<Column> GlcodesColumns();
// reference, tenant_name, property_address, postcode, phone, start_date,
// end_date, closed_yn, monthly_rent, notes.
std::vector<Column> TenancyColumns();
// tenant_code, period_no, period_from, period_to, rent_due, extra_charges,
// paid, extra_charges_paid, description.
std::vector<Column> RentPeriodsColumns();
// tenant_code, revenue group, amount, receipt_date, receipt_no,
// payment_method, narrative.
std::vector<Column> RevenuesColumns();

}  // namespace arrevance::property

#endif  // ARREVANCE_TOOLS_PROPERTY_PROPERTY_SCHEMA_H_
