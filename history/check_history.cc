/*
 * Turns the result of a check into a history record, stores it, and words what the user is told
 * about it. MakeCheckRecord flattens the result and its circumstances into text and counts.
 * RecordCheck opens the store, reads the earlier checks, works out the agreements and the
 * comparison, and writes the record last, because once written it would itself be the newest
 * completed check. Store failures come back as sentences in the outcome's messages, and
 * SinceLines, called afterwards on that outcome, adds nothing where a message has already
 * explained the gap.
 */
#include "history/check_history.h"

#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "analysis/check_summary.h"
#include "platform/system.h"

namespace arrevance::history {

namespace {

// Pads to two digits, so 7 gives "07" and the stamps keep a fixed width. snprintf cuts off what
// does not fit, so a large n cannot write past text.
std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Gives a form such as 20261219-073319, without the colons that Windows does not allow in a file
// name.
std::string FileNameStamp(std::time_t t) {
  const std::tm local = platform::LocalTime(t);
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 give 2026 and 12.
  return std::to_string(local.tm_year + 1900) + TwoDigits(local.tm_mon + 1) + TwoDigits(local.tm_mday) + "-" +
         TwoDigits(local.tm_hour) + TwoDigits(local.tm_min) + TwoDigits(local.tm_sec);
}

std::string MoneyText(Money amount) { return amount.ToText('.'); }

bool Damaged(const StoreStatus& status) { return status.problem == StoreProblem::kDamaged; }

}  // namespace

std::optional<std::filesystem::path> HistoryPath() {
  // A variable that is set but empty counts as not set, and the data folder is used.
  if (const std::optional<std::string> named = platform::GetEnvironment("ARREVANCE_HISTORY");
      named && !named->empty()) {
    return platform::PathFromUtf8(*named);
  }
  const std::filesystem::path folder = platform::UserDataFolder("arrevance", "Arrevance");
  if (folder.empty()) return std::nullopt;
  return folder / "history.sqlite3";
}

// The result is the key under which LastCompleted finds earlier checks of the same database,
// compared as text. Changing how it is formed would cut a database off from its recorded checks.
// When no absolute path can be made, the path is kept as it was given.
std::string AbsoluteDatabasePath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(platform::PathFromUtf8(path), error);
  if (error) return path;
  return platform::Utf8FromPath(absolute.lexically_normal());
}

std::string UtcStamp(std::time_t t) {
  using namespace std::chrono;
  const sys_seconds at{seconds{t}};
  // floor goes to the earlier day also before 1970: t = -1 gives 1969-12-31 and leaves 86399
  // seconds, 23:59:59. A plain cast would round towards zero and leave a negative time of day.
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{at - day};
  return std::to_string(static_cast<int>(date.year())) + "-" + TwoDigits(static_cast<int>(unsigned(date.month()))) +
         "-" + TwoDigits(static_cast<int>(unsigned(date.day()))) + "T" +
         TwoDigits(static_cast<int>(time.hours().count())) + ":" + TwoDigits(static_cast<int>(time.minutes().count())) +
         ":" + TwoDigits(static_cast<int>(time.seconds().count())) + "Z";
}

std::string LocalStamp(std::time_t t) {
  const std::tm local = platform::LocalTime(t);
  return std::to_string(local.tm_year + 1900) + "-" + TwoDigits(local.tm_mon + 1) + "-" + TwoDigits(local.tm_mday) +
         " " + TwoDigits(local.tm_hour) + ":" + TwoDigits(local.tm_min) + ":" + TwoDigits(local.tm_sec);
}

