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
  for (std::string_view argument : arguments) {
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && (argument == "--help" || argument == "-h")) {
      return CommandLine{Command::kHelp, std::nullopt, {}};
    } else if (!options_ended && argument == "--check") {
      if (command_given) return UsageError("--check is given twice");
      line.command = Command::kCheck;
      command_given = true;
    } else if (!options_ended && argument.size() > 1 && argument.front() == '-') {
      return UsageError("unknown option " + std::string(argument));
    } else if (line.database.has_value()) {
      return UsageError("more than one database given");
    } else {
      line.database = std::string(argument);
    }
  }
  if (line.database.has_value() && line.command != Command::kCheck) {
    return UsageError("a database can only be named with --check");
  }
  return line;
}

std::string UsageText(std::string_view program) {
  const std::string name(program);
  return "Usage: " + name + " [--check [DATABASE]]\n" +
         "Audits the arrears of a property-management database: recalculates what every\n"
         "open tenancy owes and lists each tenancy whose recorded owing differs.\n"
         "\n"
         "  (no options)        open the window\n"
         "  --check [DATABASE]  check without the window: the report goes to standard\n"
         "                      output, messages to standard error. Without DATABASE\n"
         "                      the settings choose the database.\n"
         "  --help              show this text\n"
         "\n"
         "Exit status of --check:\n"
         "  0  no variances found\n"
         "  1  variances listed\n"
         "  2  the database could not be started, or the check could not be completed\n"
         "  3  an error the program does not handle (its number and description are shown)\n"
         "  64 the command line was not understood\n";
}

}  // namespace arrevance
