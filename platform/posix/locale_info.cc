#include "platform/locale_info.h"

#include <langinfo.h>

#include <cassert>
#include <clocale>
#include <cstring>

#include "platform/separators.h"

namespace arrevance::platform {

std::string LocaleDecimalSeparator() {
  // The decimal point of LC_NUMERIC, as localeconv() gives it, but read
  // without writing localeconv's one shared result: amounts are read as
  // text on several threads at once.
  const char* point = nl_langinfo(RADIXCHAR);
  return point == nullptr ? std::string() : std::string(point);
}

std::string LocaleMonthAbbreviation(int month) {
  assert(month >= 0 && month < 12);
  static const nl_item kAbbreviatedMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                                 ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  const char* name = nl_langinfo(kAbbreviatedMonths[month]);
  return name == nullptr ? std::string() : std::string(name);
}

std::string LocaleDateSeparator() {
  const char* format = nl_langinfo(D_FMT);
  return format == nullptr ? std::string() : StrftimeSeparator(format);
}

std::string LocaleTimeSeparator() {
  const char* format = nl_langinfo(T_FMT);
  return format == nullptr ? std::string() : StrftimeSeparator(format);
}

std::string FormattingLocale() {
  const char* name = std::setlocale(LC_ALL, nullptr);
  return name == nullptr ? std::string("C") : std::string(name);
}

bool UseFormattingLocale(const std::string& name) { return std::setlocale(LC_ALL, name.c_str()) != nullptr; }

}  // namespace arrevance::platform
