/*
 * Turns the arguments into one CommandLine and holds the text that describes them.
 * ParseCommandLine walks the arguments once, left to right, storing flags and values and stopping
 * at the first one it cannot accept; helpers take the history and ageing options and may move the
 * index past a value. Rules between options wait until the walk is over, because options may come
 * in any order and the command is not known before then. Every refusal leaves through UsageError,
 * so a caller needs to look only at command and error.
 */
#include "app/command_line.h"

#include <charconv>
#include "app/aged_options.h"
#include "platform/system.h"

namespace arrevance {

namespace {

// A Windows-style option: /X with no separator after the slash.
bool IsSlashOption(std::string_view argument) {
  // The search starts after the leading slash: "/?" and "/rent" are options, "/srv/rent" is a path
  // because of its second separator, and a lone "/" is too short to be an option.
  return argument.size() > 1 && argument.front() == '/' && argument.find_first_of("/\\", 1) == std::string_view::npos;
}

// Starts from a fresh CommandLine, so nothing parsed before the error reaches the caller.
CommandLine UsageError(std::string error) {
  CommandLine line;
  line.command = Command::kUsageError;
  line.error = std::move(error);
  return line;
}

// The options of the audit history; true when arguments[i] is one (i moved
// past its value), with line.error set when it is not well formed.
bool ParseHistoryOption(std::span<const std::string_view> arguments, std::size_t& i, CommandLine& line) {
  const std::string_view argument = arguments[i];
  if (argument == "--no-history") {
    line.no_history = true;
  } else if (argument == "--since-last") {
    line.since_last = true;
  } else if (argument == "--since") {
    // Returns true although the value is missing: the option was recognised, and false would send
    // the caller on to report it as unknown.
    if (i + 1 == arguments.size()) {
      line.error = "--since needs the id of a recorded check (see --history)";
      return true;
    }
    const std::string_view text = arguments[++i];
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be a positive number. "12x" stops at the x, so end falls short; an empty
    // text or one too large for 64 bits sets error; "0" and "-3" parse but fail the id test.
    // from_chars also takes no leading space or plus sign.
    if (error != std::errc() || end != text.data() + text.size() || id <= 0) {
      line.error = "--since needs the id of a recorded check (see --history), not " + std::string(text);
      return true;
    }
    // Tested after the value, so a second --since with a malformed id is reported as malformed,
    // not as a repeat.
    if (line.since_check) {
      line.error = "--since is given twice";
      return true;
    }
    line.since_check = id;
  } else {
    return false;
  }
  return true;
}

}  // namespace

OptionStyle SystemOptionStyle() { return platform::IsWindows() ? OptionStyle::kWindows : OptionStyle::kPosix; }

CommandLine ParseCommandLine(std::span<const std::string_view> arguments, OptionStyle style) {
  CommandLine line;
  bool options_ended = false;
  bool command_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!options_ended && argument == "--") {
      // Only the first "--" ends the options. Everything after it is a database name, even
      // "--check" or another "--", since each option branch tests options_ended.
      options_ended = true;
    } else if (!options_ended && (argument == "--help" || argument == "-h" || argument == "-?" ||
                                  (style == OptionStyle::kWindows && argument == "/?"))) {
      // Returned at once from a fresh CommandLine: what came before is dropped and what follows is
      // not looked at. "--help --bogus" shows the help, while "--bogus --help" has already failed
      // on its first argument.
      CommandLine help;
      help.command = Command::kHelp;
      return help;
    } else if (!options_ended && argument == "--version") {
      CommandLine version;
      version.command = Command::kVersion;
      return version;
    } else if (!options_ended && (argument == "--check" || argument == "--explain")) {
      if (command_given) {
        return UsageError(line.command == Command::kCheck && argument == "--check"
                              ? "--check is given twice"
                              : "only one of --check and --explain can be given");
      }
      // Shared by --check, --explain and --history, so that a later one cannot silently replace
      // the command chosen first.
      command_given = true;
      if (argument == "--check") {
        line.command = Command::kCheck;
        continue;
      }
      // The reference is the next argument, whatever it looks like.
      if (i + 1 == arguments.size()) return UsageError("--explain needs the reference of a tenancy");
      line.command = Command::kExplain;
      line.reference = std::string(arguments[++i]);
    } else if (!options_ended && argument == "--aged") {
      // The flag does not count as a command here, so "--aged --check" and "--check --aged" both
      // get through the loop; SettleAgedCommand sorts out the command once all flags are known.
      if (line.aged) return UsageError("--aged is given twice");
      line.aged = true;
    } else if (!options_ended && (argument == "--as-of" || argument == "--buckets")) {
      // The index moves only when an argument follows; otherwise the helper gets a null pointer
      // and has to deal with the missing value. A returned text is the reason for refusing the
      // option.
      if (std::optional<std::string> error =
              ParseAgeingOption(argument, i + 1 < arguments.size() ? &arguments[++i] : nullptr, line)) {
        return UsageError(std::move(*error));
      }
    } else if (!options_ended && argument == "--history") {
      if (command_given) return UsageError("--history goes alone, without --check or --explain");
      command_given = true;
      line.command = Command::kHistory;
    } else if (!options_ended && ParseHistoryOption(arguments, i, line)) {
      // A true result means only that the option was recognised; one that is badly formed has left
      // its reason in line.error. The call moves i, so it must stay behind the options_ended test,
      // or names after "--" would be consumed as options.
      if (!line.error.empty()) return UsageError(line.error);
    } else if (!options_ended && argument == "--csv") {
      // Giving this flag again changes nothing, and the same holds for --summary and --notes.
      // Whether it suits the command is decided after the loop.
      line.csv = true;
    } else if (!options_ended && argument == "--summary") {
      line.summary = true;
    } else if (!options_ended && argument == "--notes") {
      line.notes = true;
    } else if (!options_ended && argument == "--pdf") {
      // The missing value is tested first because the code below reads the next argument
      // unconditionally. That argument is taken as the file name even if it begins with a dash.
      if (i + 1 == arguments.size()) return UsageError("--pdf needs the file to write");
      if (line.pdf.has_value()) return UsageError("--pdf is given twice");
      line.pdf = std::string(arguments[++i]);
      // An empty name is refused here, so once parsing succeeds a set pdf holds a non-empty name.
      if (line.pdf->empty()) return UsageError("--pdf needs the file to write");
    } else if (!options_ended && argument.size() > 1 && argument.front() == '-') {
      // Must come after every known option, since it refuses whatever else begins with a dash. A
      // lone "-" has size 1 and passes on to be taken as the database.
      return UsageError("unknown option " + std::string(argument));
    } else if (!options_ended && style == OptionStyle::kWindows && IsSlashOption(argument)) {
      // Under kWindows "/rent" might be meant as a file at the root of the drive, so the message
      // shows the spelling that works, \rent. With kPosix the same argument is simply a database
      // path.
      return UsageError("unknown option " + std::string(argument) +
                        " (a database at the root of the drive is named \\" + std::string(argument.substr(1)) + ")");
    } else if (line.database.has_value()) {
      return UsageError("more than one database given");
    } else {
      // Copied into a string of its own, because the arguments are only views and the CommandLine
      // may outlive them.
      line.database = std::string(argument);
    }
  }
  // Has to run before the rules below, which compare the command with kAged; the loop above never
  // sets that value itself.
  if (std::optional<std::string> error = SettleAgedCommand(line)) return UsageError(std::move(*error));
  // The command is still kWindow when none was given, so "--csv DATABASE" on its own is refused
  // here and does not open a window with the flag ignored.
  if (line.csv && line.command != Command::kCheck && line.command != Command::kExplain &&
      line.command != Command::kAged && line.command != Command::kHistory) {
    return UsageError("--csv goes with --check, --explain, --aged or --history");
  }
  if ((line.since_last || line.since_check) && line.command != Command::kCheck) {
    return UsageError("--since-last and --since go with --check");
  }
  // The window is allowed too, so --no-history is the one history option that works without
  // --check.
  if (line.no_history && line.command != Command::kCheck && line.command != Command::kWindow) {
    return UsageError("--no-history goes with --check or the window");
  }
  // Both flags can be set by now, since the loop accepts them separately. Refusing the pair here
  // means HistoryRequestOf never has to choose between them for a parsed line.
  if (line.since_last && line.since_check) return UsageError("only one of --since-last and --since can be given");
  if (line.no_history && (line.since_last || line.since_check)) {
    return UsageError("--since-last and --since need the history that --no-history leaves alone");
  }
  // Only --check gets this far with a comparison, as the earlier rule has refused it for every
  // other command.
  if ((line.since_last || line.since_check) && line.csv) {
    return UsageError("--since-last and --since go with the report, not with --csv");
  }
  if ((line.summary || line.notes) && line.command != Command::kCheck) {
    return UsageError("--summary and --notes go with --check");
  }
  if (line.pdf.has_value() && line.command != Command::kCheck && line.command != Command::kAged &&
      line.command != Command::kExplain) {
    return UsageError("--pdf goes with --check, --aged or --explain");
  }
  // Comes after the rule that ties these flags to --check, so "--aged --csv --notes" is told about
  // the command and "--check --csv --notes" about the CSV.
  if ((line.summary || line.notes) && line.csv) {
    return UsageError("--summary and --notes go with the report, not with --csv");
  }
  return line;
}

