// ProgressObserver is told how far a run of the variance check has got: the
// phase it is in and, while tenancies are checked, how many have been. A
// display of progress implements it; the check calls it seldom enough (at
// each phase and every kProgressInterval tenancies) that it costs nothing
// measurable, and what the observer does never changes what the run does.
#ifndef ARREVANCE_ANALYSIS_PROGRESS_H_
#define ARREVANCE_ANALYSIS_PROGRESS_H_

#include <cstddef>
#include <optional>

namespace arrevance {

enum class CheckPhase {
  kReadingRentGroup,          // options
  kReadingExtraChargeGroups,  // glcodes
  kCheckingTenancies,         // tenancy, with each tenancy's periods and receipts
  kWritingReport,
  kFinished,
};

struct CheckProgress {
  CheckPhase phase = CheckPhase::kReadingRentGroup;
  // Rows of the open tenancies done so far (a row without a reference,
  // passed over, counts as done).
  std::size_t tenancies_checked = 0;
  // The number of open tenancy rows, once the tenancy statement has run and
  // when the record set knows it.
  std::optional<std::size_t> tenancies_total;

  friend bool operator==(const CheckProgress&, const CheckProgress&) = default;
};

class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  virtual void OnProgress(const CheckProgress& progress) = 0;
};

// While tenancies are checked, the observer hears of every this many.
inline constexpr std::size_t kProgressInterval = 64;

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_PROGRESS_H_
