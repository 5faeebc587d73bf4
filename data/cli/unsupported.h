// What arrevance-sql says of a statement the engine refused because it is of
// a kind the engine does not run at all (it runs single-table selects): a
// statement that would change the database, GROUP BY, LIKE, or a join. The
// engine's own syntax error would name the wrong thing; this names the kind.
#ifndef ARREVANCE_DATA_CLI_UNSUPPORTED_H_
#define ARREVANCE_DATA_CLI_UNSUPPORTED_H_

#include <optional>
#include <string>
#include <string_view>

namespace arrevance {

// "… is not supported by arrevance-sql." for such a statement, judged by its
// words outside literals; none for any other.
std::optional<std::string> UnsupportedStatementText(std::string_view statement);

}  // namespace arrevance

#endif  // ARREVANCE_DATA_CLI_UNSUPPORTED_H_
