// One check's share of the audit history, for the run without a window and
// the window alike: the fingerprint of the database file taken alongside the
// check (through the handle the check reads by), the record of the check
// written once it is done, and the comparison with an earlier check. The
// history is the program's own (history/check_history.h); whatever befalls
// it, the check's report and exit status are those of a run without it, and
// the user is told once, in one line each.
//
// Thread-safety: one run, one thread (the fingerprint's own thread is its
// business).
#ifndef ARREVANCE_APP_CHECK_HISTORY_RUN_H_
#define ARREVANCE_APP_CHECK_HISTORY_RUN_H_

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/variance_check.h"
#include "app/command_line.h"
#include "data/database.h"
#include "history/check_history.h"
#include "history/fingerprint.h"

namespace arrevance {

// What the command line (or the window) asks of the history.
struct HistoryRequest {
  bool keep = true;  // false: --no-history, the history file is not touched
  history::Baseline baseline;
};

// What the command line asks of the history.
HistoryRequest HistoryRequestOf(const CommandLine& line);

// The two lines a report carries to tie it to the program and the file:
//   Program: arrevance 0.1.0
//   File: 1048576 bytes, SHA-256 <64 hex digits>
// or, when no fingerprint could be taken, "File: fingerprint not taken (" +
// the reason + ")".
std::string ProgramLine();
std::string FileLine(const history::FingerprintResult& fingerprint);

class CheckHistoryRun {
 public:
  // Starts the fingerprint when the history is kept or fingerprint_wanted
  // (a report that shows it). REQUIRES: database has been started.
  CheckHistoryRun(HistoryRequest request, const SharedDatabase& database, bool fingerprint_wanted);
  CheckHistoryRun(const CheckHistoryRun&) = delete;
  CheckHistoryRun& operator=(const CheckHistoryRun&) = delete;

  // Whether the notes on the data are needed for the record.
  bool keeps() const { return request_.keep; }

  // Waits for the fingerprint once the check is done (later calls give the
  // same).
  const history::FingerprintResult& Fingerprint();

  // Records the check (after Fingerprint()); nothing when the history is
  // not kept. The messages for the user, and the comparison asked for, are
  // then in outcome().
  void Record(const VarianceCheckResult& result, const std::vector<std::string>& notes, std::time_t checked_at,
              const std::string& database_path, history::DatabaseChoice chosen_by);

  const history::RecordOutcome& outcome() const { return outcome_; }
  // The lines to print after the report: the comparison, or the line saying
  // there is none.
  std::vector<std::string> SinceLines(char decimal_separator) const;

 private:
  HistoryRequest request_;
  std::unique_ptr<history::FingerprintTask> task_;
  std::optional<history::FingerprintResult> fingerprint_;
  history::RecordOutcome outcome_;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_CHECK_HISTORY_RUN_H_
