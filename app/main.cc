// The program's entry point: reads the command line and hands over to the
// run it asks for.
#include <clocale>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/headless.h"
#include "errors/clock.h"
#include "errors/error_report.h"
#include "settings/settings_file.h"

namespace {

using namespace arrevance;

int RunCheck(const CommandLine& line) {
  const SystemClock clock;
  const std::unique_ptr<SettingsStore> settings = LoadSettings();
  return RunHeadlessCheck(line.database, HeadlessStreams{std::cout, std::cerr},
                          HeadlessSetting{clock, ProgramFolder(), *settings});
}

int Run(std::string_view program, const CommandLine& line) {
  switch (line.command) {
    case Command::kHelp:
      std::cout << UsageText(program);
      return 0;
    case Command::kUsageError:
      std::cerr << program << ": " << line.error << "\n\n" << UsageText(program);
      return kExitUsageError;
    case Command::kCheck:
      return RunCheck(line);
    case Command::kWindow:
      std::cerr << program << ": this build has no window; checking without it.\n\n";
      return RunCheck(line);
  }
  return kExitUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  // Amounts are written with the user's decimal separator.
  std::setlocale(LC_ALL, "");
  const std::string program =
      argc > 0 && argv[0] != nullptr ? std::filesystem::path(argv[0]).filename().string() : "arrevance";
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return Run(program, ParseCommandLine(arguments));
  } catch (const std::exception& error) {
    std::cerr << program << ": " << error.what() << "\n\n";
    return kExitUnhandledError;
  }
}
