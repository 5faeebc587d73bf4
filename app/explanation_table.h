// The explanation of a tenancy in words and a table of texts, as both the
// terminal (--explain) and the window's explanation dialog show it: a few
// facts (the two owing figures, the receipts, what was left over), a table
// with one row per rent period and a row of totals, and notes on the marks
// used. Amounts are written by the Money text rule with the separator given;
// dates as YYYY-MM-DD, with the time of day only when there is one.
#ifndef ARREVANCE_APP_EXPLANATION_TABLE_H_
#define ARREVANCE_APP_EXPLANATION_TABLE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/explanation.h"

namespace arrevance {

// The table's columns, in order: the calculation's, then the row's own.
enum ExplanationColumn : std::size_t {
  kFromColumn,
  kToColumn,
  kRentDueColumn,
  kExtraChargesColumn,
  kPaidColumn,
  kExtraChargesPaidColumn,
  kBalanceColumn,
  kRecordedPaidColumn,
  kRecordedExtraChargesPaidColumn,
  kRecordedOwingColumn,
  kExplanationColumnCount,
};

inline constexpr std::array<std::string_view, kExplanationColumnCount> kExplanationHeadings = {
    "From",
    "To",
    "Rent due",
    "Extra charges",
    "Paid",
    "Extra charges paid",
    "Balance",
    "Recorded paid",
    "Recorded extra charges paid",
    "Recorded owing",
};

// The dates are text, every other column an amount.
inline bool IsAmountColumn(std::size_t column) { return column >= kRentDueColumn; }

// The mark of a rent due the row records as negative, after the amount.
inline constexpr std::string_view kCreditMark = " CR";
// The text of a figure the row holds as Null.
inline constexpr std::string_view kNullText = "Null";

struct ExplanationRow {
  std::array<std::string, kExplanationColumnCount> cells;
  // Per cell: a recorded figure that differs from the calculated one.
  std::array<bool, kExplanationColumnCount> differs{};
  // The period's row records other figures than the calculation gives.
  bool marked = false;
};

// The receipts' table: one row per receipt of the tenant.
enum ReceiptColumn : std::size_t {
  kReceiptDateColumn,
  kReceiptNumberColumn,
  kReceiptGroupColumn,
  kReceiptAmountColumn,
  kReceiptUseColumn,
  kReceiptColumnCount,
};

inline constexpr std::array<std::string_view, kReceiptColumnCount> kReceiptHeadings = {
    "Date", "Receipt no.", "Revenue group", "Amount", "Counted as",
};

struct ReceiptRow {
  std::array<std::string, kReceiptColumnCount> cells;
  bool counted = false;  // as rent or as extra charges
};

struct ExplanationFact {
  std::string name;  // for finding it: Tenancy, RecordedOwing, CalculatedOwing, ...
  std::string label;
  std::string value;
};

struct ExplanationTable {
  std::vector<ExplanationFact> facts;
  std::vector<ExplanationRow> periods;
  ExplanationRow totals;  // "Total" in the From column
  std::vector<ReceiptRow> receipts;
  // "Counted as rent: X; as extra charges: Y; not counted: Z."
  std::string receipt_totals;
  std::vector<std::string> notes;
};

// REQUIRES: decimal_separator is not a digit.
// Throws OverflowError where a total leaves the range of Money.
ExplanationTable MakeExplanationTable(const TenancyExplanation& explanation, char decimal_separator);

// The whole explanation as plain text: the facts, a blank line, the table
// in aligned columns (a "*" before each marked period; amounts to the
// right), a blank line, "Receipts:" with their table and totals line, a blank
// line and the notes. Lines end in "\n".
std::string ExplanationText(const ExplanationTable& table);

// Why a tenancy could not be explained, one sentence for the user.
// REQUIRES: outcome is not kExplained.
std::string ExplainFailureText(ExplainOutcome outcome, std::string_view reference);
// The same when a table the explanation reads could not be read.
std::string ExplainUnreadTableText(CheckTable table);

// The date text used in the table: "YYYY-MM-DD", or "YYYY-MM-DD HH:MM:SS"
// when the time of day is not midnight.
std::string ExplanationDate(OleDate date);

}  // namespace arrevance

#endif  // ARREVANCE_APP_EXPLANATION_TABLE_H_
