#include "analysis/variance_check.h"

#include <utility>

#include "data/sql/case_fold.h"

#include "analysis/allocation.h"
#include "analysis/check_statements.h"
#include "analysis/context_loading.h"
#include "analysis/schedule.h"
#include "analysis/set_reading.h"
#include "errors/program_error.h"

namespace arrevance {

namespace {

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
 private:
  static CheckPhase ReadingPhase(std::string_view table, CheckPhase otherwise) {
    if (sql::EqualIgnoringCase(table, "tenancy")) return CheckPhase::kReadingTenancies;
    if (sql::EqualIgnoringCase(table, "rent_periods")) return CheckPhase::kReadingRentPeriods;
    if (sql::EqualIgnoringCase(table, "revenues")) return CheckPhase::kReadingReceipts;
    return otherwise;  // options and glcodes: their own phases read them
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
      : database_(database), progress_(progress), previous_(database.read_observer()),
        listening_(listening) {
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

VarianceCheckResult NotCompleted(std::string table) {
  VarianceCheckResult result;
  result.completed = false;
  result.report = NotCompletedReport(table);
  result.unread_table = std::move(table);
  return result;
}

}  // namespace

std::optional<Money> StoredOwing(SharedDatabase& database, std::string_view reference) {
  const QueryValueResult sum =
      QueryValueRead(database, kStoredOwingExpression, kStoredOwingTable, StoredOwingCondition(reference));
  if (!sum.read) return std::nullopt;
  return sum.text.empty() ? Money::Zero() : Money::FromText(sum.text);
}

VarianceCheckResult RunVarianceCheck(SharedDatabase& database, AnalysisContext& context,
                                     ProgressObserver* observer) {
  ProgressNotice progress(observer);
  const TableReadNotice reads(database, progress, observer != nullptr);
  RecordSet handle;

  // The rent group, from the first row of options.
  progress.Phase(CheckPhase::kReadingRentGroup);
  if (!ReadRentGroup(database, handle, context)) return NotCompleted("options");

  // The groups whose receipts pay extra charges.
  progress.Phase(CheckPhase::kReadingExtraChargeGroups);
  if (!ReadExtraChargeGroups(database, handle, context)) return NotCompleted("glcodes");

  // Every open tenancy, recalculated on one schedule.
  if (!OpenForReading(database, handle, kOpenTenanciesStatement)) return NotCompleted("tenancy");
  progress.StartTenancies(RowCount(handle));
  VarianceCheckResult result;
  RentSchedule schedule;
  while (!IsSetAtEnd(handle)) {
    const Value reference = FieldValue(handle, "reference");
    if (!reference.IsNull()) {
      TenancyCheck check;
      check.reference = ValueText(reference);
      try {
        // A tenancy's statement that fails would fail for every tenancy
        // after it (a table or column missing): the run stops at the first
        // report.
        const ScheduleReceipts receipts = BuildRentSchedule(database, context, check.reference, schedule);
        if (!receipts.unread_table.empty()) return NotCompleted(receipts.unread_table);
        check.calculated = SumBalances(schedule);
        check.period_count = schedule.period_count();
        const std::optional<Money> stored = StoredOwing(database, check.reference);
        if (!stored) return NotCompleted(std::string(kStoredOwingTable));
        check.stored = *stored;
      } catch (ProgramError& error) {
        // The run still ends, as it would; the user learns which tenancy.
        if (error.tenancy().empty()) error.set_tenancy(check.reference);
        throw;
      }
      result.checks.push_back(std::move(check));
    }
    progress.TenancyChecked();
    MoveToNext(handle);
  }
  // A walk that stopped on a failed cursor has left tenancies unchecked.
  if (CursorFailed(handle)) return NotCompleted("tenancy");
  handle.Release();

  progress.Phase(CheckPhase::kWritingReport);
  result.completed = true;
  for (const TenancyCheck& check : result.checks) {
    if (check.Differs()) ++result.variance_count;
  }
  result.report = VarianceReport(result.checks);
  progress.Phase(CheckPhase::kFinished);
  return result;
}

std::string CheckVariances(SharedDatabase& database, AnalysisContext& context) {
  return RunVarianceCheck(database, context).report;
}

std::string VarianceReport(std::span<const TenancyCheck> checks) {
  std::string report;
  for (const TenancyCheck& check : checks) {
    if (!check.Differs()) continue;
    report += check.reference;
    report += " will change from ";
    report += check.stored.ToText();
    report += " owing to ";
    report += check.calculated.ToText();
    report += " owing.\r\n";
  }
  if (report.empty()) report = kNoVariancesReport;
  return report;
}

std::string NotCompletedReport(std::string_view table) {
  return "The check could not be completed: the table '" + std::string(table) + "' could not be read.";
}

}  // namespace arrevance
