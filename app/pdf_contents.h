// What the PDF report holds (report_pdf.h writes it): the database, when it
// was checked, the summary line, the checks and the notes on the data; and
// what a tenancy statement holds (statement_pdf.h). Known to the run without
// a window, which hands them to the PDF writers of the build.
#ifndef ARREVANCE_APP_PDF_CONTENTS_H_
#define ARREVANCE_APP_PDF_CONTENTS_H_

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/explanation.h"
#include "analysis/tenancy_details.h"
#include "analysis/variance_check.h"
#include "base/status.h"

namespace arrevance {

struct PdfReport {
  std::string database_path;
  std::time_t checked_at = 0;  // the local date and time of the check
  std::string summary;         // the summary line (check_summary.h)
  // Every open tenancy checked, in the report's order; the table lists
  // those that differ.
  std::vector<TenancyCheck> checks;
  // The lines under "Notes on the data:" (notes_text.h).
  std::vector<std::string> notes;
  // The header's lines that tie the report to the program and the exact
  // file ("Program: arrevance X.Y.Z", "File: <size> bytes, SHA-256 <hex>";
  // check_history_run.h); an empty line is left out.
  std::string program_line;
  std::string file_line;
  // For the amounts. REQUIRES: not a digit.
  char decimal_separator = '.';
};

// Writes report as PDF to the file at path; nothing when it is written, or
// what kept it from being written.
using PdfWriter = std::function<Status(const PdfReport& report, const std::string& path)>;

// What a tenancy statement holds (statement_pdf.h lays it out): the parties,
// the date it is made on, and the tenancy's recalculation, whose periods,
// receipts and calculated owing it shows.
struct TenancyStatement {
  std::string database_path;  // never written over
  TenancyParties parties;
  std::time_t made_at = 0;  // the local date it is made on
  TenancyExplanation explanation;
};

// Writes statement as PDF to the file at path, as PdfWriter does.
using StatementWriter = std::function<Status(const TenancyStatement& statement, const std::string& path)>;

}  // namespace arrevance

#endif  // ARREVANCE_APP_PDF_CONTENTS_H_
