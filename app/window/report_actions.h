// ReportActions is what the main window lets the user do with the report
// once it is shown:
//
//   explain a variance  double-click its line in Text1, or put the cursor on
//                       it and press Enter: frmExplanation shows how the
//                       tenancy was recalculated (explanation_dialog.h);
//   Copy (cmdCopy)      puts the report on the clipboard as Text1 shows it
//                       (plain text), and the variances as CSV beside it
//                       under the text/csv type, for programs that take it;
//   Save as CSV...      (cmdSaveCsv) writes the variances as CSV
//                       (report_csv.h) to a file the user chooses.
//
// The two buttons sit on the row of cmdExit, Copy under Text1's left edge and
// Save as CSV under its right edge, and come after Text1 in the tab order.
// They are enabled only while the report lists variances, so a report
// without any leaves the window's controls and tab order as they were.
//
// The CSV is never written over the database file. A file that cannot be
// written is said in a message box, and nothing else changes.
//
// Tests replace the modal parts: the explanation dialog is handed to a
// DialogRunner instead of being run, and the file to save to comes from a
// SaveFileChooser instead of the file dialog.
#ifndef ARREVANCE_APP_WINDOW_REPORT_ACTIONS_H_
#define ARREVANCE_APP_WINDOW_REPORT_ACTIONS_H_

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/variance_check.h"
#include "app/window/run_steps.h"

class QDialog;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace arrevance {

class ReportActions : public QObject {
  Q_OBJECT

 public:
  // Shows dialog and returns once it is closed (the default runs it modal).
  using DialogRunner = std::function<void(QDialog& dialog)>;
  // The file to save to, or the empty text when the user cancels (the
  // default asks with the file dialog, starting from suggested).
  using SaveFileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
  // Runs an action the way the window runs its handlers, so that a failure
  // nothing handles is shown and ends the program.
  using Guard = std::function<void(const std::function<void()>& action)>;

  // The buttons are made as children of window. steps, context and text1
  // must outlive this.
  ReportActions(QWidget& window, QPlainTextEdit& text1, RunSteps& steps, const AnalysisContext& context,
                Guard guard);

  // After a run: the variances the report in Text1 lists, line by line, and
  // the database file they came from.
  void SetVariances(std::vector<TenancyCheck> variances, QString database_path);

  // The buttons' places on the row of exit, under text1's two edges.
  void Arrange(const QRect& text1, const QRect& exit);
  // The buttons' size: as exit_size, or larger where their text needs it.
  QSize ButtonSize(QSize exit_size) const;

  QPushButton* copyButton() const { return cmd_copy_; }
  QPushButton* saveButton() const { return cmd_save_csv_; }

  void SetDialogRunnerForTesting(DialogRunner runner) { run_dialog_ = std::move(runner); }
  void SetSaveFileChooserForTesting(SaveFileChooser chooser) { choose_file_ = std::move(chooser); }

  // The actions, as the mouse, the keys and the buttons run them. A line
  // that lists no variance explains nothing.
  void ExplainLine(int line);
  void CopyReport();
  void SaveReportAsCsv();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Explains line once the event that asked for it is done.
  void ExplainLineLater(int line);

  QWidget& window_;
  QPlainTextEdit& text1_;
  QWidget* viewport_ = nullptr;  // Text1's, where the mouse events arrive
  RunSteps& steps_;
  const AnalysisContext& context_;
  Guard guard_;
  QPushButton* cmd_copy_;
  QPushButton* cmd_save_csv_;
  std::vector<TenancyCheck> variances_;
  QString database_path_;
  DialogRunner run_dialog_;
  SaveFileChooser choose_file_;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_REPORT_ACTIONS_H_
