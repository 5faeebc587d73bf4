#include "app/headless.h"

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
// and returns what body returns; every failure of the way is shown on the
// error stream.
template <typename Body>
int OnStartedDatabase(const std::optional<std::string>& database, HeadlessStreams streams,
                      const HeadlessSetting& setting, Body body, TerminalProgress* progress = nullptr) {
  StreamMessageSink messages(streams.err, [progress] {
    if (progress != nullptr) progress->Erase();
  });
  try {
    ErrorReporter reporter(messages, setting.clock, setting.program_folder);
    const std::string path = database.has_value()
                                 ? *database
                                 : ResolveDatabaseLocation(messages, setting.settings, setting.program_folder);

    SharedDatabase shared(reporter);
    if (!StartDatabase(shared, path)) {
      messages.ShowMessage(kUnableToStartMessage);
      streams.err << WithPlatformLineEnds(
                         StartFailureAdvice(!database.has_value(), setting.settings, setting.program_folder))
                  << "\n";
      streams.err.flush();
      return kExitNotChecked;
    }
    return body(shared, messages);
  } catch (...) {
    ShowCurrentFailure(messages);
    return kExitUnhandledError;
  }
}

}  // namespace

int RunHeadlessCheck(const std::optional<std::string>& database, HeadlessStreams streams,
                     const HeadlessSetting& setting, ReportFormat format, const CheckExtras& extras,
                     TerminalProgress* progress) {
  return OnStartedDatabase(database, streams, setting, [&](SharedDatabase& shared, MessageSink& messages) {
    AnalysisContext context;
    const VarianceCheckResult result = RunVarianceCheck(shared, context, progress);
    if (progress != nullptr) progress->Erase();
    if (format == ReportFormat::kCsv) {
      if (!result.completed()) {
        messages.ShowMessage(result.report);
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
      if (result.completed() && extras.notes) {
        streams.out.flush();
        const DataNotes notes = FindDataNotes(shared, context, result.checks, LocaleDecimalSeparator());
        streams.out << '\n' << NotesText(notes);
      }
    }
    streams.out.flush();
    if (!result.completed()) return kExitNotChecked;
    return result.variance_count == 0 ? kExitNoVariances : kExitVariancesListed;
  }, progress);
}

int RunHeadlessExplain(std::string_view reference, const std::optional<std::string>& database,
                       HeadlessStreams streams, const HeadlessSetting& setting, ReportFormat format) {
  return OnStartedDatabase(database, streams, setting, [&](SharedDatabase& shared, MessageSink& messages) {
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
