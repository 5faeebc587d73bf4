// frmAgedArrears, the "Arrears by age" view: the aged report of the last
// completed check (analysis/ageing.h) as a table of the tenancies in arrears,
// sortable by any column (a click on its heading; amounts and days sort as
// numbers), the totals and the summary line under it, and the tenancies in
// credit in a table of their own. The as-of date is chosen in the view
// (today at first); the ages follow it at once, from the arrears the check
// kept, without reading the database again. A double-click on a tenancy
// opens its explanation; Save as CSV... and Save as PDF... save what the
// view shows, its rows in the order they are shown.
//
// Found by object name: dteAsOf, tblAged, lblAgedTotals, lblAgedSummary,
// tblCredit, cmdAgedSaveCsv, cmdAgedSavePdf, cmdAgedClose.
//
// Thread-safety: the GUI thread only, as every widget.
#ifndef ARREVANCE_APP_WINDOW_AGED_ARREARS_DIALOG_H_
#define ARREVANCE_APP_WINDOW_AGED_ARREARS_DIALOG_H_

#include <QDate>
#include <QDialog>
#include <QString>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "analysis/ageing.h"
#include "analysis/analysis_context.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace arrevance {

class MessageSink;
class RunSteps;

// The name is the window's own, as the main window's is.
// NOLINTNEXTLINE(readability-identifier-naming)
class frmAgedArrears : public QDialog {
  Q_OBJECT

 public:
  // Opens the explanation of the tenancy reference.
  using Explainer = std::function<void(const std::string& reference)>;
  // The file to save to, or the empty text when the user cancels (the
  // default asks with the file dialog, starting from suggested).
  using SaveFileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

  // arrears and messages must outlive the dialog; database_path is the file
  // the check read.
  frmAgedArrears(const CollectedArrears& arrears, QString database_path, QDate today, Explainer explain,
                 MessageSink& messages, QWidget* parent = nullptr);

  // The aged report as the view shows it: as of the date chosen, the rows
  // in the table's order.
  AgeingReport ShownReport() const;

  void SetSaveFileChooserForTesting(SaveFileChooser chooser) { choose_file_ = std::move(chooser); }

  // The buttons' actions.
  void SaveAsCsv();
  void SaveAsPdf();

 private:
  // Ages the arrears as of the date chosen and fills the tables.
  void Refill();
  void ExplainRow(const QTableWidget& table, int row);
  // The column a table is sorted by (none: the report's order) and how.
  struct SortChoice {
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
  };
  // A click on column's heading: sorted by it, or the other way round.
  static void SortBy(QTableWidget& table, SortChoice& choice, int column);
  static void Resort(QTableWidget& table, const SortChoice& choice);
  std::optional<QString> ChooseFile(const QString& suffix);

  const CollectedArrears& arrears_;
  QString database_path_;
  Explainer explain_;
  MessageSink& messages_;
  AgeingLimits limits_;
  AgeingReport report_;  // as of the date chosen, in the tenancy order
  QDateEdit* as_of_;
  QTableWidget* aged_;
  QLabel* totals_;
  QLabel* summary_;
  QTableWidget* credit_;
  QPushButton* save_csv_;
  QPushButton* save_pdf_;
  SaveFileChooser choose_file_;
  SortChoice aged_sort_;
  SortChoice credit_sort_;
};

// Explains the tenancy reference in frmExplanation, over parent, as a
// double-click on the report does: run shows the dialog; a tenancy that
// cannot be explained is said in a message box instead.
void ShowExplanation(RunSteps& steps, const AnalysisContext& context, const std::string& reference, QWidget& parent,
                     const std::function<void(QDialog& dialog)>& run);

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_AGED_ARREARS_DIALOG_H_
