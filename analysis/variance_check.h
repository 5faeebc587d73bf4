// The variance check, the tool's one job: over the open database it loads
// the analysis context (the rent group from options, the extra-charge groups
// from glcodes), recalculates every open tenancy (schedule.h), asks the
// database what the tenancy's rent-period rows record as owing, and writes
// the report: one line per tenancy whose two figures differ, in the order of
// the tenancy rows, or "No variances found in your database".
//
// A statement that cannot be opened, or whose cursor fails while it is read,
// has been reported by the data-access routines; the run then stops, and its
// report says that the check could not be completed and which table could not
// be read, rather than listing variances from a partial read. That holds for
// the three statements the check opens once (options, glcodes, tenancy) and
// for those run per tenancy (its rent periods, its receipts, its recorded
// owing): the first of these to fail stops the run, so a missing table or
// column is reported once, not once per tenancy.
//
// Once every open tenancy is checked, the rows read of each of the check's
// tables are compared with the count its definition records
// (row_count_check.h): a report from a file that may be damaged is still
// made, and says so.
//
// The data's own faults: an open tenancy whose reference is Null is passed
// over; a Null rent group counts as the empty text, a Null group code too; a
// tenancy without rent-period rows (the database's sum is then Null) has a
// recorded owing of 0.
#ifndef ARREVANCE_ANALYSIS_VARIANCE_CHECK_H_
#define ARREVANCE_ANALYSIS_VARIANCE_CHECK_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/progress.h"
#include "analysis/read_outcome.h"
#include "analysis/row_count_check.h"
#include "analysis/schedule_observer.h"
#include "base/money.h"
#include "data/database.h"

namespace arrevance {

// One open tenancy's two figures.
struct TenancyCheck {
  std::string reference;         // the tenancy's code
  Money stored;                  // owing as recorded on its rent-period rows
  Money calculated;              // owing as recalculated from its periods and receipts
  std::size_t period_count = 0;  // rent-period rows its schedule was built from

  bool Differs() const { return stored != calculated; }
};

inline constexpr std::string_view kNoVariancesReport = "No variances found in your database";

struct VarianceCheckResult {
  // Unread when a table of the run could not be read; it then names the
  // table and checks holds nothing.
  ReadOutcome outcome = ReadOutcome::Read();
  bool completed() const { return outcome.read(); }
  // Every open tenancy checked, in the order of the tenancy rows.
  std::vector<TenancyCheck> checks;
  // How many of checks differ: the number of lines in the report.
  std::size_t variance_count = 0;
  // The report text; lines end in CR LF.
  std::string report;
  // The check's tables whose rows read differ from the count their
  // definition records: the report may be wrong where it depends on them.
  std::vector<RowCountMismatch> row_count_mismatches;
  bool FileShowsDamage() const { return !row_count_mismatches.empty(); }
};

// Runs the check. context is rewritten (RentGroup keeps its value when
// options has no row). observer, when given, hears of the run's progress;
// schedules, when given, of each tenancy's schedule (schedule_observer.h).
// REQUIRES: database has been started.
// Throws ConversionError for a value that does not convert and
// OverflowError where an amount leaves the range of Money.
[[nodiscard]] VarianceCheckResult RunVarianceCheck(SharedDatabase& database, AnalysisContext& context,
                                                   ProgressObserver* observer = nullptr,
                                                   ScheduleObserver* schedules = nullptr);

// What one tenancy's rent-period rows record as owing: the database's sum
// of rent_due + extra_charges - paid - extra_charges_paid over its rows, 0
// when it has none (the sum is then Null and comes back as the empty text).
// Unread rent_periods when the statement failed (reported): not a recorded
// owing of 0.
// REQUIRES: database has been started.
// Throws ConversionError when the sum's text does not convert to Money.
ReadValue<Money> StoredOwing(SharedDatabase& database, std::string_view reference);

// The report of checks: for each that differs, in order, reference +
// " will change from " + stored + " owing to " + calculated + " owing." +
// CR LF, amounts by the Money text rule; kNoVariancesReport when none does.
std::string VarianceReport(std::span<const TenancyCheck> checks);

// The report of a run that stopped because table could not be read.
std::string NotCompletedReport(CheckTable table);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_VARIANCE_CHECK_H_
