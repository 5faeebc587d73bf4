// The error report: when a database routine traps a failure it calls
// ReportDataError, which shows the failure to the user in a modal message and
// then appends the same text to the month's error log, err<MMMYY>.log, in the
// program folder (or, where that cannot be written, in the state folder).
// Writing the log never fails visibly.
#ifndef ARREVANCE_ERRORS_ERROR_REPORT_H_
#define ARREVANCE_ERRORS_ERROR_REPORT_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "errors/data_error.h"
#include "errors/message_sink.h"

namespace arrevance {

// Where reports go. The referenced sink and clock must outlive the reporter.
class ErrorReporter {
 public:
  ErrorReporter(MessageSink& messages, const Clock& clock, std::filesystem::path program_folder);

  // Shows the report of error and, once the sink returns, logs the same
  // text. context names the failed operation ("Data Create Set", ...); it is
  // not part of the text.
  // plain_words, when not empty, is one more line after the engine's
  // message: what the failure means for the user's file.
  void ReportDataError(std::string_view context, const DataError& error, std::string_view plain_words = {});

  // Appends one dated entry to the month's log, in the program folder or,
  // where that cannot be written (or is empty), in StateLogFolder()
  // (error_log.h); ignores its own failures.
  void AppendErrorLog(std::string_view message);

  MessageSink& messages() { return messages_; }

 private:
  MessageSink& messages_;
  const Clock& clock_;
  std::filesystem::path program_folder_;
};

// The text shown and logged for error: "General Errors..." CR LF CR LF,
// number, " - ", description, CR LF CR LF. Every error gets it, those the
// database engine raises and those numbered 0 included, so that no report
// is ever blank.
// plain_words, when not empty, follows as one more line (and CR LF).
std::string DataErrorMessage(const DataError& error, std::string_view plain_words = {});

}  // namespace arrevance

#endif  // ARREVANCE_ERRORS_ERROR_REPORT_H_
