// TerminalProgress shows on a terminal how far a headless check has got, in
// the window's words (progress_text.h): one line on the error stream,
// rewritten in place, once the check has taken kShowAfter, at most every
// kRepaintEvery; erased when the check ends or a message is to be shown, so
// that the output is what it is without it. The program gives it only a
// standard error that is a terminal.
#ifndef ARREVANCE_APP_TERMINAL_PROGRESS_H_
#define ARREVANCE_APP_TERMINAL_PROGRESS_H_

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "analysis/progress.h"

namespace arrevance {

class TerminalProgress : public ProgressObserver {
 public:
  // A monotonic clock; tests give one they move themselves.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kShowAfter{500};
  static constexpr std::chrono::milliseconds kRepaintEvery{100};

  // The run starts now (by clock). terminal must outlive this.
  TerminalProgress(std::ostream& terminal, Clock clock);
  ~TerminalProgress() override { Erase(); }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void OnProgress(const CheckProgress& progress) override;

  // Takes the line off the terminal, if it is shown; it comes back at the
  // next notice.
  void Erase();

 private:
  std::ostream& terminal_;
  Clock clock_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_shown_;
  bool ever_shown_ = false;
  bool on_screen_ = false;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_TERMINAL_PROGRESS_H_
