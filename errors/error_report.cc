#include "errors/error_report.h"

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "base/visible_text.h"

#include "errors/error_log.h"
#include "platform/system.h"

namespace arrevance {

namespace {

// An open log file, closed when the holder goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for appending in binary mode, so that "\r\n" goes out as is.
LogFile OpenForAppend(const std::filesystem::path& path) { return LogFile(platform::OpenForAppend(path)); }

// The month's log in the state folder, which is created (private to the
// user) when missing.
LogFile OpenInStateFolder(const std::string& file_name) {
  const std::filesystem::path folder = StateLogFolder();
  if (folder.empty()) return nullptr;
  std::error_code error;
  if (std::filesystem::create_directories(folder, error)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  }
  return OpenForAppend(folder / platform::PathFromUtf8(file_name));
}

}  // namespace

ErrorReporter::ErrorReporter(MessageSink& messages, const Clock& clock, std::filesystem::path program_folder)
    : messages_(messages), clock_(clock), program_folder_(std::move(program_folder)) {}

void ErrorReporter::ReportDataError(std::string_view /*context*/, const DataError& error,
                                    std::string_view plain_words) {
  const std::string message = DataErrorMessage(error, plain_words);
  messages_.ShowError(message);
  AppendErrorLog(message);
}

void ErrorReporter::AppendErrorLog(std::string_view message) {
  try {
    // The file is named by the date just before it is opened and the entry
    // stamped just after, as two separate readings of the clock.
    const std::string file_name = LogFileName(LocalTime(clock_.Now()));
    LogFile file;
    // An installed program's folder is the system's: its log goes to the
    // state folder instead, whoever runs it.
    if (!program_folder_.empty() && !platform::IsSystemProgramFolder(program_folder_)) {
      file = OpenForAppend(program_folder_ / platform::PathFromUtf8(file_name));
    }
    if (!file) file = OpenInStateFolder(file_name);
    if (!file) return;
    std::string entry = LogTimeStamp(LocalTime(clock_.Now()));
    entry += ' ';
    entry += VisibleText(message, LineBreaks::kKept);
    entry += "\r\n";
    std::fwrite(entry.data(), 1, entry.size(), file.get());
  } catch (...) {
    // Logging never fails visibly; the entry is lost.
  }
}

std::string DataErrorMessage(const DataError& error, std::string_view plain_words) {
  std::string message =
      "General Errors...\r\n\r\n" + std::to_string(error.number) + " - " + VisibleText(error.description) + "\r\n\r\n";
  if (!plain_words.empty()) {
    message += VisibleText(plain_words);
    message += "\r\n";
  }
  return message;
}

}  // namespace arrevance
