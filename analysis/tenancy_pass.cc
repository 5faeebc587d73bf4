#include "analysis/tenancy_pass.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <memory>
#include <system_error>
#include <thread>

#include "analysis/schedule.h"
#include "platform/system.h"

namespace arrevance {
namespace {

// More threads than this find the tenancies' rows no faster.
constexpr unsigned kMostThreads = 8;
// Tenancies a thread takes at a time: few enough to share the work out
// evenly, enough that taking them costs nothing.
constexpr std::size_t kTenanciesTaken = 16;

// What the threads of one pass share.
class Pass {
 public:
  Pass(const AnalysisContext& context, std::span<const std::string> references, std::vector<PassedTenancy>& out,
       std::vector<RentSchedule>* schedules)
      : context_(context), references_(references), out_(out), schedules_(schedules) {}

  // Checks tenancies on view until none is left. Never throws.
  void Work(SharedDatabase& view) noexcept {
    std::size_t i = 0;
    try {
      RentSchedule schedule;
      for (;;) {
        const std::size_t from = next_.fetch_add(kTenanciesTaken, std::memory_order_relaxed);
        if (from >= references_.size()) return;
        const std::size_t to = std::min(references_.size(), from + kTenanciesTaken);
        for (i = from; i < to; ++i) {
          // Past a tenancy left to the loop, nothing is worth checking.
          if (i > first_unchecked_.load(std::memory_order_relaxed)) return;
          if (!CheckOne(view, i, schedule)) NoteUnchecked(i);
        }
      }
    } catch (...) {
      NoteUnchecked(i);  // no memory for a schedule: the loop checks it
    }
  }

 private:
  bool CheckOne(SharedDatabase& view, std::size_t i, RentSchedule& schedule) noexcept {
    PassedTenancy& passed = out_[i];
    try {
      passed.check.reference = references_[i];
      if (!CheckTenancy(view, context_, schedule, passed.check).read()) return false;
      if (schedules_ != nullptr) (*schedules_)[i] = schedule;
      passed.checked = true;
      return true;
    } catch (...) {
      // A statement that would change the engine (NotAnsweredHere), or any
      // failure: the loop checks the tenancy again, and reports it.
      return false;
    }
  }

  void NoteUnchecked(std::size_t i) {
    std::size_t first = first_unchecked_.load(std::memory_order_relaxed);
    while (i < first && !first_unchecked_.compare_exchange_weak(first, i, std::memory_order_relaxed)) {
    }
  }

  const AnalysisContext& context_;
  std::span<const std::string> references_;
  // Each slot written by the one thread that took it.
  std::vector<PassedTenancy>& out_;
  std::vector<RentSchedule>* schedules_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> first_unchecked_{SIZE_MAX};
};

}  // namespace

ReadOutcome CheckTenancy(SharedDatabase& database, const AnalysisContext& context, RentSchedule& schedule,
                         TenancyCheck& check) {
  const ScheduleReceipts receipts = BuildRentSchedule(database, context, check.reference, schedule);
  if (!receipts.outcome.read()) return receipts.outcome;
  check.calculated = SumBalances(schedule);
  check.period_count = schedule.period_count();
  const ReadValue<Money> stored = StoredOwing(database, check.reference);
  if (!stored.read()) return stored.outcome();
  check.stored = stored.value();
  return ReadOutcome::Read();
}

unsigned TenancyPassThreads() { return platform::WorkerThreads(1, kMostThreads, 0); }

void CheckTenancies(const SharedDatabase& database, const AnalysisContext& context,
                    std::span<const std::string> references, unsigned threads, std::vector<PassedTenancy>& out,
                    std::vector<RentSchedule>* schedules) {
  assert(threads >= 1);
  out.clear();
  out.resize(references.size());
  if (schedules != nullptr) schedules->resize(references.size());
  Pass pass(context, references, out, schedules);
  std::vector<std::unique_ptr<SharedDatabase>> views;
  for (unsigned t = 0; t < threads; ++t) views.push_back(SharedDatabase::WorkerView(database));
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      workers.emplace_back([&pass, view = views[t].get()] { pass.Work(*view); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started, and this one, do the work
    }
  }
  pass.Work(*views[0]);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace arrevance
