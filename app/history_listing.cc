/*
 * Turns recorded checks into plain lines or CSV and runs the listing that prints them.
 * RunHistoryListing finds the history's path, opens the store for reading and has it fill a
 * vector, which then goes to HistoryCsv or, record by record, to HistoryLine. Nothing reaches out
 * until the reading has succeeded, so a failed run writes to err alone.
 */
#include "app/history_listing.h"

#include <vector>

#include "app/command_line.h"
#include "app/report_csv.h"
#include "history/check_history.h"
#include "history/history_store.h"

namespace arrevance {

namespace {

// Cuts at the first CR or LF, so a message of several lines cannot break the one-line listing;
// text without either comes back whole.
std::string FirstLine(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

// An absent number becomes an empty field, which keeps it distinct from a recorded 0.
std::string Number(const std::optional<std::uint64_t>& n) { return n ? std::to_string(*n) : std::string(); }

}  // namespace

std::string HistoryResult(const history::CheckRecord& check) {
  if (!check.completed) return "failed: " + FirstLine(check.failure);
  return std::to_string(check.tenancies_checked) + " checked, " + std::to_string(check.variance_count) + " differ";
}

std::string HistoryLine(const history::CheckRecord& check) {
  // A check without a digest shows "-" in its place.
  const std::string sha = check.file_sha256 ? check.file_sha256->substr(0, 12) : std::string("-");
  return std::to_string(check.id) + "  " + check.checked_at_local + "  " + HistoryResult(check) + "  " + sha + "  " +
         check.database_path;
}

std::string HistoryCsv(std::span<const history::CheckRecord> checks) {
  std::string csv =
      "id,checked_at_utc,checked_at_local,program_version,database_path,database_chosen_by,file_size,"
      "file_modified_utc,file_sha256,completed,tenancies_checked,variance_count,recorded_total,calculated_total,"
      "failure\r\n";
  for (const history::CheckRecord& check : checks) {
    // The fields must stay in the header's order. Absent optionals leave their field empty but
    // keep its comma, so the columns still line up.
    csv += std::to_string(check.id) + "," + check.checked_at_utc + "," + check.checked_at_local + "," +
           SpreadsheetTextField(check.program_version) + "," + SpreadsheetTextField(check.database_path) + "," +
           (check.chosen_by == history::DatabaseChoice::kNamed ? "named" : "settings") + "," + Number(check.file_size) +
           "," + check.file_modified_utc.value_or("") + "," + check.file_sha256.value_or("") + "," +
           (check.completed ? "1" : "0") + "," + std::to_string(check.tenancies_checked) + "," +
           std::to_string(check.variance_count) + "," + check.recorded_total.value_or("") + "," +
           check.calculated_total.value_or("") + "," +
           (check.failure.empty() ? std::string() : SpreadsheetTextField(check.failure)) + "\r\n";
  }
  return csv;
}

int RunHistoryListing(const std::optional<std::string>& database, bool csv, std::ostream& out, std::ostream& err) {
  const std::optional<std::filesystem::path> path = history::HistoryPath();
  if (!path) {
    err << "No folder for the history can be named (set ARREVANCE_HISTORY).\n";
    return kExitNotChecked;
  }
  history::HistoryStore::Opened opened = history::HistoryStore::Open(*path, history::OpenMode::kRead);
  std::vector<history::CheckRecord> checks;
  // Starts as the result of opening and is replaced by List's when there is a store, so the one
  // test below covers both failures.
  history::StoreStatus status = opened.status;
  if (opened.store) {
    // A relative name is made absolute before it is used as the filter; no name means no filter.
    const std::optional<std::string> filter =
        database ? std::optional<std::string>(history::AbsoluteDatabasePath(*database)) : std::nullopt;
    status = opened.store->List(filter, checks);
  }
  if (!status.ok()) {
    err << history::ProblemText(*path, status, false) << "\n";
    return kExitNotChecked;
  }
  if (csv) {
    out << HistoryCsv(checks);
  } else if (checks.empty()) {
    // Said in the text listing alone: an empty CSV is still its header line.
    out << (database ? "No checks of this database are recorded in the history.\n"
                     : "No checks are recorded in the history.\n");
  } else {
    for (const history::CheckRecord& check : checks) out << HistoryLine(check) << '\n';
  }
  out.flush();
  return kExitNoVariances;
}

}  // namespace arrevance
