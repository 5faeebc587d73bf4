/*
 * Turns what an AgeingCollector gathered during a variance check into the aged report. One entry
 * point takes the collector of a check already completed; the other runs the check itself and can
 * also write a PDF. Both pass the collected data through ReadTenantNames before ageing it, and in
 * both a table that cannot be read leads to a message in place of the report.
 */
#include "app/aged_run.h"

#include <cassert>
#include <ostream>

#include "analysis/variance_check.h"
#include "app/aged_report.h"
#include "app/command_line.h"

namespace arrevance {

namespace {

constexpr const char* kNoAgedPdfWritten = "No PDF report was written: the aged report could not be made.";

std::string NotMadeText(CheckTable table) {
  return "The aged report could not be made: the table '" + std::string(TableName(table)) + "' could not be read.";
}

}  // namespace

void WriteAgedText(SharedDatabase& database, AgeingCollector& collector, const AgedOptions& options, const Clock& clock,
                   std::ostream& out, MessageSink& messages) {
  const ReadOutcome names = ReadTenantNames(database, collector.collected());
  if (!names.read()) {
    messages.ShowMessage(NotMadeText(names.unread_table()));
    return;
  }
  const AgeingReport report =
      AgeCollected(collector.collected(), options.as_of.value_or(TodayOf(clock)), options.limits);
  out << AgedReportText(report, LocaleDecimalSeparator());
}

int RunAgedReport(SharedDatabase& database, MessageSink& messages, const std::string& path, HeadlessStreams streams,
                  const Clock& clock, ReportFormat format, const AgedOptions& options, TerminalProgress* progress) {
  AgeingCollector collector;
  AnalysisContext context;
  const VarianceCheckResult result = RunVarianceCheck(database, context, progress, &collector);
  // Taken right after the check and before the names are read, so the time in the PDF is that of
  // the check's end.
  const std::time_t made_at = clock.Now();
  if (progress != nullptr) progress->Erase();
  // Set by whichever step fails first: the names are read only after a completed check, so one
  // table at most is reported.
  std::optional<CheckTable> unread;
  if (!result.completed()) {
    unread = result.outcome.unread_table();
  } else if (const ReadOutcome names = ReadTenantNames(database, collector.collected()); !names.read()) {
    unread = names.unread_table();
  }
  if (unread) {
    messages.ShowMessage(NotMadeText(*unread));
    if (options.pdf) messages.ShowMessage(kNoAgedPdfWritten);
    return kExitNotChecked;
  }
  const AgeingReport report =
      AgeCollected(collector.collected(), options.as_of.value_or(TodayOf(clock)), options.limits);
  streams.out << (format == ReportFormat::kCsv ? AgedCsv(report) : AgedReportText(report, LocaleDecimalSeparator()));
  // Flushed before the PDF is attempted, so the report has left the stream's buffer even when the
  // file then fails and the status is kExitPdfNotWritten.
  streams.out.flush();
  if (!options.pdf) return kExitNoVariances;
  assert(options.pdf_writer);
  AgedPdfReport pdf;
  pdf.database_path = path;
  pdf.made_at = made_at;
  pdf.report = report;
  pdf.decimal_separator = LocaleDecimalSeparator();
  const Status written = options.pdf_writer(pdf, *options.pdf);
  if (written.ok()) return kExitNoVariances;
  messages.ShowMessage("The aged report could not be written as PDF to\r\n" + *options.pdf + "\r\n" + written.reason());
  return kExitPdfNotWritten;
}

}  // namespace arrevance
