// frmExplanation shows how one tenancy was recalculated: the facts (the two
// owing figures, the receipts, what was left over), a grid with one row per
// rent period and a row of totals, and the notes on its marks. A period
// whose row records other figures than the calculation gives is marked "*"
// in the grid's row header, and each such recorded figure is shaded, with a
// tip saying what the calculation gives. The first such period is selected
// and scrolled into view when the dialog is shown. Copy puts the
// explanation on the clipboard as the plain-text table --explain prints;
// Close closes.
//
// Found by object name: the facts' values lbl<Name> (lblTenancy,
// lblRecordedOwing, lblCalculatedOwing, lblDifference, lblRentGroup,
// lblRentReceipts, lblExtraReceipts, lblLeftOver), the grid grdPeriods, the
// notes lblNotes, and the buttons cmdCopyExplanation and cmdClose.
#ifndef ARREVANCE_APP_WINDOW_EXPLANATION_DIALOG_H_
#define ARREVANCE_APP_WINDOW_EXPLANATION_DIALOG_H_

#include <QDialog>
#include <string>

#include "app/explanation_table.h"

class QTableWidget;

namespace arrevance {

// The name is the window's own, as the main window's is.
// NOLINTNEXTLINE(readability-identifier-naming)
class frmExplanation : public QDialog {
  Q_OBJECT

 public:
  frmExplanation(const ExplanationTable& table, QWidget* parent = nullptr);

  // The explanation as plain text, what Copy puts on the clipboard.
  const std::string& text() const { return text_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillGrid(const ExplanationTable& table, QTableWidget& grid);

  std::string text_;
  QTableWidget* grid_ = nullptr;
  int first_differing_row_ = -1;  // none differs
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_EXPLANATION_DIALOG_H_
