// RunSteps is what the main window runs the program with: the message boxes,
// the choice of database file, opening it, the variance check, and the
// explanation of one tenancy once the check has run, with the check's
// summary and the notes on the data. The
// program's own steps (program_steps.h) do this on the real settings and
// database and hold the shared database for the program's life; the window
// owns its RunSteps.
#ifndef ARREVANCE_APP_WINDOW_RUN_STEPS_H_
#define ARREVANCE_APP_WINDOW_RUN_STEPS_H_

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/ageing.h"
#include "analysis/analysis_context.h"
#include "analysis/check_summary.h"
#include "analysis/data_notes.h"
#include "analysis/explanation.h"
#include "analysis/progress.h"
#include "analysis/tenancy_details.h"
#include "analysis/variance_check.h"
#include "errors/message_sink.h"

namespace arrevance {

class RunSteps {
 public:
  virtual ~RunSteps() = default;

  // Where every message of the run is shown.
  virtual MessageSink& messages() = 0;

  // The path of the database file to open; may show a warning first.
  virtual std::string ResolveDatabaseLocation() = 0;

  // Opens the database at path for the rest of the program, or until
  // another is opened; false when it could not be opened (the failure has
  // been reported by then).
  virtual bool StartDatabase(const std::string& path) = 0;

  // What the window says, in its last box, after the database at path could
  // not be started: where it was looked for when the settings chose it, or
  // that path could not be opened, and how to choose one in the window.
  // opened_by_user: the user opened that file in the window.
  virtual std::string StartFailureAdvice(const std::string& path, bool opened_by_user) = 0;

  // The one line the window shows while, after that, no database is open.
  virtual std::string NoDatabaseLine(const std::string& path, bool opened_by_user) = 0;

  // The report of the variance check on the open database; sets context.
  // progress hears how far the check has got.
  // REQUIRES: StartDatabase has returned true.
  virtual std::string CheckVariances(AnalysisContext& context, ProgressObserver& progress) = 0;

  // Whether the last CheckVariances checked every open tenancy (its report
  // lists the variances, or says there are none); false before it.
  virtual bool CheckCompleted() const = 0;

  // The tenancies the last CheckVariances listed, in the report's order;
  // none before it, or when it could not be completed.
  virtual std::vector<TenancyCheck> Variances() const = 0;

  // The summary of the last CheckVariances over every open tenancy it
  // checked (check_summary.h); nothing before it, or when it could not be
  // completed.
  virtual std::optional<CheckSummary> Summary() const = 0;

  // The tenants' names by tenancy reference on the open database, where its
  // tenancy table holds them (tenancy_details.h).
  // REQUIRES: StartDatabase has returned true.
  virtual std::map<std::string, std::string> TenantNames() = 0;
  // The arrears of the open tenancies as the last CheckVariances found them
  // on their schedules, with the tenants' names (ageing.h), for the view of
  // arrears by age; none before it, or when it could not be completed.
  virtual const CollectedArrears& Arrears() const {
    static const CollectedArrears kNone;
    return kNone;
  }

  // The parties of the tenancy reference (tenancy_details.h), for its
  // statement.
  // REQUIRES: StartDatabase has returned true.
  virtual TenancyParties FindTenancyParties(std::string_view reference) = 0;

  // The notes on one tenancy's data, as --explain prints them
  // (data_notes.h), with the context the check set.
  // REQUIRES: StartDatabase has returned true.
  virtual DataNotes FindTenancyNotes(const AnalysisContext& context, std::string_view reference,
                                     std::size_t period_count) = 0;

  // The notes on the open database after the last CheckVariances
  // (data_notes.h), with the context it set.
  // REQUIRES: CheckCompleted().
  virtual DataNotes FindNotes(const AnalysisContext& context) = 0;

  // What the audit history (check_history_run.h) says after the last
  // CheckVariances: the first line of its comparison with the last check of
  // the same database ("Since the check of ..."), or empty; the faults of
  // the history file, one sentence each, for the status line; the file the
  // history is kept in (none: no history, nothing to list); the report's
  // line of the file's fingerprint ("File: ...", or empty).
  virtual std::string SinceLine() const { return {}; }
  virtual std::vector<std::string> HistoryMessages() const { return {}; }
  virtual std::optional<std::filesystem::path> HistoryFile() const { return std::nullopt; }
  virtual std::string FileLine() const { return {}; }
  // The path of the last database started, as the history keeps it.
  virtual std::string HistoryDatabasePath() const { return {}; }

  // The explanation of one open tenancy on the open database, with the
  // context the check set.
  // REQUIRES: StartDatabase has returned true.
  virtual ExplainResult ExplainTenancy(const AnalysisContext& context, std::string_view reference) = 0;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_RUN_STEPS_H_
