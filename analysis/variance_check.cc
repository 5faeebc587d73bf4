#include "analysis/variance_check.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/allocation.h"
#include "analysis/check_statements.h"
#include "analysis/context_loading.h"
#include "analysis/schedule.h"
#include "analysis/set_reading.h"
#include "analysis/tenancy_pass.h"
#include "base/program_error.h"
#include "base/visible_text.h"

namespace arrevance {

namespace {

// The variance check's tenancies are checked on several threads
// (tenancy_pass.h) where there are at least kPassFrom of them, in passes of
// kPassTenancies, of kPassLeast at least, after kCheckedHereFirst on the
// check's own thread; fewer are not worth the threads' start.
constexpr std::size_t kPassFrom = 512;
constexpr std::size_t kPassTenancies = 4096;
constexpr std::size_t kPassLeast = 64;
constexpr std::size_t kCheckedHereFirst = 4;

// Tells observer, when there is one.
class ProgressNotice {
 public:
  explicit ProgressNotice(ProgressObserver* observer) : observer_(observer) {}

  void Phase(CheckPhase phase) {
    progress_.phase = phase;
    Notify();
  }
  void StartTenancies(std::optional<std::size_t> total) {
    progress_.tenancies_total = total;
    Phase(CheckPhase::kCheckingTenancies);
  }
  // One more tenancy row done; the observer hears of every kProgressInterval.
  void TenancyChecked() {
    ++progress_.tenancies_checked;
    if (progress_.tenancies_checked % kProgressInterval == 0) Notify();
  }

  // rows of table have been read from the file.
  void TableRows(std::string_view table, std::uint64_t rows, std::uint64_t expected) {
    const CheckPhase phase = progress_.phase;
    progress_.phase = ReadingPhase(table, phase);
    progress_.rows_read = rows;
    progress_.rows_expected = expected;
    Notify();
    progress_.phase = phase;
    progress_.rows_read = 0;
    progress_.rows_expected = 0;
  }

 private:
  static CheckPhase ReadingPhase(std::string_view table, CheckPhase otherwise) {
    switch (CheckTableNamed(table).value_or(CheckTable::kOptions)) {
      case CheckTable::kTenancy: return CheckPhase::kReadingTenancies;
      case CheckTable::kRentPeriods: return CheckPhase::kReadingRentPeriods;
      case CheckTable::kRevenues: return CheckPhase::kReadingReceipts;
      case CheckTable::kOptions:
      case CheckTable::kGlcodes: break;  // their own phases read them, as do other tables
    }
    return otherwise;
  }

  void Notify() {
    if (observer_ != nullptr) observer_->OnProgress(progress_);
  }

  ProgressObserver* observer_;
  CheckProgress progress_;
};

// For the run: the engine's reads of tables become progress. The database's
// own observer is put back when the run ends.
class TableReadNotice final : public ReadObserver {
 public:
  TableReadNotice(SharedDatabase& database, ProgressNotice& progress, bool listening)
      : database_(database), progress_(progress), previous_(database.read_observer()), listening_(listening) {
    if (listening_) database_.SetReadObserver(this);
  }
  ~TableReadNotice() override {
    if (listening_) database_.SetReadObserver(previous_);
  }
  TableReadNotice(const TableReadNotice&) = delete;
  TableReadNotice& operator=(const TableReadNotice&) = delete;

  void OnRowsRead(std::string_view table, std::uint64_t rows, std::uint64_t expected) override {
    progress_.TableRows(table, rows, expected);
  }

 private:
  SharedDatabase& database_;
  ProgressNotice& progress_;
  ReadObserver* previous_;
  bool listening_;
};

// The walk over the open tenancies, each recalculated and its recorded
// owing asked, into checks: one by one on this thread, or in passes on
// several (tenancy_pass.h). Each returns nothing, or the outcome that stops
// the run.
class TenancyWalk {
 public:
  TenancyWalk(SharedDatabase& database, const AnalysisContext& context, ScheduleObserver* schedules,
              ProgressNotice& progress, std::vector<TenancyCheck>& checks)
      : database_(database), context_(context), schedules_(schedules), progress_(progress), checks_(checks) {}

