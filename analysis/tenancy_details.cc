#include "analysis/tenancy_details.h"

#include "analysis/set_reading.h"

namespace arrevance {

namespace {

// The text of field on handle's row, or the empty text when the set has no
// such field or the value is Null.
std::string TextOrEmpty(const RecordSet& handle, std::string_view field) {
  if (!HasField(handle, field)) return {};
  const Value value = FieldValue(handle, field);
  return value.IsNull() ? std::string() : ValueText(value);
}

}  // namespace

std::map<std::string, std::string> TenantNames(SharedDatabase& database) {
  std::map<std::string, std::string> names;
  RecordSet handle;
  if (!OpenStatement(database, handle, "select * from tenancy")) return names;
  if (!HasField(handle, "reference") || !HasField(handle, "tenant_name")) return names;
  while (!IsSetAtEnd(handle)) {
    std::string reference = TextOrEmpty(handle, "reference");
    std::string name = TextOrEmpty(handle, "tenant_name");
    if (!reference.empty() && !name.empty()) names.emplace(std::move(reference), std::move(name));
    MoveToNext(handle);
  }
  return names;
}

TenancyParties FindTenancyParties(SharedDatabase& database, std::string_view reference) {
  TenancyParties parties;
  RecordSet handle;
  if (OpenStatement(database, handle, "select * from options") && !IsSetAtEnd(handle)) {
    parties.company_name = TextOrEmpty(handle, "company_name");
    parties.company_address = TextOrEmpty(handle, "company_address");
  }
  if (!OpenStatement(database, handle, "select * from tenancy where reference = '" + QuoteText(reference) + "'")) {
    return parties;
  }
  if (!IsSetAtEnd(handle)) {
    parties.tenant_name = TextOrEmpty(handle, "tenant_name");
    parties.tenant_address = TextOrEmpty(handle, "property_address");
    const std::string postcode = TextOrEmpty(handle, "postcode");
    if (!postcode.empty()) parties.tenant_address += (parties.tenant_address.empty() ? "" : "\r\n") + postcode;
  }
  return parties;
}

}  // namespace arrevance
