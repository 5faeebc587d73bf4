// The headless run: the window's run sequence without the window, for a
// terminal, a script or a machine without a display. It chooses the database
// (the one named, or else the one the settings choose), starts it, runs the
// variance check and writes the report to the output stream; or it explains
// one tenancy. Every message
// the window would show in a message box goes to the error stream instead,
// followed by a blank line. Line ends are the platform's.
#ifndef ARREVANCE_APP_HEADLESS_H_
#define ARREVANCE_APP_HEADLESS_H_

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "app/aged_contents.h"
#include "app/check_history_run.h"
#include "app/pdf_contents.h"
#include "app/terminal_progress.h"
#include "base/clock.h"
#include "errors/message_sink.h"
#include "settings/settings_store.h"

namespace arrevance {

// Shows each message as its text on a stream, line ends made the
// platform's, followed by one blank line.
class StreamMessageSink : public MessageSink {
 public:
  // before_each, when set, runs before each message is written (to take a
  // progress line off the terminal).
  explicit StreamMessageSink(std::ostream& stream, std::function<void()> before_each = {})
      : stream_(stream), before_each_(std::move(before_each)) {}
  void ShowMessage(const std::string& text) override;

 private:
  std::ostream& stream_;
  std::function<void()> before_each_;
};

// Where a message sends the user for more: on Windows the manual installed
// beside the program, elsewhere the manual page.
std::string ManualReference();

// The sentence that ends a run whose database could not be started: how to
// name a database, on the command line or in the settings (the settings
// file, or the registry key these settings are read from).
std::string NameADatabaseAdvice(const SettingsStore& settings);

// The window's way out of the same: the database can be chosen where the
// user is.
extern const char* const kChooseADatabaseAdvice;

// What a run whose database could not be started says after the messages of
// the failure. When the settings chose the database (named is none): where it
// was looked for (and, for the system's registry, under which key), then
// NameADatabaseAdvice on the command line
// (in_window false) or kChooseADatabaseAdvice in the window. When it was
// named: the path and that it could not be opened, and in the window
// kChooseADatabaseAdvice. Lines parted by CR LF.
std::string StartFailureAdvice(const std::optional<std::string>& named, bool in_window, const SettingsStore& settings,
                               const std::filesystem::path& program_folder);

// The one line the window shows while no database is open after a failed
// start: the file was not found (where it was looked for, when the settings
// chose it: searched), or could not be opened.
std::string NoDatabaseLine(const std::string& path, bool searched);

// text with every CR LF made "\n", the line end a text stream turns into the
// platform's own.
std::string WithPlatformLineEnds(std::string_view text);

struct HeadlessStreams {
  std::ostream& out;  // the report
  std::ostream& err;  // the messages
};

// What the headless run reads besides the database: the time (for the
// error log), the program folder (where the log is kept and the stand-alone
// database is looked for) and the settings (which choose the database when
// none is named).
struct HeadlessSetting {
  const Clock& clock;
  std::filesystem::path program_folder;
  const SettingsStore& settings;
};

// What the check writes to the output stream: the report, or the
// variances as CSV (report_csv.h; CR LF line ends whatever the platform).
enum class ReportFormat { kText, kCsv };

// What a text report is followed by: the summary line and the two lines
// that tie the report to the program and the file (check_history_run.h),
// the comparison with an earlier check, then the notes on
// the data (check_summary.h, data_notes.h), each after a blank line; and a
// file the report is also written to as PDF (pdf_contents.h: the header,
// the variances and the notes), by pdf_writer, the PDF writer of the build
// (the headless run has none of its own).
struct CheckExtras {
  bool summary = false;
  bool notes = false;
  std::optional<std::string> pdf;
  PdfWriter pdf_writer;  // REQUIRES: set when pdf is
  // The audit history (check_history_run.h): the check is recorded when
  // history.keep (not by default: the program asks for it unless told
  // --no-history), and compared as history.baseline asks; the comparison is
  // printed after the report and the summary line.
  HistoryRequest history{.keep = false, .baseline = {}};
};

// Runs the check on database, or when none is given on the database the
// settings choose, and returns the exit status (command_line.h):
// kExitNoVariances, kExitVariancesListed, kExitFileShowsDamage when the
// report was made but a table the check read shows the file may be damaged
// (the warning is then also said on the error stream), kExitNotChecked when
// the database could not be started or the check not completed,
// kExitUnhandledError after a failure the program does not handle, shown as
// "number - description".
// As CSV, a check that could not be completed writes nothing to the output
// stream and says why on the error stream. With a PDF file, once the report
// has been written to the output stream: the file, or when it cannot be
// written, the reason on the error stream and kExitPdfNotWritten; a check
// that could not be completed writes no file.
// progress, when given, shows on the error stream how far the check has got
// (terminal_progress.h); it is erased before any message and at the end.
// With aged, a text report is followed, after all of that and a blank line,
// by the aged report (aged_run.h), aged from the check's own schedules; its
// PDF file is not written here.
int RunHeadlessCheck(const std::optional<std::string>& database, HeadlessStreams streams,
                     const HeadlessSetting& setting, ReportFormat format = ReportFormat::kText,
                     const CheckExtras& extras = {}, TerminalProgress* progress = nullptr,
                     const std::optional<AgedOptions>& aged = std::nullopt);

// The aged report (aged_run.h) on database, or on the one the settings
// choose, as text or CSV, and the PDF file options name. Returns
// kExitNoVariances when it was made, kExitNotChecked when the database could
// not be started or a table not read, kExitPdfNotWritten, or
// kExitUnhandledError as the check does.
int RunHeadlessAged(const std::optional<std::string>& database, HeadlessStreams streams, const HeadlessSetting& setting,
                    ReportFormat format, const AgedOptions& options, TerminalProgress* progress = nullptr);

// Loads the analysis context as the check does and writes the explanation
// of the tenancy reference (explanation_table.h) to the output stream,
// then the notes on its data, then its ageing as of ageing's day (today
// without one) with its limits; or, as CSV, its period table alone
// (explanation_csv.h). A closed tenancy is explained too, marked closed.
// Returns kExitNoVariances when its two figures agree, kExitVariancesListed
// when they differ, kExitNoSuchTenancy when no open tenancy has the
// reference, kExitNotChecked when the database could not be started or a
// table not read, kExitUnhandledError as the check does.
// With a statement file (statement_pdf.h), once the explanation has been
// written: the statement, by statement_writer, or when it cannot be written,
// the reason on the error stream and kExitPdfNotWritten.
struct StatementExtras {
  std::optional<std::string> pdf;
  StatementWriter statement_writer;  // REQUIRES: set when pdf is
};
int RunHeadlessExplain(std::string_view reference, const std::optional<std::string>& database, HeadlessStreams streams,
                       const HeadlessSetting& setting, ReportFormat format = ReportFormat::kText,
                       const AgedOptions& ageing = {}, const StatementExtras& extras = {});

}  // namespace arrevance

#endif  // ARREVANCE_APP_HEADLESS_H_
