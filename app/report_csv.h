// The variance report as CSV (RFC 4180, UTF-8), for a spreadsheet: the
// header reference,recorded,calculated,difference, then one line per
// variance in the report's order, every line ending CR LF. The reference is
// quoted (quotes doubled); amounts are written by the Money text rule with
// '.' whatever the locale, and difference is calculated - recorded. A run
// without variances gives the header alone.
//
// A text field that a spreadsheet would take for a formula (one that begins
// with '=', '+', '-', '@', a tab or a carriage return) is written with a
// leading apostrophe, so that it is shown as the text it is and never
// evaluated. Amounts are numbers, not text, and are written as they are: a
// negative difference stays -12.5.
#ifndef ARREVANCE_APP_REPORT_CSV_H_
#define ARREVANCE_APP_REPORT_CSV_H_

#include <span>
#include <string>
#include <string_view>

#include "analysis/variance_check.h"

namespace arrevance {

inline constexpr std::string_view kVarianceCsvHeader = "reference,recorded,calculated,difference";

// text as a quoted CSV field, guarded as above.
std::string SpreadsheetTextField(std::string_view text);

// The byte-order mark that tells a spreadsheet the file is UTF-8.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The CSV of the checks that differ, in order.
// Throws OverflowError where a difference leaves the range of Money.
std::string VarianceCsv(std::span<const TenancyCheck> checks);

}  // namespace arrevance

#endif  // ARREVANCE_APP_REPORT_CSV_H_
