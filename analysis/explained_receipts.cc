/*
 * Turns a tenant's revenues rows into a list that gives each receipt its use or the reason it is
 * left out. The extra-charge codes are parsed once, then each row is classified while the cursor
 * stands on it, and the list is sorted only after the walk is known to have finished. The list is
 * emptied at the start and again after a failed walk, so an unread outcome comes with no rows.
 */
#include "analysis/explained_receipts.h"

#include <algorithm>

#include "analysis/set_reading.h"
#include "sql/syntax/lexer.h"
#include "sql/text_comparison.h"

namespace arrevance {

namespace {

std::optional<Value> FieldIfAny(const RecordSet& handle, std::string_view field) {
  if (!HasField(handle, field)) return std::nullopt;
  return FieldValue(handle, field);
}

}  // namespace

// Only text tokens are kept, so brackets and commas fall away: ('EXT', 'SVC') gives EXT and SVC.
std::vector<std::string> ExtraChargeGroupCodes(std::string_view pec_groups) {
  std::vector<std::string> codes;
  for (const sql::Token& token : sql::Tokenize(pec_groups)) {
    if (token.kind == sql::TokenKind::kText) codes.push_back(token.value);
  }
  return codes;
}

ReadOutcome ReadExplainedReceipts(SharedDatabase& database, const AnalysisContext& context,
                                  std::string_view tenant_code, bool rent_group_pays_extras,
                                  std::vector<ExplainedReceipt>& receipts) {
  receipts.clear();
  RecordSet handle;
  const ReadOutcome opened =
      OpenForReading(database, handle, CheckTable::kRevenues,
                     "select * from revenues where tenant_code = '" + QuoteText(tenant_code) + "'");
  if (!opened.read()) return opened;
  const std::vector<std::string> extra_groups = ExtraChargeGroupCodes(context.PECGroups);
  // receipt_date wins where the table has both columns; with neither, FieldIfAny leaves every date
  // empty.
  const std::string_view date_field = HasField(handle, "receipt_date") ? "receipt_date" : "date";
  while (!IsSetAtEnd(handle)) {
    ExplainedReceipt& receipt = receipts.emplace_back();
    if (const std::optional<Value> date = FieldIfAny(handle, date_field); date && !date->IsNull()) {
      receipt.date = DateOrZero(*date);
    }
    if (const std::optional<Value> number = FieldIfAny(handle, "receipt_no"); number && !number->IsNull()) {
      receipt.number = ValueText(*number);
    }
    const Value group = FieldValue(handle, "revenue group");
    if (!group.IsNull()) receipt.group = ValueText(group);
    const Value amount = FieldValue(handle, "amount");
    if (!amount.IsNull()) receipt.amount = MoneyOrZero(amount);

    // Dereferences the group, so the has_value test must stay first in the chain below. The rent
    // group is tested next, so a code that is also among extra_groups counts as rent.
    const auto is = [&](const std::string& code) { return EqualIgnoringLetterCase(*receipt.group, code); };
    if (!receipt.group.has_value()) {
      receipt.why_not_counted = "it has no revenue group";
    } else if (is(context.RentGroup)) {
      receipt.use = ReceiptUse::kRent;
    } else if (std::any_of(extra_groups.begin(), extra_groups.end(), is)) {
      if (rent_group_pays_extras) {
        receipt.why_not_counted =
            "the rent group pays extra charges itself; revenue group " + *receipt.group + "'s receipts are not read";
      } else {
        receipt.use = ReceiptUse::kExtraCharges;
      }
    } else {
      receipt.why_not_counted = "revenue group " + *receipt.group + " pays neither rent nor extra charges";
    }
    MoveToNext(handle);
  }
  // A cursor that fails part-way also ends the loop, so the rows gathered may not be all of them.
  const ReadOutcome walked = WalkOutcome(handle, CheckTable::kRevenues);
  if (!walked.read()) {
    receipts.clear();
    return walked;
  }
  // An empty optional orders before any date, which puts undated receipts first; the stable sort
  // keeps equal dates in the order read.
  std::stable_sort(receipts.begin(), receipts.end(),
                   [](const ExplainedReceipt& a, const ExplainedReceipt& b) { return a.date < b.date; });
  return ReadOutcome::Read();
}

}  // namespace arrevance
