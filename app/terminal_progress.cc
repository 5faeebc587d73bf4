/*
 * Paints one progress line on a stream by clearing and rewriting it, and drops notices that come
 * too early in the run or too soon after the last paint.
 */
#include "app/terminal_progress.h"

#include <utility>

#include "app/progress_text.h"

namespace arrevance {
namespace {

// Back to the line's start, and clear to its end.
constexpr const char* kClearLine = "\r\x1b[K";

}  // namespace

TerminalProgress::TerminalProgress(std::ostream& terminal, Clock clock)
    : terminal_(terminal), clock_(std::move(clock)), started_(clock_()), last_shown_(started_) {}

// With notices at 400, 500, 560 and 600 ms, only those at 500 and 600 are painted; after Erase the
// next one is painted at once.
void TerminalProgress::OnProgress(const CheckProgress& progress) {
  const auto now = clock_();
  if (!ever_shown_ && now - started_ < kShowAfter) return;
  if (on_screen_ && now - last_shown_ < kRepaintEvery) return;
  const std::string text = ProgressText(progress, LocaleNumber, std::to_string(PercentRead(progress)) + "%");
  terminal_ << kClearLine << text;
  terminal_.flush();
  ever_shown_ = true;
  on_screen_ = true;
  last_shown_ = now;
}

void TerminalProgress::Erase() {
  if (!on_screen_) return;
  terminal_ << kClearLine;
  terminal_.flush();
  on_screen_ = false;
}

}  // namespace arrevance
