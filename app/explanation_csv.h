// The explanation's period table as CSV (RFC 4180, UTF-8, CR LF line ends),
// for a spreadsheet: the table's headings, then one line per rent period and
// the totals line ("Total" in the From column), then two more columns: Credit
// ("CR" where the row records the rent due as negative; the Rent due column
// then holds the amount the calculation charges) and Differs ("*" where the
// row records other figures than the calculation gives). Amounts are numbers
// by the Money text rule with '.'; a Null figure is an empty field; text
// fields are quoted and guarded as the variance CSV's are (report_csv.h).
// After a blank line, the receipts: the receipts table's headings, then one
// line per receipt (date, receipt number, revenue group, amount, counted as).
#ifndef ARREVANCE_APP_EXPLANATION_CSV_H_
#define ARREVANCE_APP_EXPLANATION_CSV_H_

#include <string>

#include "analysis/explanation.h"

namespace arrevance {

// Throws OverflowError where a total leaves the range of Money.
std::string ExplanationCsv(const TenancyExplanation& explanation);

}  // namespace arrevance

#endif  // ARREVANCE_APP_EXPLANATION_CSV_H_
