// The variance report as a PDF file, to print or keep: a header (the
// database's path, the date and time of the check, the summary line), the
// variances as a table of reference, recorded, calculated and difference
// (calculated - recorded), or "No variances found in your database", then
// the notes on the data under "Notes on the data:". Every page ends with
// "Page N of M"; the table's heading row is repeated at the top of every
// page it continues on, and a row is never split between pages.
//
// The paper is Letter where the locale's territory prints on Letter (the
// United States, Canada, Mexico, the Philippines and some of Central and
// South America) or its measurement system is the US one, and A4
// everywhere else.
//
// The file is written by Qt's own PDF writer (Qt GUI; no window system is
// needed: without a Qt application one is made on the offscreen platform
// for the time of the writing). It goes to a temporary file beside the one
// named, which takes its name only once it is complete, so a failure leaves
// nothing behind and never half a file under the name chosen.
#ifndef ARREVANCE_APP_REPORT_PDF_H_
#define ARREVANCE_APP_REPORT_PDF_H_

#include <optional>
#include <string>

#include "app/pdf_contents.h"

class QLocale;

namespace arrevance {

enum class PaperSize { kA4, kLetter };

// The paper a user of locale prints on.
PaperSize PaperSizeOf(const QLocale& locale);
// With the user's locale (LC_ALL, LC_PAPER... as Qt reads them).
PaperSize SystemPaperSize();

// The texts of the file, as pdftotext gives them back.
inline constexpr const char* kPdfTitle = "Variance report";
// "Page 2 of 3".
std::string PageNumberText(int page, int pages);

// Writes report as PDF to path on paper: ok when the file is written, or
// what kept it from being written ("Permission denied", ...).
Status WriteReportPdf(const PdfReport& report, const std::string& path, PaperSize paper);

}  // namespace arrevance

#endif  // ARREVANCE_APP_REPORT_PDF_H_
