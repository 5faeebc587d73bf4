// The program's command line: which run was asked for and its arguments.
//
//   arrevance [DATABASE]                   the window, on DATABASE or on
//                                          the one the settings choose
//   arrevance --check [--csv] [DATABASE]   the check without the window,
//                                          as the report or as CSV
//   arrevance --check [--summary] [--notes] [--pdf FILE] [DATABASE]
//                                          the report, then the summary
//                                          line, then the notes on the
//                                          data; the report also as PDF
//   arrevance --explain REFERENCE [--csv] [--pdf FILE] [DATABASE]
//                                          one tenancy's recalculation
//                                          (its period table as CSV), and
//                                          its statement as PDF
//   arrevance --aged [--as-of DATE] [--buckets LIMITS] [--csv | --pdf FILE]
//                [DATABASE]                who owes how much, for how long
//                                          (--check --aged: the check's
//                                          report, then the aged report)
//   arrevance --check [--no-history | --since-last | --since CHECK_ID] ...
//                                          the check kept in the audit
//                                          history (or not), compared
//                                          with the last or a chosen one
//   arrevance --history [--csv] [DATABASE] the recorded checks
//   arrevance --help (-h, -?)              the usage text
//   arrevance --version                    the program's name and version
//
// Parsing never fails; a command line that asks for nothing known is a
// kUsageError with its reason. With OptionStyle::kWindows an argument that
// starts with '/' and holds no other separator is an option as Windows
// programs take them: /? asks for the usage text, any other is unknown (a
// database at the root of the drive is named \\name or C:\\name).
#ifndef ARREVANCE_APP_COMMAND_LINE_H_
#define ARREVANCE_APP_COMMAND_LINE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/ageing.h"

namespace arrevance {

enum class Command {
  kWindow,
  kCheck,
  kExplain,
  kAged,
  kHistory,
  kHelp,
  kVersion,
  kUsageError,
};

struct CommandLine {
  Command command = Command::kWindow;
  // The database named on the command line; without one the settings choose.
  // The window opens it as it is named, without consulting the settings.
  std::optional<std::string> database;
  // For kCheck: the report as CSV. For kExplain: the period table as CSV.
  bool csv = false;
  // For kCheck: the summary line after the report, the notes on the data
  // after that, and the report written as PDF to this file. For kExplain:
  // the tenancy's statement written as PDF to this file.
  bool summary = false;
  bool notes = false;
  std::optional<std::string> pdf;
  // For kCheck: the aged report after the check's (--check --aged). For
  // kAged, kCheck with aged and kExplain: the day the ages are counted to
  // (none: today) and the buckets' limits.
  bool aged = false;
  std::optional<AgeingDay> as_of;
  AgeingLimits limits;
  bool limits_given = false;  // --buckets was given
  // For kCheck: the audit history left alone; compared with the last
  // completed check of the database, or with the recorded check of this id.
  bool no_history = false;
  bool since_last = false;
  std::optional<std::int64_t> since_check;
  // For kExplain: the tenancy's reference, as given.
  std::string reference;
  // For kUsageError: what was wrong, one line.
  std::string error;
};

// Which conventions the command line follows besides the GNU ones.
enum class OptionStyle {
  kPosix,    // '/' begins a path
  kWindows,  // '/' also begins an option: /?
};

// The style of the system the program runs on.
OptionStyle SystemOptionStyle();

// arguments are the program's arguments without the program name.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments, OptionStyle style = OptionStyle::kPosix);

// The text --help prints; program is the name the program was run by.
std::string UsageText(std::string_view program);

// The exit statuses of the program.
inline constexpr int kExitNoVariances = 0;
inline constexpr int kExitVariancesListed = 1;
inline constexpr int kExitNotChecked = 2;        // database not started, or check not completed
inline constexpr int kExitUnhandledError = 3;    // a failure the program does not handle
inline constexpr int kExitNoSuchTenancy = 4;     // --explain: no tenancy, open or closed, has the reference
inline constexpr int kExitPdfNotWritten = 5;     // --pdf: the PDF file could not be written
inline constexpr int kExitOutputNotWritten = 5;  // standard output could not be written (as a report file)
// --check: the report was made, but a table it read shows the file may be
// damaged (its rows differ from the count its definition records).
inline constexpr int kExitFileShowsDamage = 6;
inline constexpr int kExitUsageError = 64;

}  // namespace arrevance

#endif  // ARREVANCE_APP_COMMAND_LINE_H_
