#include "app/window/progress_display.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <algorithm>
#include <limits>
#include <utility>

#include "app/progress_text.h"

namespace arrevance {
namespace {

// The bar holds ints; larger counts are scaled down together.
void SetBar(QProgressBar& bar, std::uint64_t value, std::uint64_t maximum) {
  constexpr auto kIntMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  while (maximum > kIntMax) {
    maximum /= 2;
    value /= 2;
  }
  bar.setRange(0, static_cast<int>(maximum));
  bar.setValue(static_cast<int>(std::min(value, maximum)));
}

}  // namespace

ProgressDisplay::ProgressDisplay(QProgressBar& bar, Clock clock)
    : bar_(bar), clock_(std::move(clock)), started_(clock_()), last_paint_(started_) {}

ProgressDisplay::~ProgressDisplay() { bar_.hide(); }

QString ProgressDisplay::Text(const CheckProgress& progress) {
  // The counts as the terminal writes them, so that the progress has one
  // number format wherever it is shown; the bar puts its percentage for
  // "%p%".
  return QString::fromStdString(ProgressText(progress, LocaleNumber, "%p%"));
}

void ProgressDisplay::OnProgress(const CheckProgress& progress) {
  const auto now = clock_();
  if (!shown_ && now - started_ < kShowAfter) return;
  if (shown_ && now - last_paint_ < kRepaintEvery) return;
  Show(progress);
  last_paint_ = now;
  // Paint, and answer the window system; user input waits for the run's end.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressDisplay::Show(const CheckProgress& progress) {
  switch (progress.phase) {
    case CheckPhase::kReadingTenancies:
    case CheckPhase::kReadingRentPeriods:
    case CheckPhase::kReadingReceipts:
      // A table whose size is not known fills as it goes past what it claims.
      SetBar(bar_, progress.rows_read, std::max(progress.rows_expected, progress.rows_read));
      break;
    case CheckPhase::kCheckingTenancies:
    case CheckPhase::kWritingReport:
    case CheckPhase::kFinished:
      if (progress.tenancies_total) {
        SetBar(bar_, progress.tenancies_checked, std::max<std::uint64_t>(*progress.tenancies_total, 1));
        break;
      }
      [[fallthrough]];
    case CheckPhase::kReadingRentGroup:
    case CheckPhase::kReadingExtraChargeGroups:
      // No measure: an empty bar (a busy one would hide the text).
      SetBar(bar_, 0, 1);
      break;
  }
  bar_.setFormat(Text(progress));
  if (!shown_) {
    shown_ = true;
    bar_.show();
  }
}

}  // namespace arrevance
