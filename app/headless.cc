/*
 * Runs the check, the aged report and the explanation of one tenancy without a window, and turns
 * each outcome into an exit status. The three runs hand a body to OnStartedDatabase, which sets up
 * the messages, chooses and opens the database and turns an exception into a message and a status.
 * The check and the explanation read inside ReadOneState, whose function may run more than once,
 * so each try starts from fresh results. Reports go to the output stream, messages to the error
 * stream; a PDF file is written last and its failure replaces the status.
 */
#include "app/headless.h"

#include <cassert>
#include <ctime>

#include "analysis/check_summary.h"
#include "analysis/context_loading.h"
#include "analysis/data_notes.h"
#include "analysis/explanation.h"
#include "analysis/property_start.h"
#include "analysis/tenancy_details.h"
#include "analysis/variance_check.h"
#include "app/aged_report.h"
#include "app/aged_run.h"
#include "app/command_line.h"
#include "app/explanation_csv.h"
#include "app/explanation_table.h"
#include "app/notes_text.h"
#include "app/report_csv.h"
#include "app/top_level_error.h"
#include "base/program_error.h"
#include "base/visible_text.h"
#include "data/database.h"
#include "errors/error_report.h"
#include "platform/system.h"
#include "settings/database_location.h"
#include "settings/registry_reader.h"