// The synopsis lines are joined with + because each repeats the program's name; from "Audits" on,
// the text is adjacent literals that the compiler joins, so each line needs its own \n and no
// operator between. Descriptions start after 22 characters, and an option too long for that gets a
// line to itself. The exit statuses repeat the constants in command_line.h and the options repeat
// ParseCommandLine's branches, so a change to either has to be made here as well.
std::string UsageText(std::string_view program) {
  const std::string name(program);
  return "Usage: " + name + " [--check [DATABASE]]\n" + "       " + name + " DATABASE\n" + "       " + name +
         " --check [--summary] [--notes] [--pdf FILE] [DATABASE]\n" + "       " + name +
         " --check --csv [--pdf FILE] [DATABASE]\n" + "       " + name +
         " --check --aged [--as-of DATE] [--buckets LIMITS] [--summary] [--notes] [DATABASE]\n" + "       " + name +
         " --explain REFERENCE [--csv] [--pdf FILE] [--as-of DATE] [DATABASE]\n" + "       " + name +
         " --aged [--as-of DATE] [--buckets LIMITS] [--csv] [--pdf FILE] [DATABASE]\n" + "       " + name +
         " --check [--since-last | --since CHECK_ID | --no-history] [DATABASE]\n" + "       " + name +
         " --history [--csv] [DATABASE]\n" +
         "Audits the arrears of a property-management database: recalculates what every\n"
         "open tenancy owes and lists each tenancy whose recorded owing differs.\n"
         "\n"
         "  (no options)        open the window on DATABASE, or without it on the\n"
         "                      database the settings choose; without a display,\n"
         "                      check it as --check does\n"
         "  --check [DATABASE]  check without the window: the report goes to standard\n"
         "                      output, messages to standard error. Without DATABASE\n"
         "                      the settings choose the database.\n"
         "  --csv               with --check: write the variances as CSV instead\n"
         "                      (reference,recorded,calculated,difference; '.' as the\n"
         "                      decimal separator; CR LF line ends). With --explain:\n"
         "                      write the tenancy's period table as CSV instead\n"
         "  --summary           with --check: after the report, one line with the\n"
         "                      tenancies checked, how many differ and the totals\n"
         "  --notes             with --check: after the report (and the summary), the\n"
         "                      notes on the data, facts that make a figure worth a\n"
         "                      second look\n"
         "  --pdf FILE          with --check: also write the report as PDF to FILE: the\n"
         "                      database, the date and time of the check, the summary\n"
         "                      line, the variances as a table and the notes on the\n"
         "                      data, on A4 or on Letter as the locale prints. With\n"
         "                      --aged: the aged report, landscape. With --explain:\n"
         "                      also write the tenancy's statement as PDF to FILE:\n"
         "                      the company's and the tenant's names and addresses,\n"
         "                      each rent period with its running balance, the\n"
         "                      receipts and the amount owing\n"
         "  --explain REFERENCE [DATABASE]\n"
         "                      show how the tenancy REFERENCE was recalculated: its\n"
         "                      receipts, and each rent period's figures beside what\n"
         "                      its row records, the periods that differ marked *, and\n"
         "                      the notes on its data, then its ageing (as of today,\n"
         "                      or --as-of); a closed tenancy is marked so\n"
         "  --aged [DATABASE]   who owes how much, for how long: each open tenancy in\n"
         "                      arrears with its oldest unpaid period and what it owes\n"
         "                      by age, the totals, then the tenancies in credit. The\n"
         "                      tenancy's credit is set against its oldest periods\n"
         "                      first; what remains of a period is aged by the days\n"
         "                      from its period_from to the as-of date. With --csv as\n"
         "                      CSV, with --pdf FILE also as PDF. --check --aged: the\n"
         "                      check's report, then the aged report, from one reading\n"
         "  --as-of YYYY-MM-DD  with --aged or --explain: count the ages to that date\n"
         "                      (default: today)\n"
         "  --buckets LIMITS    with --aged or --explain: the buckets' upper limits in\n"
         "                      days, 1 to 4 ascending whole numbers (default: 30,60,90)\n"
         "  --since-last        with --check: after the report (and the summary), what\n"
         "                      changed since the last recorded check of the same\n"
         "                      database: new, resolved and changed variances\n"
         "  --since CHECK_ID    with --check: the same, against the recorded check\n"
         "                      CHECK_ID (see --history)\n"
         "  --no-history        with --check or the window: do not record the check in\n"
         "                      the history\n"
         "  --history [DATABASE]\n"
         "                      list the recorded checks of DATABASE (of every\n"
         "                      database without one), newest first; with --csv as CSV.\n"
         "                      Every check is recorded in the history file\n"
         "                      (ARREVANCE_HISTORY, or else history.sqlite3 in\n"
         "                      $XDG_DATA_HOME/arrevance or ~/.local/share/arrevance)\n"
         "  --help, -h, -?      show this text (on Windows /? too)\n"
         "  --version           show the program's version\n"
         "\n"
         "Exit status of --check, --explain and --aged:\n"
         "  0  no variances found (--explain: the tenancy's two figures agree; --aged:\n"
         "     the aged report was made)\n"
         "  1  variances listed (--explain: the tenancy's two figures differ)\n"
         "  2  the database could not be started, or the check could not be completed\n"
         "  3  an error the program does not handle (its number and description are shown)\n"
         "  4  --explain: no tenancy, open or closed, has that reference\n"
         "  5  --pdf: the PDF file could not be written (the report was printed), or\n"
         "     standard output could not be written (the reason is on standard error)\n"
         "  6  --check: the report was made, but the file shows damage: rows read from a\n"
         "     table it reads differ from the count the table's definition records\n"
         "  64 the command line was not understood\n"
         "--history exits 0 when it has listed the checks (none too), 2 when the\n"
         "history could not be read.\n";
}

}  // namespace arrevance
