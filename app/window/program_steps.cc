#include "app/window/program_steps.h"

#include <cassert>
#include <utility>

#include "analysis/variance_check.h"
#include "settings/database_location.h"

namespace arrevance {

ProgramSteps::ProgramSteps(ProgramSetting setting)
    : messages_(std::move(setting.answerer)),
      program_folder_(std::move(setting.program_folder)),
      settings_(std::move(setting.settings)),
      reporter_(messages_, setting.clock, program_folder_),
      database_(reporter_) {
  assert(settings_ != nullptr);
}

std::string ProgramSteps::ResolveDatabaseLocation() {
  return arrevance::ResolveDatabaseLocation(messages_, *settings_, program_folder_);
}

bool ProgramSteps::StartDatabase(const std::string& path) { return arrevance::StartDatabase(database_, path); }

std::string ProgramSteps::CheckVariances(AnalysisContext& context, ProgressObserver& progress) {
  assert(database_.IsOpen());
  VarianceCheckResult result = RunVarianceCheck(database_, context, &progress);
  variances_.clear();
  for (TenancyCheck& check : result.checks) {
    if (check.Differs()) variances_.push_back(std::move(check));
  }
  return result.report;
}

ExplainResult ProgramSteps::ExplainTenancy(const AnalysisContext& context, std::string_view reference) {
  assert(database_.IsOpen());
  return arrevance::ExplainTenancy(database_, context, reference);
}

}  // namespace arrevance
