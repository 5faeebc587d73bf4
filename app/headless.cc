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
#include "app/command_line.h"
#include "app/explanation_csv.h"
#include "app/explanation_table.h"
#include "app/notes_text.h"
#include "app/report_csv.h"
#include "app/top_level_error.h"
#include "base/program_error.h"
#include "data/database.h"
#include "errors/error_report.h"
#include "platform/system.h"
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

const char* const kChooseADatabaseAdvice = "Choose the database with Open\u2026 (Ctrl+O), or drop it here.";

std::string StartFailureAdvice(const std::optional<std::string>& named, bool in_window, const SettingsStore& settings,
                               const std::filesystem::path& program_folder) {
  if (named.has_value()) {
    const std::string opened = *named + " could not be opened.";
    return in_window ? opened + "\r\n" + kChooseADatabaseAdvice : opened;
  }
  return DatabaseSearchText(settings, program_folder) + "\r\n" +
         (in_window ? kChooseADatabaseAdvice : kNameADatabaseAdvice);
}

std::string NoDatabaseLine(const std::string& path, bool searched) {
  const std::filesystem::path file = platform::PathFromUtf8(path);
  std::error_code error;
  const bool exists = !path.empty() && std::filesystem::exists(file, error);
  if (exists) return "No database is open: " + path + " could not be opened.";
  if (searched) {
    const std::string name = path.empty() ? std::string("property.mdb") : platform::Utf8FromPath(file.filename());
    return "No database is open: " + name + " was not found beside the program or in the settings.";
  }
  return "No database is open: " + path + " was not found.";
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
    if (!StartPropertyDatabase(shared, path)) {
      messages.ShowError(kUnableToStartMessage);
      streams.err << WithPlatformLineEnds(StartFailureAdvice(database, false, setting.settings, setting.program_folder))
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
             const VarianceCheckResult& result, const DataNotes& notes, MessageSink& messages, int status) {
  assert(extras.pdf_writer);
  PdfReport report;
  report.database_path = database_path;
  report.checked_at = checked_at;
  report.summary = SummaryLine(SummariseChecks(result.checks));
  report.checks = result.checks;
  report.notes = NoteLines(notes);
  report.decimal_separator = LocaleDecimalSeparator();
  const std::optional<std::string> failure = extras.pdf_writer(report, *extras.pdf);
  if (!failure) return status;
  messages.ShowMessage("The report could not be written as PDF to\r\n" + *extras.pdf + "\r\n" + *failure);
  return kExitPdfNotWritten;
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
        const VarianceCheckResult result = RunVarianceCheck(shared, context, progress);
        // When the check was done, as the window stamps it.
        const std::time_t checked_at = setting.clock.Now();
        if (progress != nullptr) progress->Erase();
        if (format == ReportFormat::kCsv) {
          if (!result.completed()) {
            messages.ShowMessage(result.report);
            if (extras.pdf) messages.ShowMessage(kNoPdfWritten);
            return kExitNotChecked;
          }
          streams.out << VarianceCsv(result.checks);
        } else {
          std::string report = WithPlatformLineEnds(result.report);
          if (!report.empty() && report.back() != '\n') report += '\n';
          streams.out << report;
          if (result.completed() && extras.summary) {
            streams.out << '\n' << SummaryLine(SummariseChecks(result.checks)) << '\n';
          }
        }
        // The notes are found once, for the terminal and the PDF file alike.
        const bool pdf = extras.pdf.has_value();
        std::optional<DataNotes> notes;
        if (result.completed() && (pdf || (extras.notes && format == ReportFormat::kText))) {
          streams.out.flush();
          notes = FindDataNotes(shared, context, result.checks, LocaleDecimalSeparator());
        }
        if (notes && extras.notes && format == ReportFormat::kText) streams.out << '\n' << NotesText(*notes);
        streams.out.flush();
        if (!result.completed()) {
          if (pdf) messages.ShowMessage(kNoPdfWritten);
          return kExitNotChecked;
        }
        const int status = result.variance_count == 0 ? kExitNoVariances : kExitVariancesListed;
        if (!pdf) return status;
        return WritePdf(extras, path, checked_at, result, *notes, messages, status);
      },
      progress);
}

int RunHeadlessExplain(std::string_view reference, const std::optional<std::string>& database, HeadlessStreams streams,
                       const HeadlessSetting& setting, ReportFormat format, const StatementExtras& extras) {
  return OnStartedDatabase(
      database, streams, setting, [&](SharedDatabase& shared, MessageSink& messages, const std::string& path) {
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
        const int status = result.explanation.Differs() ? kExitVariancesListed : kExitNoVariances;
        if (!extras.pdf) return status;
        assert(extras.statement_writer);
        TenancyStatement statement;
        statement.database_path = path;
        statement.parties = FindTenancyParties(shared, result.explanation.reference);
        statement.made_at = setting.clock.Now();
        statement.explanation = std::move(result.explanation);
        const std::optional<std::string> failure = extras.statement_writer(statement, *extras.pdf);
        if (!failure) return status;
        messages.ShowMessage("The statement could not be written as PDF to\r\n" + *extras.pdf + "\r\n" + *failure);
        return kExitPdfNotWritten;
      });
}

}  // namespace arrevance
