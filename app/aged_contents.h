// What an aged report is asked for with (the as-of day, the buckets, a PDF
// file) and what its PDF holds. Known to the run without a window, which
// hands the PDF to the aged-report writer of the build (aged_pdf.h).
#ifndef ARREVANCE_APP_AGED_CONTENTS_H_
#define ARREVANCE_APP_AGED_CONTENTS_H_

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "analysis/ageing.h"
#include "base/status.h"

namespace arrevance {

struct AgedPdfReport {
  std::string database_path;
  std::time_t made_at = 0;  // the local date and time the report was made
  AgeingReport report;
  // For the amounts. REQUIRES: not a digit.
  char decimal_separator = '.';
};

// Writes report as PDF to the file at path; nothing when it is written, or
// what kept it from being written.
using AgedPdfWriter = std::function<Status(const AgedPdfReport& report, const std::string& path)>;

struct AgedOptions {
  std::optional<AgeingDay> as_of;  // none: today, by the run's clock
  AgeingLimits limits;
  std::optional<std::string> pdf;  // the file the aged report is also written to
  AgedPdfWriter pdf_writer;        // REQUIRES: set when pdf is
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_AGED_CONTENTS_H_
