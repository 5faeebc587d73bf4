/*
 * Answers the window's steps from a Script and journals most of them, so that a test can read back
 * which steps ran and in what order. A step writes its own entry before it runs its hook, so the
 * boxes a hook shows come after the step they belong to. StartDatabase clears checked_ and
 * CheckVariances sets it at its end, and most of the check's results are withheld while it is
 * false.
 */
#include "tests/app/fake_run_steps.h"

#include <QMessageBox>
#include <utility>

namespace arrevance {

FakeRunSteps::FakeRunSteps(Script script, std::shared_ptr<QStringList> journal)
    : script_(std::move(script)),
      journal_(std::move(journal)),
      messages_([journal = journal_](QMessageBox& box) { journal->append("box " + box.text()); }) {}

std::string FakeRunSteps::ResolveDatabaseLocation() {
  journal_->append("resolve");
  if (script_.during_resolve) script_.during_resolve(messages_);
  return script_.path;
}

bool FakeRunSteps::StartDatabase(const std::string& path) {
  journal_->append("start " + QString::fromStdString(path));
  // Cleared before the hook, so a start that throws or fails leaves no earlier check's results to
  // be read.
  checked_ = false;
  if (script_.during_start) script_.during_start(messages_);
  const bool first = !started_once_;
  started_once_ = true;
  // The first start answers opens; later ones ask opens_path, if it is set.
  if (!first && script_.opens_path) return script_.opens_path(path);
  return script_.opens;
}

std::string FakeRunSteps::NoDatabaseLine(const std::string& path, bool opened_by_user) {
  return (opened_by_user ? "Not opened: " : "Not found: ") + path;
}

std::string FakeRunSteps::StartFailureAdvice(const std::string& /*path*/, bool opened_by_user) {
  journal_->append(opened_by_user ? "advice opened" : "advice");
  return opened_by_user ? "Name another database." : "Name a database.";
}

std::string FakeRunSteps::CheckVariances(AnalysisContext& context, ProgressObserver& progress) {
  journal_->append("check");
  context.RentGroup = "RENT";
  context.PECGroups = "('PEC')";
  if (script_.during_check) script_.during_check(messages_);
  if (script_.during_check_progress) script_.during_check_progress(messages_, progress);
  // Set after both hooks, so a check that throws does not count as completed.
  checked_ = true;
  return script_.report;
}

std::vector<TenancyCheck> FakeRunSteps::Variances() const {
  return checked_ ? script_.variances : std::vector<TenancyCheck>{};
}

std::optional<CheckSummary> FakeRunSteps::Summary() const { return CheckCompleted() ? script_.summary : std::nullopt; }

DataNotes FakeRunSteps::FindNotes(const AnalysisContext&) {
  if (!CheckCompleted()) qFatal("the notes are found only after a completed check");
  return script_.notes;
}

ExplainResult FakeRunSteps::ExplainTenancy(const AnalysisContext&, std::string_view reference) {
  journal_->append("explain " + QString::fromUtf8(reference.data(), static_cast<qsizetype>(reference.size())));
  if (script_.explain) return script_.explain(reference);
  return ExplainResult{};
}

}  // namespace arrevance
