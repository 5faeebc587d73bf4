/*
 * Sorts the variances of two checks into new, changed, unchanged and resolved, then words the
 * result as lines of text. CompareChecks goes once through the later check and once through the
 * earlier one; the hash containers serve only for lookups, so each list keeps the order of its
 * input. Amounts stay text throughout, and the decimal separator is swapped in only when the lines
 * are built.
 */
#include "history/check_comparison.h"

#include <cassert>
#include <unordered_map>
#include <unordered_set>

namespace arrevance::history {

namespace {

// Works on a copy, so the stored amount keeps its '.': "95.5" with ',' is shown as "95,5".
std::string Amount(const std::string& text, char decimal_separator) {
  std::string shown = text;
  for (char& c : shown) {
    if (c == '.') c = decimal_separator;
  }
  return shown;
}

std::string Figures(const RecordedVariance& variance, char decimal_separator) {
  return "recorded " + Amount(variance.recorded, decimal_separator) + ", calculated " +
         Amount(variance.calculated, decimal_separator);
}

}  // namespace

CheckComparison CompareChecks(const CheckRecord& earlier, const CheckRecord& later) {
  assert(earlier.completed && later.completed);
  CheckComparison comparison;
  comparison.earlier_local = earlier.checked_at_local;
  // Two checks that both lack a SHA-256 do not count as the same file.
  comparison.same_file = earlier.file_sha256 && later.file_sha256 && *earlier.file_sha256 == *later.file_sha256;

  // Holds pointers into earlier.variances, which stays unmodified for the whole call. If a
  // reference occurs twice, emplace keeps the first.
  std::unordered_map<std::string, const RecordedVariance*> before;
  for (const RecordedVariance& variance : earlier.variances) before.emplace(variance.reference, &variance);
  // Collects every reference of the later check, whatever group it falls in; it must be complete
  // before the second pass can tell which earlier variances are gone.
  std::unordered_set<std::string> now;
  for (const RecordedVariance& variance : later.variances) {
    now.insert(variance.reference);
    const auto found = before.find(variance.reference);
    if (found == before.end()) {
      // The figures are compared as text, so "40" and "40.0" would count as a change.
      comparison.added.push_back(variance);
    } else if (found->second->recorded != variance.recorded || found->second->calculated != variance.calculated) {
      comparison.changed.push_back({*found->second, variance});
    } else {
      ++comparison.unchanged;
    }
  }
  std::unordered_map<std::string, std::string> agreed;
  for (const RecordedAgreement& agreement : later.agreements) agreed.emplace(agreement.reference, agreement.amount);
  for (const RecordedVariance& variance : earlier.variances) {
    if (now.contains(variance.reference)) continue;
    // agreed_at stays empty when the later check has no agreement for the reference, and
    // ComparisonLines then words the line differently.
    ResolvedVariance resolved{variance, std::nullopt};
    if (const auto found = agreed.find(variance.reference); found != agreed.end()) resolved.agreed_at = found->second;
    comparison.resolved.push_back(std::move(resolved));
  }
  return comparison;
}

// Dropping the seconds turns "2026-11-19 09:30:12" into "2026-11-19 09:30"; a text shorter than 16
// characters is used whole.
std::string ComparisonHeadline(const CheckComparison& comparison) {
  // "YYYY-MM-DD HH:MM" of the earlier check's local time.
  return "Since the check of " + comparison.earlier_local.substr(0, 16) + ": " +
         std::to_string(comparison.added.size()) + " new, " + std::to_string(comparison.resolved.size()) +
         " resolved, " + std::to_string(comparison.changed.size()) + " changed, " +
         std::to_string(comparison.unchanged) + " unchanged.";
}

// The headline always comes first, so the result is never empty. Unchanged variances appear only
// in its count and get no line of their own.
std::vector<std::string> ComparisonLines(const CheckComparison& comparison, char decimal_separator) {
  std::vector<std::string> lines{ComparisonHeadline(comparison)};
  if (comparison.same_file) lines.emplace_back("The file is unchanged since then (same SHA-256).");
  for (const RecordedVariance& variance : comparison.added) {
    lines.push_back("New: " + variance.reference + " " + Figures(variance, decimal_separator));
  }
  for (const ResolvedVariance& resolved : comparison.resolved) {
    lines.push_back("Resolved: " + resolved.before.reference +
                    (resolved.agreed_at ? " (recorded and calculated now agree at " +
                                              Amount(*resolved.agreed_at, decimal_separator) + ")"
                                        : " (no longer listed: it agrees now, or is no longer an open tenancy)"));
  }
  for (const ChangedVariance& changed : comparison.changed) {
    lines.push_back("Changed: " + changed.now.reference + " " + Figures(changed.now, decimal_separator) + " (was " +
                    Figures(changed.before, decimal_separator) + ")");
  }
  return lines;
}

}  // namespace arrevance::history
