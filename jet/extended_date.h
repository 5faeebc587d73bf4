// The text of a Date/Time Extended field (ACE, Access 2021 and later): 42
// bytes of ASCII, 19 digits of days since 0001-01-01, ":", 12 digits of
// seconds into the day and 7 digits of ten-millionths of a second, then a
// ":" and the precision. Read as "YYYY-MM-DD HH:MM:SS.fffffff".
#ifndef ARREVANCE_JET_EXTENDED_DATE_H_
#define ARREVANCE_JET_EXTENDED_DATE_H_

#include <cstddef>
#include <optional>
#include <string>

namespace arrevance::jet {

inline constexpr std::size_t kExtendedDateBytes = 42;

// nullopt when the bytes are not digits where digits belong or the date
// falls outside the years 1 to 9999.
std::optional<std::string> ExtendedDateText(const unsigned char* bytes, std::size_t size);

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_EXTENDED_DATE_H_
