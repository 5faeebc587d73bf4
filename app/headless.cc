#include "app/headless.h"

#include "analysis/variance_check.h"
#include "app/command_line.h"
#include "data/database.h"
#include "errors/error_report.h"
#include "errors/program_error.h"
#include "settings/database_location.h"

namespace arrevance {

namespace {

inline constexpr const char* kUnableToStartMessage = "Unable to start ostrelle database.";

std::string TrimTrailingLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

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
  stream_ << TrimTrailingLineEnds(WithPlatformLineEnds(text)) << "\n\n";
  stream_.flush();
}

int RunHeadlessCheck(const std::optional<std::string>& database, HeadlessStreams streams,
                     const HeadlessSetting& setting) {
  StreamMessageSink messages(streams.err);
  try {
    ErrorReporter reporter(messages, setting.clock, setting.program_folder);
    const std::string path = database.has_value()
                                 ? *database
                                 : ResolveDatabaseLocation(messages, setting.settings, setting.program_folder);

    SharedDatabase shared(reporter);
    if (!StartDatabase(shared, path)) {
      messages.ShowMessage(kUnableToStartMessage);
      return kExitNotChecked;
    }

    AnalysisContext context;
    const VarianceCheckResult result = RunVarianceCheck(shared, context);
    std::string report = WithPlatformLineEnds(result.report);
    if (!report.empty() && report.back() != '\n') report += '\n';
    streams.out << report;
    streams.out.flush();
    if (!result.completed) return kExitNotChecked;
    return result.variance_count == 0 ? kExitNoVariances : kExitVariancesListed;
  } catch (const ProgramError& error) {
    messages.ShowMessage(std::to_string(error.number()) + " - " + error.description());
    return kExitUnhandledError;
  }
}

}  // namespace arrevance
