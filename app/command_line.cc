#include "app/command_line.h"

namespace arrevance {

namespace {

CommandLine UsageError(std::string error) {
  CommandLine line;
  line.command = Command::kUsageError;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  bool options_ended = false;
  bool command_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && (argument == "--help" || argument == "-h")) {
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
      command_given = true;
      if (argument == "--check") {
        line.command = Command::kCheck;
        continue;
      }
      // The reference is the next argument, whatever it looks like.
      if (i + 1 == arguments.size()) return UsageError("--explain needs the reference of a tenancy");
      line.command = Command::kExplain;
      line.reference = std::string(arguments[++i]);
    } else if (!options_ended && argument == "--csv") {
      line.csv = true;
    } else if (!options_ended && argument == "--summary") {
      line.summary = true;
    } else if (!options_ended && argument == "--notes") {
      line.notes = true;
    } else if (!options_ended && argument == "--pdf") {
      if (i + 1 == arguments.size()) return UsageError("--pdf needs the file to write");
      if (line.pdf.has_value()) return UsageError("--pdf is given twice");
      line.pdf = std::string(arguments[++i]);
      if (line.pdf->empty()) return UsageError("--pdf needs the file to write");
    } else if (!options_ended && argument.size() > 1 && argument.front() == '-') {
      return UsageError("unknown option " + std::string(argument));
    } else if (line.database.has_value()) {
      return UsageError("more than one database given");
    } else {
      line.database = std::string(argument);
    }
  }
  if (line.csv && line.command != Command::kCheck && line.command != Command::kExplain) {
    return UsageError("--csv goes with --check or --explain");
  }
  if ((line.summary || line.notes) && line.command != Command::kCheck) {
    return UsageError("--summary and --notes go with --check");
  }
  if (line.pdf.has_value() && line.command != Command::kCheck && line.command != Command::kExplain) {
    return UsageError("--pdf goes with --check or --explain");
  }
  if ((line.summary || line.notes) && line.csv) {
    return UsageError("--summary and --notes go with the report, not with --csv");
  }
  return line;
}

std::string UsageText(std::string_view program) {
  const std::string name(program);
  return "Usage: " + name + " [--check [DATABASE]]\n" + "       " + name + " DATABASE\n" + "       " + name +
         " --check [--summary] [--notes] [--pdf FILE] [DATABASE]\n" + "       " + name +
         " --check --csv [--pdf FILE] [DATABASE]\n" + "       " + name +
         " --explain REFERENCE [--csv] [--pdf FILE] [DATABASE]\n" +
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
         "                      data, on A4 or on Letter as the locale prints.\n"
         "                      With --explain: also write the tenancy's statement\n"
         "                      as PDF to FILE: the company's and the tenant's names\n"
         "                      and addresses, each rent period with its running\n"
         "                      balance, the receipts and the amount owing\n"
         "  --explain REFERENCE [DATABASE]\n"
         "                      show how the tenancy REFERENCE was recalculated: its\n"
         "                      receipts, and each rent period's figures beside what\n"
         "                      its row records, the periods that differ marked *, and\n"
         "                      the notes on its data; a closed tenancy is marked so\n"
         "  --help              show this text\n"
         "  --version           show the program's version\n"
         "\n"
         "Exit status of --check and --explain:\n"
         "  0  no variances found (--explain: the tenancy's two figures agree)\n"
         "  1  variances listed (--explain: the tenancy's two figures differ)\n"
         "  2  the database could not be started, or the check could not be completed\n"
         "  3  an error the program does not handle (its number and description are shown)\n"
         "  4  --explain: no tenancy, open or closed, has that reference\n"
         "  5  --pdf: the PDF file could not be written (the report was printed)\n"
         "  64 the command line was not understood\n";
}

}  // namespace arrevance
