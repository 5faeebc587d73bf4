// The variance report as CSV (RFC 4180, UTF-8), for a spreadsheet: the
// header reference,recorded,calculated,difference, then one line per
// variance in the report's order, every line ending CR LF. The reference is
// quoted (quotes doubled); amounts are written by the Money text rule with
// '.' whatever the locale, and difference is calculated - recorded. A run
// without variances gives the header alone.
#ifndef ARREVANCE_APP_REPORT_CSV_H_
#define ARREVANCE_APP_REPORT_CSV_H_

#include <span>
#include <string>
#include <string_view>

#include "analysis/variance_check.h"

namespace arrevance {

inline constexpr std::string_view kVarianceCsvHeader = "reference,recorded,calculated,difference";

// The CSV of the checks that differ, in order.
// Throws OverflowError where a difference leaves the range of Money.
std::string VarianceCsv(std::span<const TenancyCheck> checks);

}  // namespace arrevance

#endif  // ARREVANCE_APP_REPORT_CSV_H_
