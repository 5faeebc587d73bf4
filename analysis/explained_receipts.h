// The receipts behind a tenancy's figures: every row of the revenues ledger
// for the tenant, one by one, each marked as the schedule counts it (as rent,
// as extra charges, or not at all, and why), so that a receipt the totals
// leave out can be seen. The marks follow the schedule's own statements: a
// receipt of the rent group counts as rent; one of another extra-charge group
// counts as extra charges unless the rent group pays extra charges itself
// (then only the rent group's receipts are read); any other is not counted.
// Group codes compare as the engine compares them.
//
// Thread-safety: as the shared database, one thread.
#ifndef ARREVANCE_ANALYSIS_EXPLAINED_RECEIPTS_H_
#define ARREVANCE_ANALYSIS_EXPLAINED_RECEIPTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/read_outcome.h"
#include "base/money.h"
#include "base/ole_date.h"
#include "data/database.h"

namespace arrevance {

enum class ReceiptUse { kRent, kExtraCharges, kNotCounted };

struct ExplainedReceipt {
  std::optional<OleDate> date;       // receipt_date (or date), where the table has it and it is not Null
  std::string number;                // receipt_no as text; empty where none
  std::optional<std::string> group;  // the revenue group; none for Null
  std::optional<Money> amount;       // none for Null: it adds nothing to a total
  ReceiptUse use = ReceiptUse::kNotCounted;
  std::string why_not_counted;  // for kNotCounted: "revenue group DEP pays neither rent nor extra charges"
};

// The tenant's receipts, oldest first (those without a date first, then in
// the ledger's order). rent_group_pays_extras as the schedule found it.
// Unread revenues when the statement could not be read (reported).
// Throws ConversionError for an amount that is not a number.
[[nodiscard]] ReadOutcome ReadExplainedReceipts(SharedDatabase& database, const AnalysisContext& context,
                                                std::string_view tenant_code, bool rent_group_pays_extras,
                                                std::vector<ExplainedReceipt>& receipts);

// The codes of PECGroups, an SQL value list in parentheses, as texts.
std::vector<std::string> ExtraChargeGroupCodes(std::string_view pec_groups);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_EXPLAINED_RECEIPTS_H_
