// The comparison of two checks of the same database, an earlier and a later
// one: which variances are new (differ now, did not then), resolved (differed
// then, do not now), changed (differ both times, with other figures) or
// unchanged, each in the later check's order (resolved ones in the earlier's),
// and whether the file itself is the same (same SHA-256). It is said as
//
//   Since the check of 2026-11-19 09:30: 1 new, 1 resolved, 1 changed, 2 unchanged.
//   The file is unchanged since then (same SHA-256).
//   New: T7 recorded 120, calculated 95.5
//   Resolved: T2 (recorded and calculated now agree at 40)
//   Changed: T3 recorded 100, calculated 80 (was recorded 100, calculated 90)
//
// A variance is one tenancy by its reference, compared exactly as text.
// Thread-safe: plain values and functions.
#ifndef ARREVANCE_HISTORY_CHECK_COMPARISON_H_
#define ARREVANCE_HISTORY_CHECK_COMPARISON_H_

#include <optional>
#include <string>
#include <vector>

#include "history/check_record.h"

namespace arrevance::history {

struct ChangedVariance {
  RecordedVariance before;
  RecordedVariance now;
};

struct ResolvedVariance {
  RecordedVariance before;
  // The figure both now give, when the later check knows it.
  std::optional<std::string> agreed_at;
};

struct CheckComparison {
  std::string earlier_local;  // the earlier check's local time, "YYYY-MM-DD HH:MM:SS"
  std::vector<RecordedVariance> added;
  std::vector<ResolvedVariance> resolved;
  std::vector<ChangedVariance> changed;
  std::size_t unchanged = 0;
  bool same_file = false;  // both have a SHA-256 and it is the same
};

// REQUIRES: both completed.
CheckComparison CompareChecks(const CheckRecord& earlier, const CheckRecord& later);

// The lines of the comparison, without line ends: the "Since the check of"
// line, the same-file line when it holds, then one line per new, resolved
// and changed variance. decimal_separator replaces '.' in the amounts.
std::vector<std::string> ComparisonLines(const CheckComparison& comparison, char decimal_separator = '.');

// The first line alone (the window's line under the summary).
std::string ComparisonHeadline(const CheckComparison& comparison);

}  // namespace arrevance::history

#endif  // ARREVANCE_HISTORY_CHECK_COMPARISON_H_
