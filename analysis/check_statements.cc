/*
 * Builds the per-tenant SQL texts by joining fixed wording with values passed through QuoteText.
 */
#include "analysis/check_statements.h"

#include "data/database.h"

namespace arrevance {

std::string RentPeriodsStatement(std::string_view tenant_code) {
  return "select * from rent_periods where tenant_code = '" + QuoteText(tenant_code) + "' order by period_from";
}

std::string RentReceiptsStatement(std::string_view rent_group, std::string_view tenant_code) {
  return "select sum(amount)+0 as paid from revenues where [revenue group] = '" + QuoteText(rent_group) +
         "' and tenant_code = '" + QuoteText(tenant_code) + "'";
}

// pec_groups goes in as it stands, because it is already a parenthesised list of quoted codes and
// quoting it again would break it. Excluding rent_group keeps its receipts from counting here as
// well when the list also names it.
std::string ExtraReceiptsStatement(std::string_view pec_groups, std::string_view rent_group,
                                   std::string_view tenant_code) {
  return "select sum(amount)+0 as paid from revenues where [revenue group] in " + std::string(pec_groups) +
         "  and [revenue group]  <> '" + QuoteText(rent_group) + "' and tenant_code = '" + QuoteText(tenant_code) + "'";
}

std::string StoredOwingCondition(std::string_view tenant_code) {
  return " where tenant_code = '" + QuoteText(tenant_code) + "'";
}

}  // namespace arrevance
