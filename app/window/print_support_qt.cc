/*
 * Prepares a high-resolution QPrinter, either for a PDF file or from the user's choices in the
 * print dialog, and lets the caller's function draw on it.
 */
#include <QPrintDialog>
#include <QPrinter>

#include "app/window/print_support.h"

namespace arrevance {

bool CanPrint() { return true; }

bool PrintPages(QWidget* parent, const QString& title, const PagePrinter& print, const QString& output_pdf) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(title);
  if (!output_pdf.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output_pdf);
  } else {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // Cancelling returns before print is called, so nothing is drawn.
    if (dialog.exec() != QDialog::Accepted) return false;
  }
  return print(printer);
}

}  // namespace arrevance
