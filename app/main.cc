// The program's entry point: reads the command line and hands over to the
// run it asks for.
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/headless.h"
#include "app/terminal_progress.h"
#include "app/top_level_error.h"
#include "app/version.h"
#include "base/clock.h"
#include "base/program_folder.h"
#include "platform/system.h"
#include "settings/settings_file.h"

#ifdef ARREVANCE_WITH_WINDOW
#include "app/report_pdf.h"
#include "app/statement_pdf.h"
#include "app/window/display.h"
#include "app/window/window_program.h"
#endif

namespace {

using namespace arrevance;

// The PDF writer of this build: Qt's, where the build has Qt.
PdfWriter BuildsPdfWriter() {
#ifdef ARREVANCE_WITH_WINDOW
  return
      [](const PdfReport& report, const std::string& path) { return WriteReportPdf(report, path, SystemPaperSize()); };
#else
  return {};
#endif
}

int RunCheck(const CommandLine& line) {
  const PdfWriter pdf_writer = BuildsPdfWriter();
  if (line.pdf.has_value() && !pdf_writer) {
    // Say so rather than leave the file unwritten without a word.
    std::cerr << "--pdf: this build cannot write PDF files (it is built without Qt).\n\n";
    return kExitUsageError;
  }
  const SystemClock clock;
  const std::unique_ptr<SettingsStore> settings = LoadSettings();
  // Progress only where a person watches standard error.
  std::optional<TerminalProgress> progress;
  if (::isatty(STDERR_FILENO) == 1) progress.emplace(std::cerr, [] { return std::chrono::steady_clock::now(); });
  return RunHeadlessCheck(
      line.database, HeadlessStreams{std::cout, std::cerr}, HeadlessSetting{clock, ProgramFolder(), *settings},
      line.csv ? ReportFormat::kCsv : ReportFormat::kText, CheckExtras{line.summary, line.notes, line.pdf, pdf_writer},
      progress.has_value() ? &*progress : nullptr);
}

// The statement writer of this build, as BuildsPdfWriter.
StatementWriter BuildsStatementWriter() {
#ifdef ARREVANCE_WITH_WINDOW
  return [](const TenancyStatement& statement, const std::string& path) {
    return WriteStatementPdf(statement, path, SystemPaperSize());
  };
#else
  return {};
#endif
}

int RunExplain(const CommandLine& line) {
  const StatementWriter statement_writer = BuildsStatementWriter();
  if (line.pdf.has_value() && !statement_writer) {
    std::cerr << "--pdf: this build cannot write PDF files (it is built without Qt).\n\n";
    return kExitUsageError;
  }
  const SystemClock clock;
  const std::unique_ptr<SettingsStore> settings = LoadSettings();
  return RunHeadlessExplain(line.reference, line.database, HeadlessStreams{std::cout, std::cerr},
                            HeadlessSetting{clock, ProgramFolder(), *settings},
                            line.csv ? ReportFormat::kCsv : ReportFormat::kText,
                            StatementExtras{line.pdf, statement_writer});
}

// The window where there is a display to show it on; without one, the same
// run without the window.
int RunWindow(std::string_view program, const CommandLine& line, int& argc, char** argv) {
#ifdef ARREVANCE_WITH_WINDOW
  if (!HasDisplay()) {
    std::cerr << program
              << ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set); checking without the window.\n\n";
  } else if (!CanReachDisplay(argc, argv)) {
    const std::string named = NamedDisplay([](const char* name) { return std::getenv(name); });
    std::cerr << program << ": the display cannot be reached (" << named << "); checking without the window.\n\n";
  } else {
    return RunWindowProgram(argc, argv, line.database);
  }
#else
  (void)argc;
  (void)argv;
  std::cerr << program << ": this build has no window; checking without it.\n\n";
#endif
  return RunCheck(line);
}

int Run(std::string_view program, const CommandLine& line, int& argc, char** argv) {
  switch (line.command) {
    case Command::kHelp: std::cout << UsageText(program); return 0;
    case Command::kVersion: std::cout << "arrevance " << kProgramVersion << "\n"; return 0;
    case Command::kUsageError:
      std::cerr << program << ": " << line.error << "\n\n" << UsageText(program);
      return kExitUsageError;
    case Command::kCheck: return RunCheck(line);
    case Command::kExplain: return RunExplain(line);
    case Command::kWindow: return RunWindow(program, line, argc, argv);
  }
  return kExitUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  // Amounts are written with the user's decimal separator.
  std::setlocale(LC_ALL, "");
  // The report goes out byte for byte as on every system, UTF-8 in a console.
  platform::PrepareConsole();
  const std::string program = argc > 0 && argv[0] != nullptr ? platform::ProgramNameOf(argv[0]) : "arrevance";
  // The arguments as UTF-8 (on Windows from the wide command line).
  const std::vector<std::string> argument_texts = platform::CommandLineArguments(argc, argv);
  const std::vector<std::string_view> arguments(argument_texts.begin(), argument_texts.end());
  try {
    return Run(program, ParseCommandLine(arguments), argc, argv);
  } catch (...) {
    StreamMessageSink messages(std::cerr);
    ShowCurrentFailure(messages);
    return kExitUnhandledError;
  }
}
