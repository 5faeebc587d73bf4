/*
 * Ties one check to the audit history: a fingerprint of the database file is started at
 * construction, collected once, and stored with the check's result. Record() asks for the
 * fingerprint itself and leaves its messages and comparison in outcome_, which SinceLines() then
 * turns into text, so SinceLines() belongs after Record(). With keep false both do nothing.
 */
#include "app/check_history_run.h"

#include "app/version.h"

namespace arrevance {

HistoryRequest HistoryRequestOf(const CommandLine& line) {
  HistoryRequest request;
  request.keep = !line.no_history;
  // A chosen id wins over since_last if both are set; with neither, the baseline keeps its
  // default.
  if (line.since_check) {
    request.baseline = {history::Baseline::Kind::kChosen, *line.since_check};
  } else if (line.since_last) {
    request.baseline = {history::Baseline::Kind::kLast, 0};
  }
  return request;
}

std::string ProgramLine() { return std::string("Program: arrevance ") + kProgramVersion; }

std::string FileLine(const history::FingerprintResult& fingerprint) {
  if (!fingerprint.fingerprint) {
    return "File: fingerprint not taken (" + history::FingerprintFailureText(fingerprint.failure) + ")";
  }
  return "File: " + std::to_string(fingerprint.fingerprint->size) + " bytes, SHA-256 " +
         fingerprint.fingerprint->sha256;
}

CheckHistoryRun::CheckHistoryRun(HistoryRequest request, const SharedDatabase& database, bool fingerprint_wanted)
    : request_(request) {
  if (!request_.keep && !fingerprint_wanted) return;
  const platform::ReadOnlyFile* handle = DatabaseFileHandle(database);
  if (handle == nullptr) {
    // Settling the result here means Fingerprint() finds it ready and never looks for a task.
    fingerprint_ = history::FingerprintResult{std::nullopt, history::FingerprintFailure::kUnreadable};
    return;
  }
  task_ = std::make_unique<history::FingerprintTask>(*handle);
}

const history::FingerprintResult& CheckHistoryRun::Fingerprint() {
  if (!fingerprint_) {
    // Taken from the task once and cached, after which the task is released. Without a task, as
    // when the constructor returned early because nobody wanted a fingerprint, the result is
    // kUnreadable.
    fingerprint_ =
        task_ ? task_->Take() : history::FingerprintResult{std::nullopt, history::FingerprintFailure::kUnreadable};
    task_.reset();
  }
  return *fingerprint_;
}

void CheckHistoryRun::Record(const VarianceCheckResult& result, const std::vector<std::string>& notes,
                             std::time_t checked_at, const std::string& database_path,
                             history::DatabaseChoice chosen_by) {
  if (!request_.keep) return;
  const std::optional<std::filesystem::path> path = history::HistoryPath();
  if (!path) {
    // Only the message is set on this path: the fingerprint is not waited for, and outcome_
    // otherwise keeps its default state.
    outcome_.messages.emplace_back(
        "No folder for the history can be named (set ARREVANCE_HISTORY); the check was not recorded.");
    return;
  }
  history::CheckCircumstances circumstances;
  circumstances.checked_at = checked_at;
  circumstances.program_version = kProgramVersion;
  circumstances.database_path = database_path;
  circumstances.chosen_by = chosen_by;
  circumstances.fingerprint = Fingerprint();
  outcome_ = history::RecordCheck(*path, history::MakeCheckRecord(result, notes, circumstances), result.checks,
                                  request_.baseline, checked_at);
}

std::vector<std::string> CheckHistoryRun::SinceLines(char decimal_separator) const {
  if (!request_.keep) return {};
  return history::SinceLines(outcome_, request_.baseline, decimal_separator);
}

}  // namespace arrevance