// The record's id stays 0, as HistoryStore::Record requires. The fingerprint is copied before the
// result is looked at, so a failed check also says which file it met.
CheckRecord MakeCheckRecord(const VarianceCheckResult& result, const std::vector<std::string>& notes,
                            const CheckCircumstances& circumstances) {
  CheckRecord record;
  record.checked_at_utc = UtcStamp(circumstances.checked_at);
  record.checked_at_local = LocalStamp(circumstances.checked_at);
  record.program_version = circumstances.program_version;
  record.database_path = AbsoluteDatabasePath(circumstances.database_path);
  record.chosen_by = circumstances.chosen_by;
  if (const std::optional<FileFingerprint>& fingerprint = circumstances.fingerprint.fingerprint) {
    record.file_size = fingerprint->size;
    // The time comes from the state kept with the digest, not from a new look at the file, so
    // size, time and digest describe the same bytes.
    record.file_modified_utc =
        UtcStamp(static_cast<std::time_t>(platform::UnixSecondsOfFileTime(fingerprint->state.modified)));
    record.file_sha256 = fingerprint->sha256;
  }
  record.completed = result.completed();
  // A failed check ends here: its counts stay 0, its totals absent, its lists empty, and the notes
  // passed in are not kept.
  if (!record.completed) {
    record.failure = result.report;
    return record;
  }
  const CheckSummary summary = SummariseChecks(result.checks);
  record.tenancies_checked = summary.checked;
  record.variance_count = summary.differ;
  if (summary.recorded) record.recorded_total = MoneyText(*summary.recorded);
  if (summary.calculated) record.calculated_total = MoneyText(*summary.calculated);
  for (const TenancyCheck& check : result.checks) {
    // The order of result.checks is kept, and the store numbers the variances by it.
    if (check.Differs()) {
      record.variances.push_back({check.reference, MoneyText(check.stored), MoneyText(check.calculated)});
    }
  }
  record.notes = notes;
  return record;
}

// If A and B differed earlier and now A agrees, B still differs and C agrees, only A is returned.
// A tenancy that is no longer among checks_now is left out, since nothing shows that it agrees.
std::vector<RecordedAgreement> AgreementsSince(const CheckRecord& earlier, std::span<const TenancyCheck> checks_now) {
  std::unordered_set<std::string> differed;
  for (const RecordedVariance& variance : earlier.variances) differed.insert(variance.reference);
  std::vector<RecordedAgreement> agreements;
  for (const TenancyCheck& check : checks_now) {
    // erase both tests and removes, so a reference that occurs twice is listed once; the
    // agreements table takes a reference only once for each check.
    if (!check.Differs() && differed.erase(check.reference) > 0) {
      agreements.push_back({check.reference, MoneyText(check.stored)});
    }
  }
  return agreements;
}

std::string ProblemText(const std::filesystem::path& path, const StoreStatus& status, bool recording) {
  const std::string file = platform::Utf8FromPath(path);
  const std::string consequence = recording ? "the check was not recorded" : "the history could not be read";
  const std::string detail = status.detail.empty() ? "" : " (" + status.detail + ")";
  switch (status.problem) {
    case StoreProblem::kNone: return {};
    case StoreProblem::kDamaged: return "The history file " + file + " is damaged" + detail + "; " + consequence + ".";
    // Here the detail is the bare schema version that HistoryStore reports, so it is worked into
    // the sentence and not added in brackets.
    case StoreProblem::kNewerSchema:
      return "The history file " + file + " was written by a newer version of Arrevance (schema version " +
             status.detail + "); it is left as it is and " + consequence + ".";
    case StoreProblem::kLocked:
      return "The history file " + file + " is in use by another program; " + consequence + ".";
    case StoreProblem::kReadOnly:
      return "The history file " + file + " cannot be written" + detail + "; " + consequence + ".";
    case StoreProblem::kFull: return "The disk of the history file " + file + " is full; " + consequence + ".";
    case StoreProblem::kUnavailable:
      return "The history file " + file + " cannot be opened" + detail + "; " + consequence + ".";
    case StoreProblem::kOther:
      return "The history file " + file + " could not be used" + detail + "; " + consequence + ".";
  }
  return {};
}

