// The tenancy statement: a document a landlord can send to a tenant or file
// with a possession claim. It shows the company's name and address and the
// tenant's (where the database holds them), the date it is made on and the
// tenancy's reference, then each rent period as recalculated (from, to, rent
// due, extra charges, paid, extra charges paid, and the running balance),
// the tenant's receipts and how each was counted, and the amount owing (or
// in credit). Amounts are written as the user's locale writes them; a
// table's headings are repeated on every page it continues on, and every
// page ends with "Page N of M", as the report's do.
//
// The same document is written as PDF (WriteStatementPdf: on paper as the
// report's, saved whole or not at all, never over the database) and printed
// by the window (print_support.h).
//
// Thread-safety: the program's main thread only, as Qt's GUI classes.
#ifndef ARREVANCE_APP_STATEMENT_PDF_H_
#define ARREVANCE_APP_STATEMENT_PDF_H_

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "app/pdf_contents.h"
#include "app/report_pdf.h"

class QPagedPaintDevice;
class QTextDocument;

namespace arrevance {

// The heading of the document, as pdftotext gives it back.
inline constexpr const char* kStatementTitle = "Statement of account";

// The statement laid out as a rich-text document (every text of the database
// escaped). Throws OverflowError where a running balance leaves the range of
// Money.
std::unique_ptr<QTextDocument> StatementDocument(const TenancyStatement& statement);

// Prints document (a StatementDocument) on device, a PDF writer or a
// printer, across the page inside the device's margins, with the page
// numbers the report has (DrawNumberedPages): false when the device refused.
[[nodiscard]] bool PrintStatementDocument(QTextDocument& document, QPagedPaintDevice& device);

// Writes statement as PDF to path on paper: ok when the file is written, or
// what kept it from being written.
Status WriteStatementPdf(const TenancyStatement& statement, const std::string& path, PaperSize paper);

}  // namespace arrevance

#endif  // ARREVANCE_APP_STATEMENT_PDF_H_
