// The separator a date or time format puts between its first two fields,
// shared by both sides of the locale (locale_info.h).
#ifndef ARREVANCE_PLATFORM_SEPARATORS_H_
#define ARREVANCE_PLATFORM_SEPARATORS_H_

#include <string>
#include <string_view>

namespace arrevance::platform {

// The text between the first two fields of format, where that is one or
// two blanks or ASCII punctuation; otherwise empty. A field starts at one
// of field_starts and runs over the letters is_field_letter accepts;
// strftime formats give "%" ("%d.%m.%Y" gives "."), Windows formats give
// the field letters ("dd.MM.yyyy" gives ".").
std::string StrftimeSeparator(std::string_view format);
std::string WindowsFormatSeparator(std::string_view format);

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_SEPARATORS_H_