  std::optional<ReadOutcome> OneByOne(RecordSet& handle, const FieldPosition& reference_field) {
    while (!IsSetAtEnd(handle)) {
      const Value reference = FieldValue(handle, reference_field);
      if (!reference.IsNull()) {
        if (std::optional<ReadOutcome> stop = CheckHere(ValueText(reference))) return stop;
      }
      progress_.TenancyChecked();
      MoveToNext(handle);
    }
    return std::nullopt;
  }

  // The references of a pass are read ahead of their checks (nothing else
  // reads the set meanwhile), the pass's tenancies checked on threads
  // threads and taken in their order.
  std::optional<ReadOutcome> InPasses(RecordSet& handle, const FieldPosition& reference_field, unsigned threads) {
    std::vector<std::optional<std::string>> pending;  // read; from at on not checked yet
    std::size_t at = 0;
    std::size_t here = kCheckedHereFirst;  // the first ones read the tables and remember the statements
    for (;;) {
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
      at = 0;
      while (pending.size() < kPassTenancies && !IsSetAtEnd(handle)) {
        const Value reference = FieldValue(handle, reference_field);
        pending.push_back(reference.IsNull() ? std::nullopt : std::optional<std::string>(ValueText(reference)));
        MoveToNext(handle);
      }
      if (pending.empty()) return std::nullopt;
      if (here > 0 || pending.size() < kPassLeast) {
        if (pending[0]) {
          if (std::optional<ReadOutcome> stop = CheckHere(*pending[0])) return stop;
        }
        progress_.TenancyChecked();
        at = 1;
        if (here > 0) --here;
        continue;
      }
      at = TakePass(pending, threads);
      // Checked here, where it may change the engine, with a few after it.
      if (at < pending.size()) here = kCheckedHereFirst;
    }
  }

 private:
  // One tenancy checked on the database itself. A tenancy's statement that
  // fails would fail for every tenancy after it (a table or column
  // missing): the run stops at the first report.
  std::optional<ReadOutcome> CheckHere(std::string reference) {
    TenancyCheck check;
    check.reference = std::move(reference);
    try {
      const ReadOutcome read = CheckTenancy(database_, context_, schedule_, check);
      if (!read.read()) return read;
      if (schedules_ != nullptr) schedules_->OnTenancySchedule(check, schedule_);
    } catch (ProgramError& error) {
      // The run still ends, as it would; the user learns which tenancy.
      if (error.tenancy().empty()) error.set_tenancy(check.reference);
      throw;
    }
    checks_.push_back(std::move(check));
    return std::nullopt;
  }

  // Checks pending's tenancies in a pass and takes them in order up to the
  // first not checked; returns where that is (pending.size() for none).
  std::size_t TakePass(const std::vector<std::optional<std::string>>& pending, unsigned threads) {
    batch_.clear();
    for (const std::optional<std::string>& reference : pending) {
      if (reference) batch_.push_back(*reference);
    }
    CheckTenancies(database_, context_, batch_, threads, passed_, schedules_ != nullptr ? &passed_schedules_ : nullptr);
    std::size_t taken = 0;
    std::size_t at = 0;
    for (; at < pending.size(); ++at) {
      if (pending[at]) {
        PassedTenancy& tenancy = passed_[taken];
        if (!tenancy.checked) break;
        try {
          if (schedules_ != nullptr) schedules_->OnTenancySchedule(tenancy.check, passed_schedules_[taken]);
        } catch (ProgramError& error) {
          if (error.tenancy().empty()) error.set_tenancy(tenancy.check.reference);
          throw;
        }
        ++taken;
        checks_.push_back(std::move(tenancy.check));
      }
      progress_.TenancyChecked();
    }
    return at;
  }

