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

#ifdef ARREVANCE_WITH_WINDOW
#include "app/window/display.h"
#include "app/window/window_program.h"
#endif

namespace {

using namespace arrevance;

int RunCheck(const CommandLine& line) {
  if (line.pdf.has_value()) {
    // The PDF report is not written by this program yet: say so rather than
    // leave the file unwritten without a word.
    std::cerr << "--pdf: writing the report as PDF is not available in this program.\n\n";
    return kExitUsageError;
  }
  const SystemClock clock;
  const std::unique_ptr<SettingsStore> settings = LoadSettings();
  return RunHeadlessCheck(line.database, HeadlessStreams{std::cout, std::cerr},
                          HeadlessSetting{clock, ProgramFolder(), *settings},
                          line.csv ? ReportFormat::kCsv : ReportFormat::kText,
                          CheckExtras{line.summary, line.notes, line.pdf});
}

int RunExplain(const CommandLine& line) {
  const SystemClock clock;
  const std::unique_ptr<SettingsStore> settings = LoadSettings();
  return RunHeadlessExplain(line.reference, line.database, HeadlessStreams{std::cout, std::cerr},
                            HeadlessSetting{clock, ProgramFolder(), *settings},
                            line.csv ? ReportFormat::kCsv : ReportFormat::kText);
}

// The window where there is a display to show it on; without one, the same
// run without the window.
int RunWindow(std::string_view program, const CommandLine& line, int& argc, char** argv) {
#ifdef ARREVANCE_WITH_WINDOW
  if (HasDisplay()) return RunWindowProgram(argc, argv);
  std::cerr << program
            << ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set); checking without the window.\n\n";
#else
  (void)argc;
  (void)argv;
  std::cerr << program << ": this build has no window; checking without it.\n\n";
#endif
  return RunCheck(line);
}

int Run(std::string_view program, const CommandLine& line, int& argc, char** argv) {
  switch (line.command) {
    case Command::kHelp:
      std::cout << UsageText(program);
      return 0;
    case Command::kUsageError:
      std::cerr << program << ": " << line.error << "\n\n" << UsageText(program);
      return kExitUsageError;
    case Command::kCheck:
      return RunCheck(line);
    case Command::kExplain:
      return RunExplain(line);
    case Command::kWindow:
      return RunWindow(program, line, argc, argv);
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
    return Run(program, ParseCommandLine(arguments), argc, argv);
  } catch (const std::exception& error) {
    std::cerr << program << ": " << error.what() << "\n\n";
    return kExitUnhandledError;
  }
}
