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

// The locale formatting follows, named as POSIX names locales
// ("de_DE.UTF-8", "C"); on Windows "" stands for the user's own.
std::string FormattingLocale();

// Makes formatting follow the named locale (a name FormattingLocale gave,
// or a POSIX name such as "de_DE.UTF-8" or "C"). On POSIX that sets the C
// library's locale (LC_ALL); on Windows it puts the same language and
// region (or, for "C", the invariant locale) in place of the user's own,
// for tests. False when the system does not know the locale.
bool UseFormattingLocale(const std::string& name);

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_LOCALE_INFO_H_
