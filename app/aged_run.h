// The aged report's part of a run without the window: the check run with an
// AgeingCollector, so that the ages come from the check's own schedules,
// then the names, the totals and the report on the output stream (as text
// or CSV) and in a PDF file. headless.h starts the database and calls it.
#ifndef ARREVANCE_APP_AGED_RUN_H_
#define ARREVANCE_APP_AGED_RUN_H_

#include <string>

#include "analysis/ageing.h"
#include "app/aged_contents.h"
#include "app/headless.h"
#include "base/clock.h"
#include "data/database.h"
#include "errors/message_sink.h"

namespace arrevance {

// After a completed check that collector observed: the names, then the aged
// report as of options' day (today by clock) on out as text. When the names
// could not be read, the reason goes to messages instead and no report is
// written.
// REQUIRES: database has been started.
void WriteAgedText(SharedDatabase& database, AgeingCollector& collector, const AgedOptions& options, const Clock& clock,
                   std::ostream& out, MessageSink& messages);

// --aged on a started database: the check, then the aged report as format
// asks, and the PDF file options name. Returns kExitNoVariances when the
// report was made, kExitNotChecked when a table could not be read,
// kExitPdfNotWritten when the file could not be written.
// REQUIRES: database has been started; options.pdf_writer set when
// options.pdf is.
int RunAgedReport(SharedDatabase& database, MessageSink& messages, const std::string& path, HeadlessStreams streams,
                  const Clock& clock, ReportFormat format, const AgedOptions& options, TerminalProgress* progress);

}  // namespace arrevance

#endif  // ARREVANCE_APP_AGED_RUN_H_
