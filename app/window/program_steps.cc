/*
 * Carries a run from choosing the database through opening and checking it to answering questions
 * about the result. StartDatabase comes first and clears what the previous run left;
 * CheckVariances then needs the open database and fills the checks, summary, arrears, notes and
 * history lines together. The accessors return that stored state, while the tenancy queries read
 * the open database again. A path named at construction takes the place of the settings' choice
 * throughout.
 */
#include "app/window/program_steps.h"

#include <cassert>
#include <utility>

#include "analysis/property_start.h"
#include "analysis/tenancy_details.h"
#include "analysis/variance_check.h"
#include "app/check_history_run.h"
#include "app/headless.h"
#include "app/notes_text.h"
#include "base/money.h"
#include "settings/database_location.h"

namespace arrevance {

// The reporter is given the members messages_ and program_folder_, not the setting's fields, which
// have been moved from by then. Members are initialised in the order the class declares them, so
// those two must stay declared before reporter_, and reporter_ before database_.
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

std::string ProgramSteps::StartFailureAdvice(const std::string& path, bool opened_by_user) {
  // A file the user opened counts as the named one, even when another was named at construction.
  const std::optional<std::string> named = opened_by_user ? std::optional<std::string>(path) : database_named_;
  return arrevance::StartFailureAdvice(named, true, *settings_, program_folder_);
}

std::string ProgramSteps::NoDatabaseLine(const std::string& path, bool opened_by_user) {
  return arrevance::NoDatabaseLine(path, !opened_by_user && !database_named_);
}

bool ProgramSteps::StartDatabase(const std::string& path) {
  // Everything is cleared before the opening is tried, so a failed start can't leave the last
  // database's results on show.
  checks_.clear();
  summary_.reset();
  arrears_ = CollectedArrears{};
  completed_ = false;
  since_line_.clear();
  history_messages_.clear();
  notes_.reset();
  file_line_.clear();
  // Named on the command line or opened in the window, or else the
  // settings' choice.
  path_named_ = database_named_.has_value() || !path_.empty();
  // Stored only after path_named_ has been worked out, which reads the old value: with no database
  // named at construction, the first start finds path_ empty and counts as the settings' choice,
  // and a later start counts as named.
  path_ = path;
  return StartPropertyDatabase(database_, path);
}

std::string ProgramSteps::CheckVariances(AnalysisContext& context, ProgressObserver& progress) {
  assert(database_.IsOpen());
  // From one state of the file, started again when it changed under it.
  const AnalysisContext before = context;
  std::optional<CheckHistoryRun> history;
  AgeingCollector ageing;
  std::vector<std::string> notes;
  VarianceCheckResult result = ReadOneState(database_, path_, [&] {
    // This function may run more than once, so each try puts back the caller's context and empties
    // whatever an abandoned try had gathered. Without that, ageing figures or notes from two
    // states of the file could mix.
    context = before;
    ageing = AgeingCollector{};
    notes.clear();
    notes_.reset();
    // The fingerprint is taken of the state this try reads.
    history.reset();
    history.emplace(HistoryRequest{keep_history_, {history::Baseline::Kind::kLast, 0}}, database_, true);
    VarianceCheckResult read = RunVarianceCheck(database_, context, &progress, &ageing);
    // Notes are looked for here only when they will go into the record; otherwise notes_ stays
    // empty and FindNotes does the work when asked.
    if (read.completed() && history->keeps()) {
      notes_ = FindDataNotes(database_, context, read.checks, LocaleDecimalSeparator());
      notes = NoteLines(*notes_);
    }
    return read;
  });
  const std::time_t checked_at = clock_.Now();
  // history is filled only inside the function above, so this relies on ReadOneState having run
  // it, and it describes the last try.
  file_line_ = arrevance::FileLine(history->Fingerprint());
  if (history->keeps()) {
    history->Record(result, notes, checked_at, path_,
                    path_named_ ? history::DatabaseChoice::kNamed : history::DatabaseChoice::kSettings);
    history_messages_ = history->outcome().messages;
    const std::vector<std::string> since = history->SinceLines(LocaleDecimalSeparator());
    // Only the first of the lines is kept for the window.
    if (!since.empty()) since_line_ = since.front();
  }
  completed_ = result.completed();
  arrears_ = CollectedArrears{};
  // A check that didn't complete leaves the arrears empty instead of partly collected.
  if (completed_) {
    // Names that could not be read (reported) leave the arrears without them.
    if (!ReadTenantNames(database_, ageing.collected()).read()) ageing.collected().has_tenant_names = false;
    arrears_ = std::move(ageing.collected());
  }
  // The summary must be taken before the checks are moved out of result on the next line.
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

std::map<std::string, std::string> ProgramSteps::TenantNames() {
  assert(database_.IsOpen());
  return arrevance::TenantNames(database_);
}

TenancyParties ProgramSteps::FindTenancyParties(std::string_view reference) {
  assert(database_.IsOpen());
  return arrevance::FindTenancyParties(database_, reference);
}

DataNotes ProgramSteps::FindTenancyNotes(const AnalysisContext& context, std::string_view reference,
                                         std::size_t period_count) {
  assert(database_.IsOpen());
  return arrevance::FindTenancyNotes(database_, context, reference, period_count, LocaleDecimalSeparator());
}

DataNotes ProgramSteps::FindNotes(const AnalysisContext& context) {
  assert(completed_ && database_.IsOpen());
  // Found once for the record already, on the same check and context.
  if (notes_) return *notes_;
  // Reached when the check was made without keeping history; the answer isn't stored, so each such
  // call searches again.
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
