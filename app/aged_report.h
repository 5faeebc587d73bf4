// The aged report as a terminal, a spreadsheet and a page show it: one row
// per open tenancy in arrears, in the order of the tenancy rows (reference,
// tenant name where the tenancy table keeps one, calculated owing, oldest
// unpaid from, days, a column per bucket, not yet due), a row of totals,
// the tenancies in credit under "In credit:", the notes on periods without
// a first day, and the summary line (analysis/ageing.h).
//
// As CSV (RFC 4180, UTF-8, CR LF): the header reference,tenant_name,
// calculated_owing,oldest_unpaid_from,days_in_arrears, a column per bucket
// named after its limits (days_0_30 ... days_91_plus), not_yet_due; a row
// per tenancy in arrears, then a row per tenancy in credit with its negative
// calculated_owing and the rest empty. Dates YYYY-MM-DD, amounts by the
// Money text rule with '.', texts guarded as the check's CSV guards them.
#ifndef ARREVANCE_APP_AGED_REPORT_H_
#define ARREVANCE_APP_AGED_REPORT_H_

#include <string>
#include <vector>

#include "analysis/ageing.h"
#include "base/clock.h"

namespace arrevance {

// The date the clock says it is, in the local time.
AgeingDay TodayOf(const Clock& clock);

// The report's cells, for a terminal or a page.
struct AgedTable {
  std::vector<std::string> headings;
  std::vector<bool> right_aligned;  // by column: the amounts and the days
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> totals;  // "Total", then the amount columns' totals
  // The tenancies in credit: reference, the name (when kept) and the credit.
  std::vector<std::vector<std::string>> credits;
  std::vector<std::string> notes;
};

// Amounts by the Money text rule with separator.
AgedTable MakeAgedTable(const AgeingReport& report, char separator);

// The aged report for a terminal: the table with its columns aligned, the
// totals, "In credit:" and its lines, the notes and the summary line; each
// line ends in "\n".
std::string AgedReportText(const AgeingReport& report, char separator);

// The aged report as CSV.
std::string AgedCsv(const AgeingReport& report);

// The ageing of one tenancy, as its explanation ends: a heading with the
// as-of date, then its buckets and oldest unpaid period, or that it is in
// credit or owes nothing; each line ends in "\n".
std::string TenancyAgeingText(const TenancyAgeing& ageing, const AgeingLimits& limits, AgeingDay as_of, char separator);

}  // namespace arrevance

#endif  // ARREVANCE_APP_AGED_REPORT_H_
