// CSV (RFC 4180) for arrevance-sql: a header line of column names, then one
// line per row, lines ending CR LF. Null is an empty unquoted field; text
// is always quoted with quotes doubled; Currency by the Money text rule
// with '.'; a Decimal exactly with '.', without trailing zeros; whole
// numbers (Large Numbers too) in decimal; Single and Double in their
// shortest form that reads back the same; yes/no as -1 or 0; dates as
// YYYY-MM-DD HH:MM:SS; Date/Time Extended values as YYYY-MM-DD
// HH:MM:SS.fffffff; binary fields as 0x and two lower-case hexadecimal
// digits per byte.
#ifndef ARREVANCE_DATA_CLI_CSV_H_
#define ARREVANCE_DATA_CLI_CSV_H_

#include <ostream>
#include <string>
#include <string_view>

#include "sql/result_set.h"
#include "sql/value.h"

namespace arrevance {

// text in quotes, quotes doubled.
std::string CsvQuoted(std::string_view text);

// One field.
std::string CsvField(const Value& value);

void WriteCsv(const sql::ResultSet& results, std::ostream& out);

}  // namespace arrevance

#endif  // ARREVANCE_DATA_CLI_CSV_H_
