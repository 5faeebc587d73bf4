// Date literals: the text between the #s of #1/2/2020# in a statement.
#ifndef ARREVANCE_SQL_SYNTAX_DATE_LITERAL_H_
#define ARREVANCE_SQL_SYNTAX_DATE_LITERAL_H_

#include <string_view>

namespace arrevance::sql {

// The OLE date of text: m/d/y or y-m-d (y/m/d), an optional time
// h:mm[:ss] [am|pm], or a time alone (on 1899-12-30). Two-digit years are
// 1930..2029. False when it is not a date of years 100..9999.
bool ParseDateLiteral(std::string_view text, double& ole_date);

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_SYNTAX_DATE_LITERAL_H_
