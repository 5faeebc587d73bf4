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

ReadOutcome ReadTenantNameTable(SharedDatabase& database, TenantNameTable& names) {
  names = TenantNameTable{};
  names.has_names = TableHasColumn(database, TableName(CheckTable::kTenancy), "tenant_name");
  if (!names.has_names) return ReadOutcome::Read();
  RecordSet handle;
  const ReadOutcome opened = OpenForReading(database, handle, CheckTable::kTenancy,
                                            "select reference, tenant_name from tenancy where closed_yn = 0");
  if (!opened.read()) return opened;
  while (!IsSetAtEnd(handle)) {
    std::string reference = TextOrEmpty(handle, "reference");
    std::string name = TextOrEmpty(handle, "tenant_name");
    if (!reference.empty() && !name.empty()) names.by_reference.try_emplace(std::move(reference), std::move(name));
    MoveToNext(handle);
  }
  return WalkOutcome(handle, CheckTable::kTenancy);
}

std::map<std::string, std::string> TenantNames(SharedDatabase& database) {
  TenantNameTable names;
  if (!ReadTenantNameTable(database, names).read()) return {};
  return {names.by_reference.begin(), names.by_reference.end()};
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
