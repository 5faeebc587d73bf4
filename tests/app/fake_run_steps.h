// FakeRunSteps stands in for the program's steps so that the window's own
// behaviour can be tested alone: it answers each step as its Script says and
// writes every step, and every message box it is asked to show, to one
// journal, in order. Its messages go through a real MessageBoxSink whose
// answerer reads each box and dismisses it.
#ifndef ARREVANCE_TESTS_APP_FAKE_RUN_STEPS_H_
#define ARREVANCE_TESTS_APP_FAKE_RUN_STEPS_H_

#include <QStringList>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/message_box_sink.h"
#include "app/window/run_steps.h"

namespace arrevance {

struct Script {
  std::string path = "/srv/ostrelle/property.mdb";
  bool opens = true;
  std::string report = "No variances found in your database";
  // Run inside the step, before it answers (to show a message or throw).
  std::function<void(MessageSink&)> during_resolve;
  std::function<void(MessageSink&)> during_start;
  std::function<void(MessageSink&)> during_check;
  // Run inside the check after during_check, with the window's observer.
  std::function<void(MessageSink&, ProgressObserver&)> during_check_progress;
  // What the check listed, and the explanation of one of them.
  std::vector<TenancyCheck> variances;
  bool completed = true;
  // The check's summary, and the notes on the data found after it.
  std::optional<CheckSummary> summary;
  DataNotes notes;
  // Opened from the window (Open..., a dropped file): path -> whether it opens.
  std::function<bool(const std::string& path)> opens_path;
  std::function<ExplainResult(std::string_view reference)> explain;
  // What the audit history says after the check, and where it is.
  std::string since_line;
  std::vector<std::string> history_messages;
  std::optional<std::filesystem::path> history_file;
  // The tenants' names by reference, and the parties and notes of the
  // tenancy explained.
  std::map<std::string, std::string> names;
  TenancyParties parties;
  DataNotes tenancy_notes;
};

class FakeRunSteps : public RunSteps {
 public:
  // journal receives "resolve", "start <path>", "check", "explain <reference>",
  // "advice" and "box <text>". Finding the notes, which follows every
  // completed check, is not written to it.
  FakeRunSteps(Script script, std::shared_ptr<QStringList> journal);

  MessageSink& messages() override { return messages_; }
  std::string ResolveDatabaseLocation() override;
  bool StartDatabase(const std::string& path) override;
  std::string CheckVariances(AnalysisContext& context, ProgressObserver& progress) override;
  std::string StartFailureAdvice(const std::string& path, bool opened_by_user) override;
  std::string NoDatabaseLine(const std::string& path, bool opened_by_user) override;
  bool CheckCompleted() const override { return checked_ && script_.completed; }
  std::vector<TenancyCheck> Variances() const override;
  std::optional<CheckSummary> Summary() const override;
  std::map<std::string, std::string> TenantNames() override { return script_.names; }
  TenancyParties FindTenancyParties(std::string_view) override { return script_.parties; }
  DataNotes FindTenancyNotes(const AnalysisContext&, std::string_view, std::size_t) override {
    return script_.tenancy_notes;
  }
  DataNotes FindNotes(const AnalysisContext& context) override;
  ExplainResult ExplainTenancy(const AnalysisContext& context, std::string_view reference) override;
  std::string SinceLine() const override { return checked_ ? script_.since_line : std::string(); }
  std::vector<std::string> HistoryMessages() const override {
    return checked_ ? script_.history_messages : std::vector<std::string>{};
  }
  std::optional<std::filesystem::path> HistoryFile() const override { return script_.history_file; }
  std::string HistoryDatabasePath() const override { return script_.path; }

 private:
  Script script_;
  std::shared_ptr<QStringList> journal_;
  MessageBoxSink messages_;
  bool checked_ = false;
  bool started_once_ = false;
};

}  // namespace arrevance

#endif  // ARREVANCE_TESTS_APP_FAKE_RUN_STEPS_H_
