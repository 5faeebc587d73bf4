#include "app/window/program_steps.h"

#include <cassert>
#include <utility>

#include "analysis/variance_check.h"
#include "app/headless.h"
#include "base/money.h"
#include "settings/database_location.h"

namespace arrevance {

ProgramSteps::ProgramSteps(ProgramSetting setting)
    : messages_(std::move(setting.answerer)),
      program_folder_(std::move(setting.program_folder)),
      settings_(std::move(setting.settings)),
      database_named_(std::move(setting.database)),
      reporter_(messages_, setting.clock, program_folder_),
      database_(reporter_) {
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
  path_ = path;
  return arrevance::StartDatabase(database_, path);
}

std::string ProgramSteps::CheckVariances(AnalysisContext& context, ProgressObserver& progress) {
  assert(database_.IsOpen());
  // From one state of the file, started again when it changed under it.
  const AnalysisContext before = context;
  VarianceCheckResult result = ReadOneState(database_, path_, [&] {
    context = before;
    return RunVarianceCheck(database_, context, &progress);
  });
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
  return FindDataNotes(database_, context, checks_, LocaleDecimalSeparator());
}

ExplainResult ProgramSteps::ExplainTenancy(const AnalysisContext& context, std::string_view reference) {
  assert(database_.IsOpen());
  return arrevance::ExplainTenancy(database_, context, reference);
}

}  // namespace arrevance
