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

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "analysis/read_outcome.h"
#include "data/database.h"

namespace arrevance {

// The tenants' names by tenancy reference, from the open tenancy rows'
// tenant_name: a reference held by more than one open row takes the first
// row's name, as the explanation takes the first row; names that are Null or
// empty are left out.
struct TenantNameTable {
  bool has_names = false;  // the tenancy table has a tenant_name column
  std::unordered_map<std::string, std::string> by_reference;
};

// Reads names; nothing is read when the table has no tenant_name column.
// Unread (the failure reported) when the table could not be read.
[[nodiscard]] ReadOutcome ReadTenantNameTable(SharedDatabase& database, TenantNameTable& names);

// Whether the tenancy table has a tenant_name column (nothing is read).
// REQUIRES: database has been started.
[[nodiscard]] bool TenancyTableKeepsNames(const SharedDatabase& database);

// The walk ReadTenantNameTable makes, for a caller that keeps only some of
// the names: for every open tenancy row whose reference is neither Null nor
// empty, in the rows' order, wants(reference); where it is true and the
// row's name is neither Null nor empty, each(reference, name) (a name not
// wanted is never read). Unread (the failure reported) when the table could
// not be read.
// REQUIRES: TenancyTableKeepsNames(database).
[[nodiscard]] ReadOutcome WalkTenantNames(
    SharedDatabase& database, const std::function<bool(const std::string& reference)>& wants,
    const std::function<void(const std::string& reference, const std::string& name)>& each);

// The same names in reference order; none when they could not be read.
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
