// Amounts as the user's locale writes them for reading, in the window's
// variance table and on the tenancy statement: the locale's thousands and
// decimal separators, two decimals, or four where the amount needs them.
#ifndef ARREVANCE_APP_LOCALE_AMOUNT_H_
#define ARREVANCE_APP_LOCALE_AMOUNT_H_

#include <QString>

#include "base/money.h"

namespace arrevance {

// amount with the default QLocale's separators: "1,234,567.50",
// "-0.8912".
QString LocaleAmount(Money amount);
// An owing: LocaleAmount, a negative one as its size followed by
// " in credit".
QString LocaleOwing(Money owing);

}  // namespace arrevance

#endif  // ARREVANCE_APP_LOCALE_AMOUNT_H_
