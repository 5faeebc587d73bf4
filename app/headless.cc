#include "app/headless.h"

#include <cassert>
#include <ctime>

#include "analysis/check_summary.h"
#include "analysis/context_loading.h"
#include "analysis/data_notes.h"
#include "analysis/explanation.h"
#include "analysis/variance_check.h"
#include "app/command_line.h"
#include "app/explanation_csv.h"
#include "app/explanation_table.h"
#include "app/notes_text.h"
#include "app/report_csv.h"
#include "app/top_level_error.h"
#include "base/program_error.h"
#include "data/database.h"
#include "errors/error_report.h"
#include "settings/database_location.h"

namespace arrevance {

namespace {

std::string TrimTrailingLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

const char* const kNameADatabaseAdvice =
    "Name the database to check: \"arrevance --check PATH\", \"arrevance PATH\" (the window), or the "
    "settings file that ARREVANCE_REGISTRY names (see arrevance(1)).";

std::string StartFailureAdvice(bool searched, const SettingsStore& settings,
                               const std::filesystem::path& program_folder) {
  std::string advice;
  if (searched) advice = DatabaseSearchText(settings, program_folder) + "\r\n";
  return advice + kNameADatabaseAdvice;
}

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
  stream_ << TrimTrailingLineEnds(WithPlatformLineEnds(text)) << "\n\n";
  stream_.flush();
}

namespace {

// Chooses and starts the database as the window does, then runs body on it
// (and on the path it was started from) and returns what body returns;
// every failure of the way is shown on the error stream.
template <typename Body>
int OnStartedDatabase(const std::optional<std::string>& database, HeadlessStreams streams,
                      const HeadlessSetting& setting, Body body, TerminalProgress* progress = nullptr) {
  StreamMessageSink messages(streams.err, [progress] {
    if (progress != nullptr) progress->Erase();
  });
  try {
    ErrorReporter reporter(messages, setting.clock, setting.program_folder);
    const std::string path =
        database.has_value() ? *database : ResolveDatabaseLocation(messages, setting.settings, setting.program_folder);

    SharedDatabase shared(reporter);
    if (!StartDatabase(shared, path)) {
      messages.ShowMessage(kUnableToStartMessage);
      streams.err << WithPlatformLineEnds(
                         StartFailureAdvice(!database.has_value(), setting.settings, setting.program_folder))
                  << "\n";
      streams.err.flush();
      return kExitNotChecked;
    }
    return body(shared, messages, path);
  } catch (...) {
    ShowCurrentFailure(messages);
    return kExitUnhandledError;
  }
}

// Writes the PDF file that extras name after a completed check; the exit
// status the run then has.
int WritePdf(const CheckExtras& extras, const std::string& database_path, std::time_t checked_at,
             const VarianceCheckResult& result, const DataNotes& notes, const std::string& file_line,
             MessageSink& messages, int status) {
  assert(extras.pdf_writer);
  PdfReport report;
  report.database_path = database_path;
  report.checked_at = checked_at;
  report.summary = SummaryLine(SummariseChecks(result.checks));
  report.checks = result.checks;
  report.notes = NoteLines(notes);
  report.decimal_separator = LocaleDecimalSeparator();
  report.program_line = ProgramLine();
  report.file_line = file_line;
  const std::optional<std::string> failure = extras.pdf_writer(report, *extras.pdf);
  if (!failure) return status;
  messages.ShowMessage("The report could not be written as PDF to\r\n" + *extras.pdf + "\r\n" + *failure);
  return kExitPdfNotWritten;
}

// Records the check in the history and says, each in one line, what kept
// it from being recorded.
void RecordInHistory(CheckHistoryRun& history, const VarianceCheckResult& result, const std::optional<DataNotes>& notes,
                     std::time_t checked_at, const std::string& path, bool named, MessageSink& messages) {
  history.Record(result, notes ? NoteLines(*notes) : std::vector<std::string>{}, checked_at, path,
                 named ? history::DatabaseChoice::kNamed : history::DatabaseChoice::kSettings);
  for (const std::string& message : history.outcome().messages) messages.ShowMessage(message);
}

constexpr const char* kNoPdfWritten = "No PDF report was written: the check could not be completed.";

}  // namespace

int RunHeadlessCheck(const std::optional<std::string>& database, HeadlessStreams streams,
                     const HeadlessSetting& setting, ReportFormat format, const CheckExtras& extras,
                     TerminalProgress* progress) {
  return OnStartedDatabase(
      database, streams, setting,
      [&](SharedDatabase& shared, MessageSink& messages, const std::string& path) {
        AnalysisContext context;
        CheckHistoryRun history(extras.history, shared, extras.summary || extras.pdf);
        const VarianceCheckResult result = RunVarianceCheck(shared, context, progress);
        // When the check was done, as the window stamps it.
        const std::time_t checked_at = setting.clock.Now();
        if (progress != nullptr) progress->Erase();
        const history::FingerprintResult& fingerprint = history.Fingerprint();
        if (format == ReportFormat::kCsv) {
          if (!result.completed()) {
            messages.ShowMessage(result.report);
            if (extras.pdf) messages.ShowMessage(kNoPdfWritten);
            RecordInHistory(history, result, std::nullopt, checked_at, path, database.has_value(), messages);
            return kExitNotChecked;
          }
          streams.out << VarianceCsv(result.checks);
        } else {
          std::string report = WithPlatformLineEnds(result.report);
          if (!report.empty() && report.back() != '\n') report += '\n';
          streams.out << report;
          if (result.completed() && extras.summary) {
            streams.out << '\n' << SummaryLine(SummariseChecks(result.checks)) << '\n';
            streams.out << ProgramLine() << '\n' << FileLine(fingerprint) << '\n';
          }
        }
        // The notes are found once, for the terminal and the PDF file alike.
        const bool pdf = extras.pdf.has_value();
        std::optional<DataNotes> notes;
        if (result.completed() && (pdf || history.keeps() || (extras.notes && format == ReportFormat::kText))) {
          streams.out.flush();
          notes = FindDataNotes(shared, context, result.checks, LocaleDecimalSeparator());
        }
        RecordInHistory(history, result, notes, checked_at, path, database.has_value(), messages);
        if (format == ReportFormat::kText) {
          const std::vector<std::string> since = history.SinceLines(LocaleDecimalSeparator());
          if (!since.empty()) streams.out << '\n';
          for (const std::string& line : since) streams.out << line << '\n';
        }
        if (notes && extras.notes && format == ReportFormat::kText) streams.out << '\n' << NotesText(*notes);
        streams.out.flush();
        if (!result.completed()) {
          if (pdf) messages.ShowMessage(kNoPdfWritten);
          return kExitNotChecked;
        }
        const int status = result.variance_count == 0 ? kExitNoVariances : kExitVariancesListed;
        if (!pdf) return status;
        return WritePdf(extras, path, checked_at, result, *notes, FileLine(fingerprint), messages, status);
      },
      progress);
}

int RunHeadlessExplain(std::string_view reference, const std::optional<std::string>& database, HeadlessStreams streams,
                       const HeadlessSetting& setting, ReportFormat format) {
  return OnStartedDatabase(
      database, streams, setting, [&](SharedDatabase& shared, MessageSink& messages, const std::string& /*path*/) {
        AnalysisContext context;
        const ReadOutcome load = LoadAnalysisContext(shared, context);
        if (!load.read()) {
          messages.ShowMessage(ExplainUnreadTableText(load.unread_table()));
          return kExitNotChecked;
        }
        ExplainResult result;
        try {
          result = ExplainTenancy(shared, context, reference);
        } catch (ProgramError& error) {
          if (error.tenancy().empty()) error.set_tenancy(std::string(reference));
          throw;
        }
        if (result.outcome != ExplainOutcome::kExplained) {
          messages.ShowMessage(ExplainFailureText(result.outcome, reference));
          return result.outcome == ExplainOutcome::kNoSuchTenancy ? kExitNoSuchTenancy : kExitNotChecked;
        }
        if (format == ReportFormat::kCsv) {
          streams.out << ExplanationCsv(result.explanation);
        } else {
          streams.out << ExplanationText(MakeExplanationTable(result.explanation, LocaleDecimalSeparator()));
          const DataNotes notes = FindTenancyNotes(shared, context, result.explanation.reference,
                                                   result.explanation.periods.size(), LocaleDecimalSeparator());
          streams.out << '\n' << NotesText(notes);
        }
        streams.out.flush();
        return result.explanation.Differs() ? kExitVariancesListed : kExitNoVariances;
      });
}

}  // namespace arrevance
