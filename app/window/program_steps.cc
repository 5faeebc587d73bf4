#include "app/window/program_steps.h"

#include <cassert>
#include <utility>

#include "analysis/variance_check.h"
#include "app/check_history_run.h"
#include "app/headless.h"
#include "app/notes_text.h"
#include "base/money.h"
#include "settings/database_location.h"

namespace arrevance {

ProgramSteps::ProgramSteps(ProgramSetting setting)
    : messages_(std::move(setting.answerer)),
      program_folder_(std::move(setting.program_folder)),
      settings_(std::move(setting.settings)),
      database_named_(std::move(setting.database)),
      reporter_(messages_, setting.clock, program_folder_),
      database_(reporter_),
      clock_(setting.clock),
      keep_history_(setting.keep_history) {
  assert(settings_ != nullptr);
}

std::string ProgramSteps::ResolveDatabaseLocation() {
  if (database_named_) return *database_named_;
  return arrevance::ResolveDatabaseLocation(messages_, *settings_, program_folder_);
}

std::string ProgramSteps::StartFailureAdvice(bool opened_by_user) {
  return arrevance::StartFailureAdvice(!opened_by_user && !database_named_, *settings_, program_folder_);
}

bool ProgramSteps::StartDatabase(const std::string& path) {
  checks_.clear();
  summary_.reset();
  completed_ = false;
  since_line_.clear();
  history_messages_.clear();
  notes_.reset();
  file_line_.clear();
  // Named on the command line or opened in the window, or else the
  // settings' choice.
  path_named_ = database_named_.has_value() || !path_.empty();
  path_ = path;
  return arrevance::StartDatabase(database_, path);
}

std::string ProgramSteps::CheckVariances(AnalysisContext& context, ProgressObserver& progress) {
  assert(database_.IsOpen());
  CheckHistoryRun history(HistoryRequest{keep_history_, {history::Baseline::Kind::kLast, 0}}, database_, true);
  VarianceCheckResult result = RunVarianceCheck(database_, context, &progress);
  const std::time_t checked_at = clock_.Now();
  file_line_ = arrevance::FileLine(history.Fingerprint());
  if (history.keeps()) {
    std::vector<std::string> notes;
    if (result.completed()) {
      notes_ = FindDataNotes(database_, context, result.checks, LocaleDecimalSeparator());
      notes = NoteLines(*notes_);
    }
    history.Record(result, notes, checked_at, path_,
                   path_named_ ? history::DatabaseChoice::kNamed : history::DatabaseChoice::kSettings);
    history_messages_ = history.outcome().messages;
    const std::vector<std::string> since = history.SinceLines(LocaleDecimalSeparator());
    if (!since.empty()) since_line_ = since.front();
  }
  completed_ = result.completed();
  summary_ = SummariseCheck(result);
  checks_ = std::move(result.checks);
  return result.report;
}

std::vector<TenancyCheck> ProgramSteps::Variances() const {
  std::vector<TenancyCheck> variances;
  for (const TenancyCheck& check : checks_) {
    if (check.Differs()) variances.push_back(check);
  }
  return variances;
}

DataNotes ProgramSteps::FindNotes(const AnalysisContext& context) {
  assert(completed_ && database_.IsOpen());
  // Found once for the record already, on the same check and context.
  if (notes_) return *notes_;
  return FindDataNotes(database_, context, checks_, LocaleDecimalSeparator());
}

std::optional<std::filesystem::path> ProgramSteps::HistoryFile() const {
  if (!keep_history_) return std::nullopt;
  return history::HistoryPath();
}

std::string ProgramSteps::HistoryDatabasePath() const { return history::AbsoluteDatabasePath(path_); }

ExplainResult ProgramSteps::ExplainTenancy(const AnalysisContext& context, std::string_view reference) {
  assert(database_.IsOpen());
  return arrevance::ExplainTenancy(database_, context, reference);
}

}  // namespace arrevance
