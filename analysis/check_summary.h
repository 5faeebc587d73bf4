// The summary of a completed check in one line: how many open tenancies
// were checked, how many of them differ, and the recorded and calculated
// owing totalled over every open tenancy checked (not only those that
// differ):
//
//   Checked 3 open tenancies: 1 differ. Recorded owing 220, calculated owing 195.5.
//
// Amounts are written by the Money text rule. A total that would leave the
// range of Money is said as such instead of stopping the run whose report
// has already been made. A check whose tables' rows differ from the counts
// their definitions record ends the line with that (row_count_check.h):
//
//   ... calculated owing 195.5. The file may be damaged: 1600 rows were read
//   from revenues, its definition records 1663.
#ifndef ARREVANCE_ANALYSIS_CHECK_SUMMARY_H_
#define ARREVANCE_ANALYSIS_CHECK_SUMMARY_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "analysis/row_count_check.h"
#include "analysis/variance_check.h"
#include "base/money.h"

namespace arrevance {

struct CheckSummary {
  std::size_t checked = 0;
  std::size_t differ = 0;
  // Nothing when the total leaves the range of Money.
  std::optional<Money> recorded;
  std::optional<Money> calculated;
  // The tables that show the file may be damaged.
  std::vector<RowCountMismatch> row_count_mismatches;
};

// The summary of checks alone (no table shows damage).
CheckSummary SummariseChecks(std::span<const TenancyCheck> checks);

// The summary of a run, with its tables' row count mismatches; nothing when
// the run was not completed.
std::optional<CheckSummary> SummariseCheck(const VarianceCheckResult& result);

// The report as the window shows it: under the damage warning and a blank
// line when summary says the file may be damaged, otherwise as it is.
std::string ReportUnderWarning(const std::optional<CheckSummary>& summary, const std::string& report);

// The line, without a line end. REQUIRES: decimal_separator is not a digit.
std::string SummaryLine(const CheckSummary& summary, char decimal_separator);
// With the user's locale decimal separator.
std::string SummaryLine(const CheckSummary& summary);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_CHECK_SUMMARY_H_
