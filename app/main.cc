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

#include "app/check_history_run.h"
#include "app/command_line.h"
#include "app/headless.h"
#include "app/history_listing.h"
#include "app/terminal_progress.h"
#include "app/top_level_error.h"
#include "app/version.h"
#include "base/clock.h"
#include "base/program_folder.h"
#include "base/standard_output.h"
#include "platform/system.h"
#include "settings/settings_file.h"

#ifdef ARREVANCE_WITH_WINDOW
#include "app/aged_pdf.h"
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

// Says that this build cannot write the PDF file asked for, rather than
// leave it unwritten without a word; the usage error's status.
int NoPdfInThisBuild() {
  std::cerr << "--pdf: this build cannot write PDF files (it is built without Qt).\n\n";
  return kExitUsageError;
}

// Shows progress on progress only where a person watches standard error.
void WatchProgress(std::optional<TerminalProgress>& progress) {
  if (::isatty(STDERR_FILENO) == 1) progress.emplace(std::cerr, [] { return std::chrono::steady_clock::now(); });
}

// The aged report's options on line (the aged report's own PDF file with
// with_pdf); none when line asks for no aged report.
std::optional<AgedOptions> AgedOptionsOf(const CommandLine& line, bool with_pdf) {
  if (!line.aged && line.command != Command::kExplain) return std::nullopt;
  AgedOptions options{line.as_of, line.limits, std::nullopt, {}};
  if (with_pdf) {
    options.pdf = line.pdf;
#ifdef ARREVANCE_WITH_WINDOW
    options.pdf_writer = [](const AgedPdfReport& report, const std::string& path) {
      return WriteAgedPdf(report, path, SystemPaperSize());
    };
#endif
  }
  return options;
}

int RunAged(const CommandLine& line) {
  const std::optional<AgedOptions> options = AgedOptionsOf(line, true);
  if (line.pdf.has_value() && !options->pdf_writer) return NoPdfInThisBuild();
  const SystemClock clock;
  const std::unique_ptr<SettingsStore> settings = LoadSettings();
  std::optional<TerminalProgress> progress;
  WatchProgress(progress);
  return RunHeadlessAged(
      line.database, HeadlessStreams{std::cout, std::cerr}, HeadlessSetting{clock, ProgramFolder(), *settings},
      line.csv ? ReportFormat::kCsv : ReportFormat::kText, *options, progress.has_value() ? &*progress : nullptr);
}

int RunCheck(const CommandLine& line) {
  const PdfWriter pdf_writer = BuildsPdfWriter();
  if (line.pdf.has_value() && !pdf_writer) return NoPdfInThisBuild();
  const SystemClock clock;
  const std::unique_ptr<SettingsStore> settings = LoadSettings();
  std::optional<TerminalProgress> progress;
  WatchProgress(progress);
  return RunHeadlessCheck(line.database, HeadlessStreams{std::cout, std::cerr},
                          HeadlessSetting{clock, ProgramFolder(), *settings},
                          line.csv ? ReportFormat::kCsv : ReportFormat::kText,
                          CheckExtras{line.summary, line.notes, line.pdf, pdf_writer, HistoryRequestOf(line)},
                          progress.has_value() ? &*progress : nullptr, AgedOptionsOf(line, false));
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
  if (line.pdf.has_value() && !statement_writer) return NoPdfInThisBuild();
  const SystemClock clock;
  const std::unique_ptr<SettingsStore> settings = LoadSettings();
  return RunHeadlessExplain(line.reference, line.database, HeadlessStreams{std::cout, std::cerr},
                            HeadlessSetting{clock, ProgramFolder(), *settings},
                            line.csv ? ReportFormat::kCsv : ReportFormat::kText, *AgedOptionsOf(line, false),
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
    case Command::kAged: return RunAged(line);
    case Command::kHistory: return RunHistoryListing(line.database, line.csv, std::cout, std::cerr);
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
  // So that the installer does not replace the program under this run.
  platform::AnnounceRunningProgram();
  const std::string program = argc > 0 && argv[0] != nullptr ? platform::ProgramNameOf(argv[0]) : "arrevance";
  // The arguments as UTF-8 (on Windows from the wide command line).
  const std::vector<std::string> argument_texts = platform::CommandLineArguments(argc, argv);
  const std::vector<std::string_view> arguments(argument_texts.begin(), argument_texts.end());
  CheckedStandardOutput standard_output;
  int status = kExitUnhandledError;
  try {
    status = Run(program, ParseCommandLine(arguments, SystemOptionStyle()), argc, argv);
  } catch (...) {
    StreamMessageSink messages(std::cerr);
    ShowCurrentFailure(messages);
  }
  // A report that did not reach standard output is said, whatever the run.
  if (const std::optional<std::string> lost = standard_output.Finish()) {
    std::cerr << LostOutputMessage(program, *lost);
    return kExitOutputNotWritten;
  }
  return status;
}
