// The pieces of the monthly error log: which file an entry goes to
// (err<MMMYY>.log, the month as the locale abbreviates it), how an entry is
// stamped ("DD/MM/YY hh:nn:ss" with the locale's separators) and where the
// log lives when the program folder cannot be written. ErrorReporter
// (error_report.h) puts them together.
#ifndef ARREVANCE_ERRORS_ERROR_LOG_H_
#define ARREVANCE_ERRORS_ERROR_LOG_H_

#include <ctime>
#include <filesystem>
#include <string>

namespace arrevance {

// The local date and time of t.
std::tm LocalTime(std::time_t t);

// The locale's (LC_TIME) abbreviated month name and the two-digit year:
// "Jan08".
std::string LogMonthTag(const std::tm& date);

// "err" + LogMonthTag(date) + ".log".
std::string LogFileName(const std::tm& date);

// Two-digit day, month and year joined by the locale's date separator, a
// blank, then 24-hour hour, minutes and seconds joined by its time
// separator: "12/01/08 05:05:34" in an English locale.
std::string LogTimeStamp(const std::tm& time);

// The locale's separators as LogTimeStamp uses them ("/" and ":" where the
// locale names none).
std::string LocaleDateSeparator();
std::string LocaleTimeSeparator();

// The folder the log falls back to: $XDG_STATE_HOME/arrevance, or
// ~/.local/state/arrevance when that variable is unset, empty or relative.
// Empty when neither can be named.
std::filesystem::path StateLogFolder();

}  // namespace arrevance

#endif  // ARREVANCE_ERRORS_ERROR_LOG_H_
