/*
 * Sets a fresh count(*) of a table against the count its definition records, and words the
 * differences. CheckRowCounts gathers the mismatches, RowCountNote phrases a single one, and
 * RowCountSummary and DamageWarning phrase a whole list, giving the empty text for an empty one.
 */
#include "analysis/row_count_check.h"

#include <cassert>
#include <charconv>
#include <optional>

namespace arrevance {

namespace {

// The order here is the order of the mismatches, and so of the sentences made from them.
constexpr CheckTable kCheckTables[] = {CheckTable::kOptions, CheckTable::kGlcodes, CheckTable::kTenancy,
                                       CheckTable::kRentPeriods, CheckTable::kRevenues};

std::string Rows(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " row was" : " rows were"); }

// The whole number text is, or nothing.
std::optional<std::uint64_t> Count(std::string_view text) {
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first character that is no digit, so "12a" parses as 12 with end short
  // of the text and is refused; a number too large for 64 bits comes back as an error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

}  // namespace

RowCountCheck CheckRowCounts(SharedDatabase& database) {
  assert(database.IsOpen());
  RowCountCheck result;
  for (const CheckTable table : kCheckTables) {
    const std::optional<std::uint64_t> recorded = RecordedRowCount(database, TableName(table));
    // A table skipped here leaves complete true: having nothing to compare with is not a failed
    // count.
    if (!recorded || *recorded == 0) continue;
    const QueryValueResult count = QueryValueRead(database, "count(*)", TableName(table), "");
    const std::optional<std::uint64_t> read = count.read ? Count(count.text) : std::nullopt;
    if (!read) {
      // One failed count does not end the check; the remaining tables are still compared.
      result.complete = false;
      continue;
    }
    if (*read != *recorded) result.mismatches.push_back({table, *read, *recorded});
  }
  return result;
}

std::string RowCountNote(const RowCountMismatch& mismatch) {
  return Rows(mismatch.read) + " read from the table " + std::string(TableName(mismatch.table)) +
         ", but its definition records " + std::to_string(mismatch.recorded) +
         ": the file may be damaged, and the figures that depend on that table may be wrong.";
}

std::string RowCountSummary(std::span<const RowCountMismatch> mismatches) {
  if (mismatches.empty()) return {};
  std::string text = std::string(kFileMayBeDamaged) + ":";
  for (std::size_t i = 0; i < mismatches.size(); ++i) {
    const RowCountMismatch& m = mismatches[i];
    text += (i == 0 ? " " : "; ") + Rows(m.read) + " read from " + std::string(TableName(m.table)) +
            ", its definition records " + std::to_string(m.recorded);
  }
  return text + ".";
}

std::string DamageWarning(std::span<const RowCountMismatch> mismatches) {
  if (mismatches.empty()) return {};
  std::string text = std::string(kFileMayBeDamaged) + ".";
  for (const RowCountMismatch& m : mismatches) {
    text += "\r\n" + Rows(m.read) + " read from the table " + std::string(TableName(m.table)) +
            ", but its definition records " + std::to_string(m.recorded) + ".";
  }
  return text + "\r\nThe report may be wrong wherever it depends on " +
         (mismatches.size() == 1 ? std::string("that table") : std::string("those tables")) + ".";
}

}  // namespace arrevance
