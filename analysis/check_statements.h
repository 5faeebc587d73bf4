// The statements the variance check and the tenancy schedule run, in one
// place. Their text is kept exactly as the property-management application's
// own audit writes them (the double blanks in the extra-receipts statement
// included), so the engine sees the same statements whatever reads them.
// Every text value placed between apostrophes has been passed through
// QuoteText, so no value can end its literal.
#ifndef ARREVANCE_ANALYSIS_CHECK_STATEMENTS_H_
#define ARREVANCE_ANALYSIS_CHECK_STATEMENTS_H_

#include <string>
#include <string_view>

#include "analysis/read_outcome.h"

namespace arrevance {

// The first row of options gives the rent group (field "rent_group").
inline constexpr std::string_view kOptionsStatement = "select * from options";
// The revenue groups whose receipts pay extra charges (field "gl_code").
inline constexpr std::string_view kExtraChargeGroupsStatement = "select * from glcodes where pay_extra_charges<>0";
// The open tenancies, in the database's order (field "reference").
inline constexpr std::string_view kOpenTenanciesStatement = "select reference from tenancy where closed_yn = 0";

// The opening of the extra-charge group list; the placeholder code is
// always present, so the list is never empty.
inline constexpr std::string_view kExtraChargeGroupsOpening = "('xcvdfgsdfs'";

// One tenant's rent-period rows, oldest first.
std::string RentPeriodsStatement(std::string_view tenant_code);

// The sum of one tenant's receipts of the rent group, as field "paid".
std::string RentReceiptsStatement(std::string_view rent_group, std::string_view tenant_code);

// The sum of one tenant's receipts of the extra-charge groups other than the
// rent group, as field "paid". pec_groups is AnalysisContext::PECGroups.
std::string ExtraReceiptsStatement(std::string_view pec_groups, std::string_view rent_group,
                                   std::string_view tenant_code);

// What one tenant's rent-period rows record as owing, in the three parts
// QueryValue takes: expression, table and condition (with its leading blank).
inline constexpr std::string_view kStoredOwingExpression = "sum(rent_due + extra_charges - paid - extra_charges_paid)";
inline constexpr std::string_view kStoredOwingTable = TableName(CheckTable::kRentPeriods);
std::string StoredOwingCondition(std::string_view tenant_code);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_CHECK_STATEMENTS_H_