namespace arrevance {

namespace {

// A text of nothing but line ends becomes empty.
std::string TrimTrailingLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string ManualReference() {
  return platform::IsWindows() ? "the manual, arrevance.html in the program's folder" : "arrevance(1)";
}

// An empty key name means that the settings have no registry key to point to; the advice then
// names the settings file instead.
std::string NameADatabaseAdvice(const SettingsStore& settings) {
  const std::string start =
      "Name the database to check: \"arrevance --check PATH\", \"arrevance PATH\" (the window), or ";
  const std::string key =
      settings.KeyName(RegistryRoot::kLocalMachine, std::string(kSettingsKey) + "\\" + std::string(kSettingsSection));
  const std::string where = key.empty() ? "the settings file that ARREVANCE_REGISTRY names"
                                        : "the setting \"DatabaseLocation\" (with \"Networkable\" 1) under " + key;
  return start + where + " (see " + ManualReference() + ").";
}

const char* const kChooseADatabaseAdvice = "Choose the database with Open\u2026 (Ctrl+O), or drop it here.";

// A database the user named needs only the word that it did not open; otherwise the search itself
// is described, so that the user sees where to put the file or the setting. Lines are parted by CR
// LF, so a caller that writes to a terminal has to convert them.
std::string StartFailureAdvice(const std::optional<std::string>& named, bool in_window, const SettingsStore& settings,
                               const std::filesystem::path& program_folder) {
  if (named.has_value()) {
    const std::string opened = *named + " could not be opened.";
    return in_window ? opened + "\r\n" + kChooseADatabaseAdvice : opened;
  }
  std::string advice = DatabaseSearchText(settings, program_folder) + "\r\n";
  const std::string place = SettingsPlaceText(settings);
  // Asked first, so that an empty text leaves no blank line in the advice.
  if (!place.empty()) advice += place + "\r\n";
  return advice + (in_window ? std::string(kChooseADatabaseAdvice) : NameADatabaseAdvice(settings));
}

// Existence is tested first, so that a file that is there but did not open is not called missing.
// Only then does it matter whether the path was searched for or named.
std::string NoDatabaseLine(const std::string& path, bool searched) {
  const std::filesystem::path file = platform::PathFromUtf8(path);
  std::error_code error;
  // With an error code the lookup does not throw: a path that cannot be examined counts as not
  // there.
  const bool exists = !path.empty() && std::filesystem::exists(file, error);
  if (exists) return "No database is open: " + path + " could not be opened.";
  if (searched) {
    // A searched path is cut to its file name, since the sentence itself says where was looked;
    // with no path at all the name property.mdb stands in.
    const std::string name = path.empty() ? std::string("property.mdb") : platform::Utf8FromPath(file.filename());
    return "No database is open: " + name + " was not found beside the program or in the settings.";
  }
  return "No database is open: " + path + " was not found.";
}

// Drops the CR of each CR LF, so "a\r\nb" becomes "a\nb"; a stream in text mode puts it back where
// the platform wants it. A CR without a LF after it is kept.
std::string WithPlatformLineEnds(std::string_view text) {
  std::string converted;
  converted.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    converted += text[i];
  }
  return converted;
}

void StreamMessageSink::ShowMessage(const std::string& text) {
  // A message box's trailing line breaks only pad it; here one blank line
  // parts the messages.
  if (before_each_) before_each_();
  // Trimming comes after the conversion and before the two line ends, so "Done.\r\n" and "Done."
  // both end in exactly one blank line.
  stream_ << TrimTrailingLineEnds(WithPlatformLineEnds(VisibleText(text, LineBreaks::kKept))) << "\n\n";
  stream_.flush();
}

namespace {

// Chooses and starts the database as the window does, then runs body on it
// (and on the path it was started from) and returns what body returns;
// every failure of the way is shown on the error stream.
template <typename Body>
int OnStartedDatabase(const std::optional<std::string>& database, HeadlessStreams streams,
                      const HeadlessSetting& setting, Body body, TerminalProgress* progress = nullptr) {
  // Made outside the try block, because the handler below still needs it to show the failure. The
  // progress may be null.
  StreamMessageSink messages(streams.err, [progress] {
    if (progress != nullptr) progress->Erase();
  });
  try {
    ErrorReporter reporter(messages, setting.clock, setting.program_folder);
    // A named path is taken as it is, even an empty one; the settings are searched only when none
    // was given, and that search may show messages of its own.
    const std::string path =
        database.has_value() ? *database : ResolveDatabaseLocation(messages, setting.settings, setting.program_folder);

    SharedDatabase shared(reporter);
    if (!StartPropertyDatabase(shared, path)) {
      messages.ShowError(kUnableToStartMessage);
      // Written to the stream directly, so that the advice ends in a single line end and not in
      // the blank line the sink adds.
      streams.err << WithPlatformLineEnds(StartFailureAdvice(database, false, setting.settings, setting.program_folder))
                  << "\n";
      streams.err.flush();
      return kExitNotChecked;
    }
    // The database and its reporter end with this block, so a body must not keep references to
    // them beyond its return.
    return body(shared, messages, path);
  } catch (...) {
    // Has to be called inside the handler, as the exception is not passed on: it is the one being
    // handled.
    ShowCurrentFailure(messages);
    return kExitUnhandledError;
  }
}

// Writes the PDF file that extras name after a completed check; the exit
// status the run then has.
int WritePdf(const CheckExtras& extras, const std::string& database_path, std::time_t checked_at,
             const VarianceCheckResult& result, const DataNotes& notes, const std::string& file_line,
             MessageSink& messages, int status) {
  // REQUIRES: a completed check, and both extras.pdf and its writer set. The path and the summary
  // are dereferenced below without a test.
  assert(extras.pdf_writer);
  PdfReport report;
  report.database_path = database_path;
  report.checked_at = checked_at;
  report.summary = SummaryLine(*SummariseCheck(result));
  report.checks = result.checks;
  report.notes = NoteLines(notes);
  report.decimal_separator = LocaleDecimalSeparator();
  report.program_line = ProgramLine();
  report.file_line = file_line;
  const Status written = extras.pdf_writer(report, *extras.pdf);
  // A written file leaves the check's own status as it was. A failure replaces it, though the
  // report on the output stream still stands.
  if (written.ok()) return status;
  messages.ShowMessage("The report could not be written as PDF to\r\n" + VisibleText(*extras.pdf) + "\r\n" +
                       VisibleText(written.reason()));
  return kExitPdfNotWritten;
}

// Records the check in the history and says, each in one line, what kept
// it from being recorded.
void RecordInHistory(CheckHistoryRun& history, const VarianceCheckResult& result, const std::optional<DataNotes>& notes,
                     std::time_t checked_at, const std::string& path, bool named, MessageSink& messages) {
  // Record has to come before the messages are read, as they tell how it went. Notes that were not
  // looked for are passed as an empty list.
  history.Record(result, notes ? NoteLines(*notes) : std::vector<std::string>{}, checked_at, path,
                 named ? history::DatabaseChoice::kNamed : history::DatabaseChoice::kSettings);
  for (const std::string& message : history.outcome().messages) messages.ShowMessage(message);
}

constexpr const char* kNoPdfWritten = "No PDF report was written: the check could not be completed.";

}  // namespace

// As CSV, the output stream gets the variances alone: summary, history lines, notes and aged
// report are for the text format, so that the output stays one table. Warnings and failures go to
// the error stream in both formats.
int RunHeadlessCheck(const std::optional<std::string>& database, HeadlessStreams streams,
                     const HeadlessSetting& setting, ReportFormat format, const CheckExtras& extras,
                     TerminalProgress* progress, const std::optional<AgedOptions>& aged) {
  return OnStartedDatabase(
      database, streams, setting,
      [&](SharedDatabase& shared, MessageSink& messages, const std::string& path) {
        // The check, and the notes when they are wanted, from one state of
        // the file (the notes are found once, for the terminal and the PDF
        // file alike).
        const bool pdf = extras.pdf.has_value();
        // The PDF report holds the notes whatever the terminal's format is; on the terminal they
        // are shown in text only.
        const bool want_notes = pdf || (extras.notes && format == ReportFormat::kText);
        AnalysisContext context;
        std::optional<AgeingCollector> ageing;
        std::optional<CheckHistoryRun> history;
        std::optional<DataNotes> notes;
        const VarianceCheckResult result = ReadOneState(shared, path, [&] {
          context = AnalysisContext{};  // each try as the first
          notes.reset();
          ageing.reset();
          if (aged && format == ReportFormat::kText) ageing.emplace();
          // The fingerprint is taken of the state this try reads.
          history.reset();
          // The summary and the PDF report both print a file line made from the fingerprint, so
          // either of them asks for it.
          history.emplace(extras.history, shared, extras.summary || extras.pdf);
          VarianceCheckResult read =
              RunVarianceCheck(shared, context, progress, ageing.has_value() ? &*ageing : nullptr);
          // The history wants the notes too, even if this run shows them nowhere. An incomplete
          // check has no notes.
          if (read.completed() && (want_notes || history->keeps())) {
            notes = FindDataNotes(shared, context, read.checks, LocaleDecimalSeparator());
          }
          return read;
        });
        // When the check was done, as the window stamps it.
        const std::time_t checked_at = setting.clock.Now();
        if (progress != nullptr) progress->Erase();
        // Nothing after this but the aged report reads the file: without one,
        // the database (the reader, the tables read) is let go while the
        // fingerprint may still be digesting.
        if (!ageing) shared.Close();
        const history::FingerprintResult& fingerprint = history->Fingerprint();
        if (format == ReportFormat::kCsv) {
          // The report text then tells why the check failed, and it goes to the error stream: the
          // output stream gets no headings, so an empty output cannot be taken for a check without
          // variances.
          if (!result.completed()) {
            messages.ShowMessage(result.report);
            if (extras.pdf) messages.ShowMessage(kNoPdfWritten);
            RecordInHistory(*history, result, std::nullopt, checked_at, path, database.has_value(), messages);
            return kExitNotChecked;
          }
          streams.out << VarianceCsv(result.checks);
        } else {
          std::string report = WithPlatformLineEnds(result.report);
          // The line end is added only where it is missing, so that what follows starts on its own
          // line; an empty report stays empty.
          if (!report.empty() && report.back() != '\n') report += '\n';
          streams.out << report;
          if (result.completed() && extras.summary) {
            streams.out << '\n' << SummaryLine(*SummariseCheck(result)) << '\n';
            streams.out << ProgramLine() << '\n' << FileLine(fingerprint) << '\n';
          }
        }
        if (result.FileShowsDamage()) {
          // The two streams are buffered apart; without the flush, the warning could appear above
          // the report it is about.
          streams.out.flush();
          messages.ShowMessage(DamageWarning(result.row_count_mismatches));
        }
        // A text run that was not completed is recorded here as well, before the status is decided
        // further down.
        RecordInHistory(*history, result, notes, checked_at, path, database.has_value(), messages);
        if (format == ReportFormat::kText) {
          const std::vector<std::string> since = history->SinceLines(LocaleDecimalSeparator());
          if (!since.empty()) streams.out << '\n';
          for (const std::string& line : since) streams.out << line << '\n';
        }
        // The notes may have been found for the PDF file or the history alone, so the user's wish
        // to see them is asked again.
        if (notes && extras.notes && format == ReportFormat::kText) streams.out << '\n' << NotesText(*notes);
        // A collector exists only if aged was given, so aged can be dereferenced, and its
        // existence also kept the database open above.
        if (ageing && result.completed()) {
          streams.out << '\n';
          WriteAgedText(shared, *ageing, *aged, setting.clock, streams.out, messages);
        }
        streams.out.flush();
        if (!result.completed()) {
          if (pdf) messages.ShowMessage(kNoPdfWritten);
          return kExitNotChecked;
        }
        int status = result.variance_count == 0 ? kExitNoVariances : kExitVariancesListed;
        // Damage outranks the variances: with 0 or with 5 of them listed, the status is the one
        // for damage. A PDF file that cannot be written outranks both.
        if (result.FileShowsDamage()) status = kExitFileShowsDamage;
        if (!pdf) return status;
        // The notes are there: a wanted PDF file makes the reading look for them, and an
        // incomplete check has returned already.
        return WritePdf(extras, path, checked_at, result, *notes, FileLine(fingerprint), messages, status);
      },
      progress);
}

// Only the start and the failures are handled here; the reading, the output and the exit status
// are those of RunAgedReport.
int RunHeadlessAged(const std::optional<std::string>& database, HeadlessStreams streams, const HeadlessSetting& setting,
                    ReportFormat format, const AgedOptions& options, TerminalProgress* progress) {
  return OnStartedDatabase(
      database, streams, setting,
      [&](SharedDatabase& shared, MessageSink& messages, const std::string& path) {
        return RunAgedReport(shared, messages, path, streams, setting.clock, format, options, progress);
      },
      progress);
}

// The status tells whether the tenancy's figures differ, with one of its own for an unknown
// reference, so that a script can tell a mistyped reference from a table that could not be read.
int RunHeadlessExplain(std::string_view reference, const std::optional<std::string>& database, HeadlessStreams streams,
                       const HeadlessSetting& setting, ReportFormat format, const AgedOptions& ageing,
                       const StatementExtras& extras) {
  return OnStartedDatabase(
      database, streams, setting, [&](SharedDatabase& shared, MessageSink& messages, const std::string& path) {
        // The context, the explanation and its notes, from one state of the
        // file.
        struct Reading {
          ReadOutcome load = ReadOutcome::Read();
          ExplainResult result;
          std::optional<DataNotes> notes;
          TenancyParties parties;  // for the statement
        };
        AnalysisContext context;
        const Reading reading = ReadOneState(shared, path, [&] {
          Reading read;
          context = AnalysisContext{};  // each try as the first
          read.load = LoadAnalysisContext(shared, context);
          // The result is not filled in then, so the load has to be tested before the outcome once
          // the reading is done.
          if (!read.load.read()) return read;
          try {
            read.result = ExplainTenancy(shared, context, reference);
          } catch (ProgramError& error) {
            // Gives the error the reference it arose on, unless it names a tenancy already. It is
            // caught by reference and thrown on as the same object, so the handler in
            // OnStartedDatabase sees the addition.
            if (error.tenancy().empty()) error.set_tenancy(std::string(reference));
            throw;
          }
          if (read.result.outcome == ExplainOutcome::kExplained && format != ReportFormat::kCsv) {
            read.notes = FindTenancyNotes(shared, context, read.result.explanation.reference,
                                          read.result.explanation.periods.size(), LocaleDecimalSeparator());
          }
          // The parties are read for the statement alone, and in the same try as the explanation,
          // so that both describe one state of the file.
          if (read.result.outcome == ExplainOutcome::kExplained && extras.pdf) {
            read.parties = FindTenancyParties(shared, read.result.explanation.reference);
          }
          return read;
        });
        if (!reading.load.read()) {
          messages.ShowMessage(ExplainUnreadTableText(reading.load.unread_table()));
          return kExitNotChecked;
        }
        const ExplainResult& result = reading.result;
        if (result.outcome != ExplainOutcome::kExplained) {
          messages.ShowMessage(ExplainFailureText(result.outcome, reference));
          return result.outcome == ExplainOutcome::kNoSuchTenancy ? kExitNoSuchTenancy : kExitNotChecked;
        }
        if (format == ReportFormat::kCsv) {
          streams.out << ExplanationCsv(result.explanation);
        } else {
          // The text follows the locale, so an amount may read 12,50 here where the CSV has 12.50.
          streams.out << ExplanationText(MakeExplanationTable(result.explanation, LocaleDecimalSeparator()));
          // Filled for each explained tenancy unless the format is CSV, which is the case in this
          // branch.
          streams.out << '\n' << NotesText(*reading.notes);
          // Without a day given, the ageing counts to today by the run's clock.
          const AgeingDay as_of = ageing.as_of.value_or(TodayOf(setting.clock));
          streams.out << '\n'
                      << TenancyAgeingText(AgeExplanation(result.explanation, as_of, ageing.limits), ageing.limits,
                                           as_of, LocaleDecimalSeparator());
        }
        streams.out.flush();
        const int status = result.explanation.Differs() ? kExitVariancesListed : kExitNoVariances;
        if (!extras.pdf) return status;
        // A caller that asks for a PDF file has to supply the writer with it.
        assert(extras.statement_writer);
        TenancyStatement statement;
        statement.database_path = path;
        statement.parties = reading.parties;
        statement.made_at = setting.clock.Now();
        statement.explanation = result.explanation;
        const Status written = extras.statement_writer(statement, *extras.pdf);
        if (written.ok()) return status;
        messages.ShowMessage("The statement could not be written as PDF to\r\n" + VisibleText(*extras.pdf) + "\r\n" +
                             VisibleText(written.reason()));
        // The explanation is already on the output stream by now; this status hides whether its
        // figures differ.
        return kExitPdfNotWritten;
      });
}

}  // namespace arrevance