namespace {

// Opens the history for recording; a damaged file, found so twice, is moved
// aside and a new one started.
HistoryStore::Opened OpenForRecording(const std::filesystem::path& path, std::time_t now, const StoreOptions& options,
                                      std::vector<std::string>& messages) {
  HistoryStore::Opened opened = HistoryStore::Open(path, OpenMode::kRecord, options);
  if (!Damaged(opened.status)) return opened;
  // Another check may have moved it aside meanwhile and started anew: the
  // file is looked at once more before it is moved.
  opened = HistoryStore::Open(path, OpenMode::kRecord, options);
  if (!Damaged(opened.status)) return opened;
  // A failed Open has closed its connection by the time it returns, so this process no longer
  // holds the file when it is renamed.
  const std::optional<std::filesystem::path> aside = MoveAside(path, FileNameStamp(now));
  if (!aside) {
    messages.push_back("The history file " + platform::Utf8FromPath(path) +
                       " is damaged and could not be moved aside; the check was not recorded.");
    // The damaged status goes back together with a message already given; RecordCheck relies on
    // that pair to avoid a second sentence.
    return {nullptr, opened.status};
  }
  messages.push_back("The history file " + platform::Utf8FromPath(path) + " was damaged: it was moved aside to " +
                     platform::Utf8FromPath(*aside) + " and a new history started.");
  return HistoryStore::Open(path, OpenMode::kRecord, options);
}

// Asks the file system instead of comparing text, so a folder reached through a link or another
// spelling still matches. A folder that does not exist yet counts as different.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

RecordOutcome RecordCheck(const std::filesystem::path& path, CheckRecord record,
                          std::span<const TenancyCheck> checks_now, const Baseline& baseline, std::time_t now,
                          const StoreOptions& options) {
  RecordOutcome outcome;
  const std::filesystem::path database_folder = platform::PathFromUtf8(record.database_path).parent_path();
  std::filesystem::path history_folder = std::filesystem::absolute(path).parent_path();
  // Tested before the store is opened, because opening for recording makes folders and files.
  if (SameFolder(database_folder, history_folder)) {
    outcome.messages.push_back("The history file " + platform::Utf8FromPath(path) +
                               " would lie beside the database, which is never written to; the check was not "
                               "recorded.");
    outcome.record = std::move(record);
    return outcome;
  }
  HistoryStore::Opened opened = OpenForRecording(path, now, options, outcome.messages);
  if (!opened.store) {
    if (!Damaged(opened.status) || outcome.messages.empty()) {
      outcome.messages.push_back(ProblemText(path, opened.status, true));
    }
    outcome.record = std::move(record);
    return outcome;
  }
  // This reference ends with opened.store, so it must not be used after the reset further down.
  HistoryStore& store = *opened.store;

  // The earlier checks are read before this one is written.
  std::optional<CheckRecord> last;
  // A before_id of 0 sets no upper limit, so this finds the newest completed check of the
  // database. It is needed whatever the baseline, since the stored agreements are measured against
  // it.
  StoreStatus status = store.LastCompleted(record.database_path, 0, last);
  std::optional<CheckRecord> earlier;
  if (status.ok()) {
    outcome.read = true;
    if (baseline.kind == Baseline::Kind::kChosen) {
      status = store.Load(baseline.check_id, earlier);
      // An unknown id and a check that failed are treated alike, as neither has figures to
      // compare. The status stays ok, so the new check is still recorded.
      if (status.ok() && (!earlier || !earlier->completed)) {
        outcome.messages.push_back("The history holds no completed check " + std::to_string(baseline.check_id) +
                                   " to compare with.");
        earlier.reset();
      }
    } else if (baseline.kind == Baseline::Kind::kLast) {
      earlier = last;
    }
  }
  if (record.completed && last) record.agreements = AgreementsSince(*last, checks_now);
  if (record.completed && earlier) {
    // The comparison needs agreements of its own when the baseline is older than the last check.
    // Say A differed at check 3 and agreed at check 4 and now: against 4 there is nothing to
    // record, but against 3 A is resolved.
    CheckRecord later = record;
    later.agreements = AgreementsSince(*earlier, checks_now);
    outcome.comparison = CompareChecks(*earlier, later);
  }
  // A failure of the reads above skips the write and is reported below.
  if (status.ok()) {
    status = store.Record(record);
    if (Damaged(status)) {
      // Found damaged only now, past its schema: moved aside like any other.
      opened.store.reset();
      // The old connection is closed first so that the file can be moved. The failed Record has
      // put record.id back to 0, so the same record can be given to the new store.
      HistoryStore::Opened fresh = OpenForRecording(path, now, options, outcome.messages);
      status = fresh.store ? fresh.store->Record(record) : fresh.status;
    }
  }
  outcome.recorded = status.ok();
  if (!status.ok()) outcome.messages.push_back(ProblemText(path, status, true));
  outcome.record = std::move(record);
  return outcome;
}

std::vector<std::string> SinceLines(const RecordOutcome& outcome, const Baseline& baseline, char decimal_separator) {
  // A check that could not be completed has nothing to compare.
  if (baseline.kind == Baseline::Kind::kNone || !outcome.record.completed) return {};
  if (outcome.comparison) return ComparisonLines(*outcome.comparison, decimal_separator);
  // In these cases RecordCheck has already left a message saying why there is no comparison. What
  // remains is a readable history without an earlier completed check.
  if (!outcome.read || baseline.kind == Baseline::Kind::kChosen) return {};
  return {"No earlier completed check of this database is recorded in the history."};
}

}  // namespace arrevance::history
