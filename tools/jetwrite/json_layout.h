// The JSON form of a whole database, as jetwrite reads it:
//
//   {"tables": [{"name": "revenues",
//                "columns": [{"name": "tenant_code", "type": "text", "size": 20},
//                            {"name": "amount", "type": "currency"}],
//                "rows": [["T1", "120.5"], ["T2", null]]}]}
//
// Types: text (with a size of 1 to 255), memo, byte, integer, long, boolean,
// currency, single, double, datetime, decimal (with a precision of 1 to 28
// and a scale of 0 to the precision: {"name": "rate", "type": "decimal",
// "precision": 18, "scale": 4}), guid. Values: null; strings for text and
// memo; numbers for the integer and floating types (integers must be
// whole); true or false for boolean; currency as a decimal string of up to
// four decimals or a whole number; decimal as a decimal string ("-50.325")
// or a whole number, with no more digits after the point than the scale
// and no more digits in all (at that scale) than the precision; guid as
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal of either case);
// datetime as "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" from year 100 to 9999.
#ifndef ARREVANCE_TOOLS_JETWRITE_JSON_LAYOUT_H_
#define ARREVANCE_TOOLS_JETWRITE_JSON_LAYOUT_H_

#include <string_view>
#include <vector>

#include "tools/jetwriter/jet_database.h"

namespace arrevance::jetwriter {

// The tables of a layout, each JSON value turned into the value its column
// takes. Throws JetWriteError naming the table, the row (from 1) and the
// column, or the place of a JSON syntax error. Ranges and lengths are left
// to the writer, which reports them the same way.
std::vector<TableData> ParseLayout(std::string_view json);

}  // namespace arrevance::jetwriter

#endif  // ARREVANCE_TOOLS_JETWRITE_JSON_LAYOUT_H_
