// Printing through the system's print dialog (Qt Print Support), where the
// build has it: the Windows build's Qt is made without it, and there the
// Print buttons are not shown (CanPrint() is false) rather than failing.
// print_support_qt.cc and print_support_none.cc are the two sides, chosen by
// CMake.
//
// Thread-safety: the window's thread only.
#ifndef ARREVANCE_APP_WINDOW_PRINT_SUPPORT_H_
#define ARREVANCE_APP_WINDOW_PRINT_SUPPORT_H_

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QWidget;

namespace arrevance {

// Draws the pages on device (a printer), or returns false.
using PagePrinter = std::function<bool(QPagedPaintDevice& device)>;

// Whether this build prints.
bool CanPrint();

// Asks for a printer with the system's print dialog, titled title, and
// prints on it. With output_pdf (tests), prints through Qt's PDF printer to
// that file without asking. False when the user cancels, the build cannot
// print, or printing failed.
bool PrintPages(QWidget* parent, const QString& title, const PagePrinter& print, const QString& output_pdf = {});

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_PRINT_SUPPORT_H_
