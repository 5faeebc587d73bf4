// The recorded checks as the command line lists them (arrevance --history):
// newest first, one line each (its id, the local time it ran, what it found
// or why it failed, the first 12 digits of the file's SHA-256, the database),
// or as CSV (RFC 4180, CR LF line ends, every column of the checks table).
#ifndef ARREVANCE_APP_HISTORY_LISTING_H_
#define ARREVANCE_APP_HISTORY_LISTING_H_

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "history/check_record.h"

namespace arrevance {

// One check as the listing's line shows it (no line end).
std::string HistoryLine(const history::CheckRecord& check);
// What the check found: "3 checked, 1 differ", or "failed: " + the first line
// of its message.
std::string HistoryResult(const history::CheckRecord& check);

// The CSV of the checks, header first.
std::string HistoryCsv(std::span<const history::CheckRecord> checks);

// Lists the checks of database (every database when none) from the history
// on out, messages on err; kExitNoVariances when listed (none recorded
// too), kExitNotChecked when the history could not be read.
int RunHistoryListing(const std::optional<std::string>& database, bool csv, std::ostream& out, std::ostream& err);

}  // namespace arrevance

#endif  // ARREVANCE_APP_HISTORY_LISTING_H_
