// ProgramSteps are the window's run on the real settings and database file:
// the settings choose the file, the data-access routines open it and the
// variance check reads it. They hold, for the program's life, the message
// boxes, the error reporter and the shared database that StartDatabase
// fills; the window that owns them owns all of that.
#ifndef ARREVANCE_APP_WINDOW_PROGRAM_STEPS_H_
#define ARREVANCE_APP_WINDOW_PROGRAM_STEPS_H_

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/window/message_box_sink.h"
#include "app/window/run_steps.h"
#include "base/clock.h"
#include "data/database.h"
#include "errors/error_report.h"
#include "settings/settings_store.h"

namespace arrevance {

struct ProgramSetting {
  // Must outlive the steps.
  const Clock& clock;
  // The folder of the running program: where the database sits in a
  // stand-alone installation and where the error log goes.
  std::filesystem::path program_folder;
  // REQUIRES: not null.
  std::unique_ptr<SettingsStore> settings;
  // Answers the message boxes instead of the user (tests); none shows them.
  MessageBoxSink::Answerer answerer;
  // The database named on the command line: opened as it is, without
  // consulting the settings. None: the settings choose.
  std::optional<std::string> database = std::nullopt;
  // Whether each check is recorded in the audit history (--no-history: no).
  bool keep_history = true;
};

class ProgramSteps : public RunSteps {
 public:
  explicit ProgramSteps(ProgramSetting setting);

  MessageSink& messages() override { return messages_; }
  // The boxes' sink, to centre them on the window.
  MessageBoxSink& message_boxes() { return messages_; }

  std::string ResolveDatabaseLocation() override;
  bool StartDatabase(const std::string& path) override;
  std::string StartFailureAdvice(const std::string& path, bool opened_by_user) override;
  std::string NoDatabaseLine(const std::string& path, bool opened_by_user) override;
  std::string CheckVariances(AnalysisContext& context, ProgressObserver& progress) override;
  bool CheckCompleted() const override { return completed_; }
  std::vector<TenancyCheck> Variances() const override;
  std::optional<CheckSummary> Summary() const override { return summary_; }
  std::map<std::string, std::string> TenantNames() override;
  const CollectedArrears& Arrears() const override { return arrears_; }
  TenancyParties FindTenancyParties(std::string_view reference) override;
  DataNotes FindTenancyNotes(const AnalysisContext& context, std::string_view reference,
                             std::size_t period_count) override;
  DataNotes FindNotes(const AnalysisContext& context) override;
  ExplainResult ExplainTenancy(const AnalysisContext& context, std::string_view reference) override;
  std::string SinceLine() const override { return since_line_; }
  std::vector<std::string> HistoryMessages() const override { return history_messages_; }
  std::optional<std::filesystem::path> HistoryFile() const override;
  std::string FileLine() const override { return file_line_; }
  std::string HistoryDatabasePath() const override;

 private:
  MessageBoxSink messages_;
  std::filesystem::path program_folder_;
  std::unique_ptr<SettingsStore> settings_;
  std::optional<std::string> database_named_;
  ErrorReporter reporter_;
  SharedDatabase database_;
  // Every open tenancy the last check checked, in the report's order.
  std::vector<TenancyCheck> checks_;
  std::optional<CheckSummary> summary_;
  CollectedArrears arrears_;
  bool completed_ = false;
  // The audit history of the last check.
  const Clock& clock_;
  bool keep_history_;
  std::string path_;  // the database last started
  bool path_named_ = false;
  std::string since_line_;
  std::vector<std::string> history_messages_;
  std::string file_line_;
  // The notes the last check's record holds, found once for it and the window.
  std::optional<DataNotes> notes_;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_PROGRAM_STEPS_H_
