// The aged report as a PDF file: the header every report's PDF has (the
// database, then the as-of date and the date and time the report was made,
// report_pdf.h), the table of the tenancies in arrears with its heading row
// repeated on every page it continues on, the totals under its last row,
// then the tenancies in credit, the notes and the summary line; on A4 or
// Letter, landscape, "Page N of M" under every page.
#ifndef ARREVANCE_APP_AGED_PDF_H_
#define ARREVANCE_APP_AGED_PDF_H_

#include <optional>
#include <string>

#include "app/aged_contents.h"
#include "app/report_pdf.h"

namespace arrevance {

// The texts of the file, as pdftotext gives them back.
inline constexpr const char* kAgedPdfTitle = "Arrears by age";

// Writes report as PDF to path on paper. Returns nothing when the file is
// written, or what kept it from being written.
Status WriteAgedPdf(const AgedPdfReport& report, const std::string& path, PaperSize paper);

}  // namespace arrevance

#endif  // ARREVANCE_APP_AGED_PDF_H_
