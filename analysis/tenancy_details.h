// What a property database holds about the parties of a tenancy beyond the
// check's own fields: the tenant's name and address on the tenancy row, and
// the company's name and address in options. A real database has these
// fields (tenant_name, property_address, postcode; company_name,
// company_address); one without them simply has no details, and asking for
// them shows no error for a field that is not there.
//
// Thread-safety: as the shared database, one thread.
#ifndef ARREVANCE_ANALYSIS_TENANCY_DETAILS_H_
#define ARREVANCE_ANALYSIS_TENANCY_DETAILS_H_

#include <map>
#include <string>
#include <string_view>

#include "data/database.h"

namespace arrevance {

// The tenant's name by tenancy reference, for every tenancy whose row holds
// a name that is not Null or empty; none when the table has no tenant_name
// field or cannot be read (that failure is reported).
[[nodiscard]] std::map<std::string, std::string> TenantNames(SharedDatabase& database);

struct TenancyParties {
  std::string company_name;     // options.company_name, first row
  std::string company_address;  // options.company_address
  std::string tenant_name;      // tenancy.tenant_name
  std::string tenant_address;   // tenancy.property_address, then its postcode on a line of its own
};

// The parties of the tenancy reference (exactly as its row holds it); texts
// the database does not hold are empty.
[[nodiscard]] TenancyParties FindTenancyParties(SharedDatabase& database, std::string_view reference);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_TENANCY_DETAILS_H_
