// What a check leaves in the audit history, and what the history says back:
// the record of a completed or failed check made from its result
// (MakeCheckRecord), written to the history file (RecordCheck) with the
// earlier check it is compared with found first, and every fault of the
// history file turned into one sentence for the user: the check itself,
// its report and its exit status never depend on the history.
//
// Where the history is: the file ARREVANCE_HISTORY names, or else
// history.sqlite3 in the user's data folder ($XDG_DATA_HOME/arrevance,
// ~/.local/share/arrevance; %LOCALAPPDATA%\Arrevance on Windows).
#ifndef ARREVANCE_HISTORY_CHECK_HISTORY_H_
#define ARREVANCE_HISTORY_CHECK_HISTORY_H_

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/variance_check.h"
#include "history/check_comparison.h"
#include "history/check_record.h"
#include "history/fingerprint.h"
#include "history/history_store.h"

namespace arrevance::history {

// The history file to use; nullopt when none can be named (no home folder).
std::optional<std::filesystem::path> HistoryPath();

// The database's path as the history keeps it: absolute, made normal
// (".." and "." taken out), not following links.
std::string AbsoluteDatabasePath(const std::string& path);

// Times as the history keeps them (check_record.h).
std::string UtcStamp(std::time_t t);    // "YYYY-MM-DDTHH:MM:SSZ"
std::string LocalStamp(std::time_t t);  // "YYYY-MM-DD HH:MM:SS", the local time

// What is known of a check besides its result.
struct CheckCircumstances {
  std::time_t checked_at = 0;
  std::string program_version;
  std::string database_path;  // as it was opened
  DatabaseChoice chosen_by = DatabaseChoice::kNamed;
  FingerprintResult fingerprint;  // failure kUnreadable when none was taken
};

// The record of a completed check (its figures, variances and notes), or of
// one that could not be completed (failure: its report).
CheckRecord MakeCheckRecord(const VarianceCheckResult& result, const std::vector<std::string>& notes,
                            const CheckCircumstances& circumstances);

// The tenancies that differed at earlier and agree among checks_now, with
// the figure they agree at.
std::vector<RecordedAgreement> AgreementsSince(const CheckRecord& earlier, std::span<const TenancyCheck> checks_now);

// Which earlier check a recorded check is compared with.
struct Baseline {
  enum class Kind { kNone, kLast, kChosen };
  Kind kind = Kind::kNone;
  std::int64_t check_id = 0;  // kChosen
};

struct RecordOutcome {
  bool recorded = false;  // record.id is then set
  CheckRecord record;
  // Whether the history could be read for the earlier check.
  bool read = false;
  // This check compared with the earlier one the baseline asked for, when
  // there is one.
  std::optional<CheckComparison> comparison;
  // What to tell the user, once (nothing when all went well): a fault of the
  // history file, a damaged file moved aside, a chosen check not found.
  std::vector<std::string> messages;
};

// Records record in the history at path, after reading the earlier check
// baseline asks for; checks_now are the completed check's tenancies (for the
// agreements kept with it). now stamps a damaged file moved aside.
RecordOutcome RecordCheck(const std::filesystem::path& path, CheckRecord record,
                          std::span<const TenancyCheck> checks_now, const Baseline& baseline, std::time_t now,
                          const StoreOptions& options = {});

// The sentence for a fault of the history at path; recording tells whether
// a check was being recorded ("the check was not recorded") or the history
// read.
std::string ProblemText(const std::filesystem::path& path, const StoreStatus& status, bool recording);

// The comparison the user asked for after a check: its lines, or the line
// saying there is nothing to compare with.
std::vector<std::string> SinceLines(const RecordOutcome& outcome, const Baseline& baseline, char decimal_separator);

}  // namespace arrevance::history

#endif  // ARREVANCE_HISTORY_CHECK_HISTORY_H_
