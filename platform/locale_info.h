// The user's locale as formatting needs it: the decimal separator, the
// abbreviated month names and the date and time separators. On POSIX these
// come from the C library's current locale (setlocale), on Windows from
// the user's own settings (GetLocaleInfoEx). Texts are UTF-8.
#ifndef ARREVANCE_PLATFORM_LOCALE_INFO_H_
#define ARREVANCE_PLATFORM_LOCALE_INFO_H_

#include <string>

namespace arrevance::platform {

// The separator between whole and fraction in numbers; empty when unknown.
std::string LocaleDecimalSeparator();

// The abbreviated name of month (0 January ... 11 December); empty when
// unknown. REQUIRES: 0 <= month < 12.
std::string LocaleMonthAbbreviation(int month);

// The separators the locale's short date format and time format put
// between their first two fields, where that is one or two blanks or ASCII
// punctuation ("/", ".", ". "); empty when the locale names none.
std::string LocaleDateSeparator();
std::string LocaleTimeSeparator();

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_LOCALE_INFO_H_
