/*
 * Keeps decoding threads and one calling thread in step over a ring of slots, run n using slot n %
 * window_. Decoding threads repeat Take and Done, while the calling thread repeats AwaitNext and
 * Handed. A slot is free only after Handed, so a run's fault stays in place until then. The
 * counters and slots are read and changed under mutex_.
 */
#include "jet/run_hand_over.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace arrevance::jet {

RunHandOver::RunHandOver(std::size_t runs, std::size_t window)
    : runs_(runs), window_(window), refill_(std::max<std::size_t>(1, window / 4)), done_(window), faults_(window) {
  // The calling thread awaits runs [handed_, awaited_end_): all taken,
  // since a decoding thread sleeps only while fewer than refill_ slots are
  // free.
  assert(kRunsHandedTogether + refill_ <= window_);
}

std::optional<std::size_t> RunHandOver::Take() {
  std::unique_lock lock(mutex_);
  // With a window of 32, refill_ is 8: a thread sleeps once 32 runs are taken but not handed on,
  // and wakes when 8 more have been handed on.
  if (!stop_ && next_run_ < runs_ && next_run_ >= handed_ + window_) {
    ++threads_waiting_;
    slot_free_.wait(lock, [&] { return stop_ || next_run_ >= runs_ || Room(); });
    --threads_waiting_;
  }
  if (stop_ || next_run_ >= runs_) return std::nullopt;
  return next_run_++;
}

void RunHandOver::Done(std::size_t run, std::exception_ptr fault) {
  bool awaited = false;
  {
    std::lock_guard lock(mutex_);
    faults_[run % window_] = std::move(fault);
    done_[run % window_] = true;
    awaited = caller_waiting_ && run < awaited_end_ && Ready();
  }
  if (awaited) run_done_.notify_one();
}

std::size_t RunHandOver::AwaitNext(RowSink& sink, std::exception_ptr& fault) {
  std::unique_lock lock(mutex_);
  const std::size_t slot = handed_ % window_;
  if (!done_[slot]) {
    awaited_end_ = std::min(runs_, handed_ + kRunsHandedTogether);
    caller_waiting_ = true;
    // If the time runs out but the next run is already done, it is handed on without telling the
    // sink it is idle.
    if (!run_done_.wait_for(lock, kIdleAfter, [&] { return Ready(); }) && !done_[slot]) {
      // The pages are slow to come: what the sink holds goes out now
      // rather than with the next run.
      caller_waiting_ = false;
      lock.unlock();
      sink.Idle();
      lock.lock();
      // After an idle spell only the next run is awaited, not the whole group.
      awaited_end_ = handed_ + 1;
      caller_waiting_ = true;
      run_done_.wait(lock, [&] { return Ready(); });
    }
    caller_waiting_ = false;
  }
  fault = faults_[slot];
  return handed_;
}

void RunHandOver::Handed() {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    done_[handed_ % window_] = false;
    faults_[handed_ % window_] = nullptr;
    ++handed_;
    wake = threads_waiting_ > 0 && Room();
  }
  if (wake) slot_free_.notify_all();
}

void RunHandOver::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  slot_free_.notify_all();
}

bool RunHandOver::Ready() const {
  for (std::size_t run = handed_; run < awaited_end_; ++run) {
    if (!done_[run % window_]) return false;
  }
  return true;
}

}  // namespace arrevance::jet
