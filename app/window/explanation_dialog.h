// frmExplanation shows how one tenancy was recalculated: the facts (the two
// owing figures, the receipts, what was left over), a grid with one row per
// rent period and a row of totals, and the notes on its marks. A period
// whose row records other figures than the calculation gives is marked "*"
// in the grid's row header, and each such recorded figure is shaded, with a
// tip saying what the calculation gives. The first such period is selected
// and scrolled into view when the dialog is shown; the shading stays
// visible on the selected row, which is framed instead. Under the grid the
// tenant's receipts (grdReceipts), each with how it was counted, and the
// notes on the tenancy's data as --explain prints them. &Copy puts the
// explanation on the clipboard as the plain-text table --explain prints;
// C&lose closes. With a statement (SetStatement), "Save &statement as
// PDF..." writes it (statement_pdf.h) to a file the user chooses and
// "&Print..." (Ctrl+P) prints it through the system's print dialog, where
// the build prints (print_support.h); the line lblStatementStatus says what
// was done.
//
// Found by object name: the facts' values lbl<Name> (lblTenancy,
// lblRecordedOwing, lblCalculatedOwing, lblDifference, lblRentGroup,
// lblRentReceipts, lblExtraReceipts, lblNotCounted, lblLeftOver), the grids
// grdPeriods and grdReceipts, the notes lblNotes and lblTenancyNotes, and the
// buttons cmdCopyExplanation, cmdSaveStatement, cmdPrintStatement and
// cmdClose.
#ifndef ARREVANCE_APP_WINDOW_EXPLANATION_DIALOG_H_
#define ARREVANCE_APP_WINDOW_EXPLANATION_DIALOG_H_

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "app/explanation_table.h"
#include "app/pdf_contents.h"

class QLabel;
class QPushButton;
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

  // The notes on the tenancy's data, as --explain prints them (notes_text.h).
  void SetTenancyNotes(const std::string& notes);

  // The statement the dialog can save and print.
  void SetStatement(TenancyStatement statement);

  // The file to save the statement to, or the empty text when the user
  // cancels (the default asks with the file dialog, starting from suggested).
  using SaveFileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
  void SetSaveFileChooserForTesting(SaveFileChooser chooser) { choose_file_ = std::move(chooser); }
  // Print to this PDF file through Qt's PDF printer instead of asking.
  void SetPrintOutputForTesting(const QString& pdf) { print_output_ = pdf; }

  void SaveStatement();
  void PrintStatement();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillGrid(const ExplanationTable& table, QTableWidget& grid);
  void FillReceipts(const ExplanationTable& table, QTableWidget& grid);

  std::string text_;
  QTableWidget* grid_ = nullptr;
  QLabel* tenancy_notes_ = nullptr;
  QLabel* statement_status_ = nullptr;
  QPushButton* save_statement_ = nullptr;
  QPushButton* print_statement_ = nullptr;
  std::optional<TenancyStatement> statement_;
  SaveFileChooser choose_file_;
  QString print_output_;
  int first_differing_row_ = -1;  // none differs
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_EXPLANATION_DIALOG_H_
