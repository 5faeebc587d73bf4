// ProgressDisplay shows in the main window how far a long variance check
// has got: a bar that names the phase (the table being read, or the
// tenancies checked of all) and fills as the phase goes on.
//
// The check runs on the window's one thread, so while it runs nothing else
// is painted. The display stays hidden for a run that ends within
// kShowAfter; after that, at each notice from the check and at most every
// kRepaintEvery, it lets the window paint and handle the window system's
// events (expose, move, the window manager's "are you alive" pings) but no
// user input: clicks and keys stay queued until the run is over. So the
// run, its messages and their order are exactly what they are without the
// display; the window only stops looking hung.
#ifndef ARREVANCE_APP_WINDOW_PROGRESS_DISPLAY_H_
#define ARREVANCE_APP_WINDOW_PROGRESS_DISPLAY_H_

#include <QString>
#include <chrono>
#include <functional>

#include "analysis/progress.h"

class QProgressBar;

namespace arrevance {

class ProgressDisplay : public ProgressObserver {
 public:
  // A monotonic clock; tests give one they move themselves.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kShowAfter{500};
  static constexpr std::chrono::milliseconds kRepaintEvery{50};

  // The run starts now (by clock). bar must outlive the display.
  ProgressDisplay(QProgressBar& bar, Clock clock);
  ~ProgressDisplay() override;
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void OnProgress(const CheckProgress& progress) override;

  // What the bar says for progress, numbers in the user's locale. The
  // reading phases end in "%p%", which the bar fills in as its percentage.
  static QString Text(const CheckProgress& progress);

 private:
  void Show(const CheckProgress& progress);

  QProgressBar& bar_;
  Clock clock_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_paint_;
  bool shown_ = false;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_PROGRESS_DISPLAY_H_
