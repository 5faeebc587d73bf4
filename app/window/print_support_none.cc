#include "app/window/print_support.h"

namespace arrevance {

bool CanPrint() { return false; }

bool PrintPages(QWidget* /*parent*/, const QString& /*title*/, const PagePrinter& /*print*/,
                const QString& /*output_pdf*/) {
  return false;
}

}  // namespace arrevance
