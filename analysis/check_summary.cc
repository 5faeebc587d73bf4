/*
 * Folds the tenancy checks of a run into counts and two totals, then words them as one line.
 * SummariseCheck builds on SummariseChecks and adds the row count mismatches, which both the line
 * and the warning above the report take from the summary. The two totals overflow independently,
 * so one can be lost while the other is still written as an amount.
 */
#include "analysis/check_summary.h"

#include <cassert>

#include "base/program_error.h"

namespace arrevance {

namespace {

// a + b, or nothing once the total has left the range.
std::optional<Money> Add(const std::optional<Money>& a, Money b) {
  // A lost total stays lost: a later negative amount must not revive a sum that already lacks an
  // amount.
  if (!a) return std::nullopt;
  try {
    return *a + b;
  } catch (const OverflowError&) {
    return std::nullopt;
  }
}

std::string TotalText(const std::optional<Money>& total, char decimal_separator) {
  return total ? total->ToText(decimal_separator) : std::string("beyond the range of amounts");
}

}  // namespace

CheckSummary SummariseChecks(std::span<const TenancyCheck> checks) {
  CheckSummary summary;
  summary.checked = checks.size();
  // Both totals need this start: they begin as nothing, which Add would carry through every check.
  summary.recorded = Money::Zero();
  summary.calculated = Money::Zero();
  for (const TenancyCheck& check : checks) {
    if (check.Differs()) ++summary.differ;
    summary.recorded = Add(summary.recorded, check.stored);
    summary.calculated = Add(summary.calculated, check.calculated);
  }
  return summary;
}

std::optional<CheckSummary> SummariseCheck(const VarianceCheckResult& result) {
  if (!result.completed()) return std::nullopt;
  CheckSummary summary = SummariseChecks(result.checks);
  summary.row_count_mismatches = result.row_count_mismatches;
  return summary;
}

std::string ReportUnderWarning(const std::optional<CheckSummary>& summary, const std::string& report) {
  if (!summary || summary->row_count_mismatches.empty()) return report;
  return DamageWarning(summary->row_count_mismatches) + "\r\n\r\n" + report;
}

std::string SummaryLine(const CheckSummary& summary, char decimal_separator) {
  // A digit would blend into the amount: with '0', 195.5 would read 19505.
  assert(decimal_separator < '0' || decimal_separator > '9');
  return "Checked " + std::to_string(summary.checked) + " open tenancies: " + std::to_string(summary.differ) +
         " differ. Recorded owing " + TotalText(summary.recorded, decimal_separator) + ", calculated owing " +
         TotalText(summary.calculated, decimal_separator) + "." +
         (summary.row_count_mismatches.empty() ? std::string() : " " + RowCountSummary(summary.row_count_mismatches));
}

std::string SummaryLine(const CheckSummary& summary) { return SummaryLine(summary, LocaleDecimalSeparator()); }

}  // namespace arrevance
