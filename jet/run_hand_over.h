// RunHandOver: the order in which the runs of pages of a parallel read are
// taken, decoded and handed on. The decoding threads take runs in turn, at
// most window of them ahead of the one the calling thread hands on next,
// and the calling thread hands them on in order. Each wake-up goes where
// it is awaited: the calling thread sleeps until the next few runs are
// done, a decoding thread that found every slot taken until a quarter of
// them are free again, so that neither is woken for each run.
//
// Thread-safety: every member may be called from any thread; Take and Done
// from the decoding threads, AwaitNext and Handed from the calling one.
#ifndef ARREVANCE_JET_RUN_HAND_OVER_H_
#define ARREVANCE_JET_RUN_HAND_OVER_H_

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "jet/jet_file.h"

namespace arrevance::jet {

// The calling thread, waiting for the next run, sleeps until this many are
// done (or the last): a wake-up for each run would cost about as much as
// handing it on.
inline constexpr std::size_t kRunsHandedTogether = 4;

class RunHandOver {
 public:
  // REQUIRES: kRunsHandedTogether + max(1, window / 4) <= window (a window
  // of 5 runs or more).
  RunHandOver(std::size_t runs, std::size_t window);
  RunHandOver(const RunHandOver&) = delete;
  RunHandOver& operator=(const RunHandOver&) = delete;

  std::size_t window() const { return window_; }

  // The next run to decode; nullopt when there is none left or the read
  // has stopped.
  std::optional<std::size_t> Take();
  // Run is decoded (its rows up to fault, when it has one).
  void Done(std::size_t run, std::exception_ptr fault);
  // Waits until the next run to hand on is decoded, and gives its number
  // and fault. Tells the sink it is idle when that takes longer than
  // kIdleAfter.
  std::size_t AwaitNext(RowSink& sink, std::exception_ptr& fault);
  // The run AwaitNext gave is handed on: its slot is free.
  void Handed();
  // No run is taken from now on.
  void Stop();

 private:
  // REQUIRES: mutex_ held (for these two).
  bool Room() const { return next_run_ + refill_ <= handed_ + window_; }
  bool Ready() const;

  const std::size_t runs_;
  const std::size_t window_;
  const std::size_t refill_;
  std::mutex mutex_;
  std::condition_variable run_done_;
  std::condition_variable slot_free_;
  std::vector<bool> done_;  // per slot: its run is decoded
  std::vector<std::exception_ptr> faults_;
  std::size_t next_run_ = 0;  // the next run a thread takes
  std::size_t handed_ = 0;    // runs handed on
  std::size_t awaited_end_ = 0;
  bool caller_waiting_ = false;
  unsigned threads_waiting_ = 0;
  bool stop_ = false;
};

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_RUN_HAND_OVER_H_
