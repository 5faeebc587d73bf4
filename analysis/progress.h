// ProgressObserver is told how far a run of the variance check has got: the
// phase it is in and, while tenancies are checked, how many have been. The
// first tenancy's statements make the engine read the rent periods and the
// receipts from the file, most of a run on a large database; while it does,
// the phase says which table is being read and how many of its rows have
// been. A display of progress implements it; the check calls it seldom
// enough (at each phase, every kProgressInterval tenancies and every
// ReadObserver::kDefaultRowsPerNotice rows read) that it costs nothing
// measurable, and what the observer does never changes what the run does.
#ifndef ARREVANCE_ANALYSIS_PROGRESS_H_
#define ARREVANCE_ANALYSIS_PROGRESS_H_

#include <cstddef>
#include <cstdint>
#include <optional>

namespace arrevance {

enum class CheckPhase {
  kReadingRentGroup,          // options
  kReadingExtraChargeGroups,  // glcodes
  kCheckingTenancies,         // tenancy, with each tenancy's periods and receipts
  // A table read from the file while tenancies are checked (rows_read).
  kReadingTenancies,    // tenancy
  kReadingRentPeriods,  // rent_periods
  kReadingReceipts,     // revenues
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
  // In a phase that reads a table: its rows read so far, and the number its
  // definition claims (0 when not known; the rows read may pass it).
  std::uint64_t rows_read = 0;
  std::uint64_t rows_expected = 0;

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
