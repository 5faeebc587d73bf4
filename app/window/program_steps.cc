#include "app/window/program_steps.h"

#include <cassert>
#include <utility>

#include "analysis/property_start.h"
#include "analysis/tenancy_details.h"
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

std::string ProgramSteps::StartFailureAdvice(const std::string& path, bool opened_by_user) {
  const std::optional<std::string> named = opened_by_user ? std::optional<std::string>(path) : database_named_;
  return arrevance::StartFailureAdvice(named, true, *settings_, program_folder_);
}

std::string ProgramSteps::NoDatabaseLine(const std::string& path, bool opened_by_user) {
  return arrevance::NoDatabaseLine(path, !opened_by_user && !database_named_);
}

bool ProgramSteps::StartDatabase(const std::string& path) {
  checks_.clear();
  summary_.reset();
  completed_ = false;
  return StartPropertyDatabase(database_, path);
}

std::string ProgramSteps::CheckVariances(AnalysisContext& context, ProgressObserver& progress) {
  assert(database_.IsOpen());
  VarianceCheckResult result = RunVarianceCheck(database_, context, &progress);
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
  return FindDataNotes(database_, context, checks_, LocaleDecimalSeparator());
}

ExplainResult ProgramSteps::ExplainTenancy(const AnalysisContext& context, std::string_view reference) {
  assert(database_.IsOpen());
  return arrevance::ExplainTenancy(database_, context, reference);
}

}  // namespace arrevance
