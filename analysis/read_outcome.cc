/*
 * Maps a name back to its CheckTable by trying TableName on each listed value, so a new enum value
 * must join the list too.
 */
#include "analysis/read_outcome.h"

#include "sql/text_comparison.h"

namespace arrevance {

std::optional<CheckTable> CheckTableNamed(std::string_view name) {
  for (const CheckTable table : {CheckTable::kOptions, CheckTable::kGlcodes, CheckTable::kTenancy,
                                 CheckTable::kRentPeriods, CheckTable::kRevenues}) {
    if (EqualIgnoringLetterCase(name, TableName(table))) return table;
  }
  return std::nullopt;
}

}  // namespace arrevance
