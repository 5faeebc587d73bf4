// The row counts of the check's tables: what was read of each, against the
// number of rows its definition records. The two agree in a sound file; a
// file whose pages lost rows (or gained some) in a way no page shows can
// still be told by them, and a report made from it is not to be taken as
// the file's. A definition that records 0 is not compared: a file that was
// not closed properly records 0 for a table with rows, so 0 is only a hint.
//
// The rows read are counted by a statement of their own through the same
// engine, after the tables have been read (the engine keeps them, so the
// count costs no second read).
#ifndef ARREVANCE_ANALYSIS_ROW_COUNT_CHECK_H_
#define ARREVANCE_ANALYSIS_ROW_COUNT_CHECK_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/read_outcome.h"
#include "data/database.h"

namespace arrevance {

// A table whose rows read differ in number from the count its definition
// records.
struct RowCountMismatch {
  CheckTable table = CheckTable::kOptions;
  std::uint64_t read = 0;
  std::uint64_t recorded = 0;

  friend bool operator==(const RowCountMismatch&, const RowCountMismatch&) = default;
};

struct RowCountCheck {
  // In the order of the check's tables.
  std::vector<RowCountMismatch> mismatches;
  // False when a table's rows could not be counted (its statement failed
  // and has been reported); that table is not among the mismatches.
  bool complete = true;
};

// Compares the rows of each of the check's tables with the count its
// definition records. REQUIRES: database has been started.
[[nodiscard]] RowCountCheck CheckRowCounts(SharedDatabase& database);

// What is said where a file shows damage: the words that begin the
// summary line's sentence and the warning over the report.
inline constexpr std::string_view kFileMayBeDamaged = "The file may be damaged";

// One table's mismatch as a note on the data, one line:
//   1600 rows were read from the table revenues, but its definition records
//   1663: the file may be damaged, and the figures that depend on that table
//   may be wrong.
std::string RowCountNote(const RowCountMismatch& mismatch);

// The sentence the summary line ends with, the empty text when mismatches
// is empty:
//   The file may be damaged: 1600 rows were read from revenues, its
//   definition records 1663.
std::string RowCountSummary(std::span<const RowCountMismatch> mismatches);

// The warning given over the report (in the window above it, without the
// window on the error stream), the empty text when mismatches is empty;
// lines end in CR LF, the last without one.
std::string DamageWarning(std::span<const RowCountMismatch> mismatches);

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_ROW_COUNT_CHECK_H_