  SharedDatabase& database_;
  const AnalysisContext& context_;
  ScheduleObserver* schedules_;
  ProgressNotice& progress_;
  std::vector<TenancyCheck>& checks_;
  RentSchedule schedule_;  // the one schedule of the tenancies checked here
  std::vector<std::string> batch_;
  std::vector<PassedTenancy> passed_;
  std::vector<RentSchedule> passed_schedules_;
};

// REQUIRES: !outcome.read()
VarianceCheckResult NotCompleted(ReadOutcome outcome) {
  VarianceCheckResult result;
  result.outcome = outcome;
  result.report = NotCompletedReport(outcome.unread_table());
  return result;
}

}  // namespace

ReadValue<Money> StoredOwing(SharedDatabase& database, std::string_view reference) {
  const QueryValueResult sum =
      QueryValueRead(database, kStoredOwingExpression, kStoredOwingTable, StoredOwingCondition(reference));
  if (!sum.read) return ReadOutcome::Unread(CheckTable::kRentPeriods);
  return sum.text.empty() ? Money::Zero() : Money::FromText(sum.text);
}

VarianceCheckResult RunVarianceCheck(SharedDatabase& database, AnalysisContext& context, ProgressObserver* observer,
                                     ScheduleObserver* schedules) {
  ProgressNotice progress(observer);
  const TableReadNotice reads(database, progress, observer != nullptr);
  RecordSet handle;

  // The rent group, from the first row of options.
  progress.Phase(CheckPhase::kReadingRentGroup);
  const ReadOutcome rent_group = ReadRentGroup(database, handle, context);
  if (!rent_group.read()) return NotCompleted(rent_group);

  // The groups whose receipts pay extra charges.
  progress.Phase(CheckPhase::kReadingExtraChargeGroups);
  const ReadOutcome groups = ReadExtraChargeGroups(database, handle, context);
  if (!groups.read()) return NotCompleted(groups);

  // Every open tenancy, recalculated on one schedule.
  const ReadOutcome tenancies = OpenForReading(database, handle, CheckTable::kTenancy, kOpenTenanciesStatement);
  if (!tenancies.read()) return NotCompleted(tenancies);
  progress.StartTenancies(RowCount(handle));
  VarianceCheckResult result;
  TenancyWalk walk(database, context, schedules, progress, result.checks);
  const FieldPosition reference_field = FindField(handle, "reference");
  const unsigned threads = TenancyPassThreads();
  // A fault hook (the tests') counts the routines' calls in their order:
  // its runs keep the order of one thread.
  const bool in_passes = threads > 1 && !database.fault_hook() && RowCount(handle).value_or(0) >= kPassFrom;
  const std::optional<ReadOutcome> stop =
      in_passes ? walk.InPasses(handle, reference_field, threads) : walk.OneByOne(handle, reference_field);
  if (stop) return NotCompleted(*stop);
  // A walk that stopped on a failed cursor has left tenancies unchecked.
  const ReadOutcome walked = WalkOutcome(handle, CheckTable::kTenancy);
  if (!walked.read()) return NotCompleted(walked);
  handle.Release();
  // Rows lost, or gained, where no page showed it: the report is made, and
  // said to be from a file that may be damaged.
  result.row_count_mismatches = CheckRowCounts(database).mismatches;

  progress.Phase(CheckPhase::kWritingReport);
  for (const TenancyCheck& check : result.checks) {
    if (check.Differs()) ++result.variance_count;
  }
  result.report = VarianceReport(result.checks);
  progress.Phase(CheckPhase::kFinished);
  return result;
}

std::string VarianceReport(std::span<const TenancyCheck> checks) {
  std::string report;
  for (const TenancyCheck& check : checks) {
    if (!check.Differs()) continue;
    report += VisibleText(check.reference);
    report += " will change from ";
    report += check.stored.ToText();
    report += " owing to ";
    report += check.calculated.ToText();
    report += " owing.\r\n";
  }
  if (report.empty()) report = kNoVariancesReport;
  return report;
}

std::string NotCompletedReport(CheckTable table) {
  return "The check could not be completed: the table '" + std::string(TableName(table)) + "' could not be read.";
}

}  // namespace arrevance
