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

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/pdf_contents.h"

class QFont;
class QLocale;
class QPagedPaintDevice;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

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

// What every report's PDF shares, around what is its own: the title (large
// and bold, and the document's title), "Database: " and the database's
// path, the header lines, then the body; "Page N of M" under every page.
struct PdfFrame {
  std::string title;
  std::string database_path;
  std::vector<std::string> header_lines;
  bool landscape = false;
};
// Adds a report's own content at cursor, in font.
using PdfBody = std::function<void(QTextCursor& cursor, const QFont& font)>;

// Writes frame and body as PDF to path on paper, as WriteReportPdf writes
// the variance report: drawn whole in memory, then saved whole, never over
// the database: ok when the file is written, or what kept it from being
// written.
Status WritePdfDocument(const PdfFrame& frame, const PdfBody& body, const std::string& path, PaperSize paper);

// Draws document's pages on device (a PDF writer or a printer) across the
// page inside its margins, each page with "Page N of M" under it in font:
// false when the device refused to be drawn on or to start a page.
bool DrawNumberedPages(QTextDocument& document, QPagedPaintDevice& device, const QFont& font);

// For a body: font made bold (and scaled), a line's height in the
// document's units, and "YYYY-MM-DD HH:MM" in the local time.
QTextCharFormat PdfBold(const QFont& font, double scale = 1.0);
double PdfLineHeight(const QFont& font);
std::string PdfLocalDateTime(std::time_t when);

// Writes report as PDF to path on paper: ok when the file is written, or
// what kept it from being written ("Permission denied", ...).
Status WriteReportPdf(const PdfReport& report, const std::string& path, PaperSize paper);

}  // namespace arrevance

#endif  // ARREVANCE_APP_REPORT_PDF_H_
