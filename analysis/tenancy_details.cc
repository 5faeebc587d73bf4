/*
 * Reads tenants' names in bulk and the party details of a single tenancy. The bulk readers share
 * WalkTenantNames, which filters by reference before it reads a name; ReadTenantNameTable collects
 * its results in a hash table and TenantNames sorts them into a map. FindTenancyParties stands
 * apart, selecting whole rows and testing for each field, so that an absent column gives an empty
 * text.
 */
#include "analysis/tenancy_details.h"

#include <cassert>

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

// value's text as TextOrEmpty gives it: a text's own, without a copy; any
// other value's made in scratch.
const std::string& TextOfField(const Value& value, std::string& scratch) {
  // The result refers either into value or to scratch, so both must outlive it, and another call
  // with the same scratch overwrites it.
  if (!value.IsNull() && value.IsText()) return value.AsText();
  scratch = TextOrEmpty(value);
  return scratch;
}

}  // namespace

bool TenancyTableKeepsNames(const SharedDatabase& database) {
  return TableHasColumn(database, TableName(CheckTable::kTenancy), "tenant_name");
}

ReadOutcome WalkTenantNames(SharedDatabase& database, const std::function<bool(const std::string& reference)>& wants,
                            const std::function<void(const std::string& reference, const std::string& name)>& each) {
  assert(TenancyTableKeepsNames(database));
  RecordSet handle;
  const ReadOutcome opened = OpenForReading(database, handle, CheckTable::kTenancy,
                                            "select reference, tenant_name from tenancy where closed_yn = 0");
  if (!opened.read()) return opened;
  // The statement names both fields: they are found once, not per row.
  const FieldPosition reference_field = FindField(handle, "reference");
  const FieldPosition name_field = FindField(handle, "tenant_name");
  std::string reference_scratch;
  // A second scratch is needed because reference_text may still refer to the first when the name
  // is made.
  std::string name_scratch;
  while (!IsSetAtEnd(handle)) {
    const Value reference = FieldValue(handle, reference_field);
    const std::string& reference_text = TextOfField(reference, reference_scratch);
    if (!reference_text.empty() && wants(reference_text)) {
      const Value name = FieldValue(handle, name_field);
      const std::string& name_text = TextOfField(name, name_scratch);
      if (!name_text.empty()) each(reference_text, name_text);
    }
    MoveToNext(handle);
  }
  // When the cursor fails part-way, the names found before it have already gone to each.
  return WalkOutcome(handle, CheckTable::kTenancy);
}

ReadOutcome ReadTenantNameTable(SharedDatabase& database, TenantNameTable& names) {
  names = TenantNameTable{};
  names.has_names = TenancyTableKeepsNames(database);
  if (!names.has_names) return ReadOutcome::Read();
  // A row with an empty name adds no entry, so a later row with the same reference can still
  // supply one.
  return WalkTenantNames(
      database, [&](const std::string& reference) { return !names.by_reference.contains(reference); },
      [&](const std::string& reference, const std::string& name) { names.by_reference.try_emplace(reference, name); });
}

std::map<std::string, std::string> TenantNames(SharedDatabase& database) {
  TenantNameTable names;
  // Drops a part-read table, so the map is either complete or empty.
  if (!ReadTenantNameTable(database, names).read()) return {};
  return {names.by_reference.begin(), names.by_reference.end()};
}

TenancyParties FindTenancyParties(SharedDatabase& database, std::string_view reference) {
  TenancyParties parties;
  RecordSet handle;
  // A failure here leaves the company's texts empty and the tenancy is still looked up, on the
  // same handle.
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
    // The line break goes in only after an address: "1 High St" and "AB1" make two lines, while a
    // postcode alone stands without a blank line above it.
    if (!postcode.empty()) parties.tenant_address += (parties.tenant_address.empty() ? "" : "\r\n") + postcode;
  }
  return parties;
}

}  // namespace arrevance
