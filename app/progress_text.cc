/*
 * Words the progress of a check and works out the figures that go with it. ProgressText leaves
 * number and percentage formatting to its caller, who can use LocaleNumber and PercentRead for
 * them.
 */
#include "app/progress_text.h"

#include <algorithm>
#include <clocale>

namespace arrevance {

std::string ProgressText(const CheckProgress& progress, const std::function<std::string(std::uint64_t)>& number,
                         const std::string& percent) {
  switch (progress.phase) {
    case CheckPhase::kReadingRentGroup: return "Reading the rent group";
    case CheckPhase::kReadingExtraChargeGroups: return "Reading the extra-charge groups";
    case CheckPhase::kReadingTenancies: return "Reading tenancies: " + percent;
    case CheckPhase::kReadingRentPeriods: return "Reading rent periods: " + percent;
    case CheckPhase::kReadingReceipts: return "Reading receipts: " + percent;
    case CheckPhase::kCheckingTenancies:
    case CheckPhase::kFinished:
      // Without a total the count stands alone, so zero tenancies checked still reads as a
      // sentence.
      if (!progress.tenancies_total) return "Checked " + number(progress.tenancies_checked) + " tenancies";
      return "Checked " + number(progress.tenancies_checked) + " of " + number(*progress.tenancies_total) +
             " tenancies";
    case CheckPhase::kWritingReport: return "Writing the report";
  }
  return {};
}

int PercentRead(const CheckProgress& progress) {
  // With 50 rows read of 200 expected this gives 25; with 120 read of 100 expected the divisor
  // becomes 120 and the result stays at 100.
  const std::uint64_t of = std::max(progress.rows_expected, progress.rows_read);
  if (of == 0) return 0;
  // Floating point keeps the multiplication by 100 from overflowing; the cast rounds down, so 199
  // of 200 is 99.
  return static_cast<int>(static_cast<long double>(progress.rows_read) * 100 / static_cast<long double>(of));
}

std::string LocaleNumber(std::uint64_t n) {
  std::string digits = std::to_string(n);
  const lconv* conventions = std::localeconv();
  const std::string separator =
      conventions != nullptr && conventions->thousands_sep != nullptr ? conventions->thousands_sep : "";
  if (separator.empty()) return digits;
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For "1234567" a separator goes in where 6 and then 3 digits remain; i > 0 keeps "123456"
    // from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace arrevance
