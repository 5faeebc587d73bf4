// ReportActions is what the main window lets the user do with the report
// once it is shown:
//
//   explain a variance  double-click its line in Text1, or put the cursor on
//                       it and press Enter: frmExplanation shows how the
//                       tenancy was recalculated (explanation_dialog.h);
//   Copy (cmdCopy,      puts the report on the clipboard as Text1 shows it
//   Ctrl+C)             (plain text), and the variances as CSV beside it
//                       under the text/csv type, for programs that take it;
//                       a selection in Text1 is copied by Ctrl+C as text is;
//   Save as CSV...      (cmdSaveCsv, Ctrl+S) writes the variances as CSV
//                       (report_csv.h) to a file the user chooses, suggested
//                       as <database name>-variances-<YYYY-MM-DD>.csv in the
//                       database's folder; a name without an extension
//                       gets ".csv";
//   Save as PDF...      (cmdSavePdf, Alt+P) writes the report as PDF
//                       (report_pdf.h: the database, the time of the check,
//                       the summary line, the variances as a table and the
//                       notes) to a file the user chooses, suggested as
//                       <database name>-variances-<YYYY-MM-DD>.pdf beside
//                       the CSV's; a name without an extension gets ".pdf";
//   Notes (N)           (cmdNotes, Alt+N) lists the N notes on the data
//                       found after a completed check in frmNotes
//                       (notes_dialog.h); it can be pressed when there is a
//                       note, or when some notes could not be found.
//
// They work on the record of a clean check as well (the CSV then holds its
// header only); Copy once a report is shown, the saves once a check has
// been completed. After each, the window's status line says what was done
// ("Saved 6 variances to ...").
//
// The main window places the buttons (main_window.h). No file
// is ever written over the database file, nor over a file the user did not
// choose. A file that cannot be written is said in a message box, and
// nothing else changes.
//
// Tests replace the modal parts: the explanation and notes dialogs are
// handed to a DialogRunner instead of being run, and the file to save to comes from a
// SaveFileChooser instead of the file dialog.
#ifndef ARREVANCE_APP_WINDOW_REPORT_ACTIONS_H_
#define ARREVANCE_APP_WINDOW_REPORT_ACTIONS_H_

#include <QDate>
#include <QObject>
#include <QString>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/data_notes.h"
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
  // Shows what was done on the window's status line.
  using StatusLine = std::function<void(const QString& text)>;
  // Today's date, for the name suggested to save as.
  using Today = std::function<QDate()>;

  // The buttons are made as children of window. steps, context and text1
  // must outlive this.
  ReportActions(QWidget& window, QPlainTextEdit& text1, RunSteps& steps, const AnalysisContext& context, Guard guard,
                StatusLine status);

  // After a check: the variances the report in Text1 lists, line by line,
  // the database file they came from and whether the check was completed.
  void SetVariances(std::vector<TenancyCheck> variances, QString database_path, bool completed);
  // The summary line of that check (check_summary.h), for the PDF's header.
  void SetSummary(std::string summary) { summary_ = std::move(summary); }
  // The notes on the data found after that check.
  void SetNotes(DataNotes notes);
  // No report is shown (another database is being opened).
  void Clear();

  QPushButton* copy_button() const { return cmd_copy_; }
  QPushButton* save_button() const { return cmd_save_csv_; }
  QPushButton* save_pdf_button() const { return cmd_save_pdf_; }
  QPushButton* notes_button() const { return cmd_notes_; }

  void SetDialogRunnerForTesting(DialogRunner runner) { run_dialog_ = std::move(runner); }
  // For both saves.
  void SetSaveFileChooserForTesting(SaveFileChooser chooser) {
    choose_file_ = chooser;
    choose_pdf_file_ = std::move(chooser);
  }
  void SetTodayForTesting(Today today) { today_ = std::move(today); }

  // The name suggested to save the variances of database_path as on today,
  // with the extension suffix ("csv", "pdf").
  static QString SuggestedPath(const QString& database_path, QDate today, const QString& suffix);
  static QString SuggestedCsvPath(const QString& database_path, QDate today) {
    return SuggestedPath(database_path, today, QStringLiteral("csv"));
  }

  // The actions, as the mouse, the keys and the buttons run them. A line
  // that lists no variance explains nothing.
  void ExplainLine(int line);
  void CopyReport();
  void SaveReportAsCsv();
  void SaveReportAsPdf();
  void ShowNotes();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Explains line once the event that asked for it is done.
  void ExplainLineLater(int line);
  // The file to save to as the user chose it, with ".suffix" added to a
  // name without an extension; nothing when there is none to save to (the
  // user cancelled, or was told why not).
  std::optional<QString> ChooseFile(const SaveFileChooser& chooser, const QString& suffix);

  QWidget& window_;
  QPlainTextEdit& text1_;
  QWidget* viewport_ = nullptr;  // Text1's, where the mouse events arrive
  RunSteps& steps_;
  const AnalysisContext& context_;
  Guard guard_;
  StatusLine status_;
  QPushButton* cmd_copy_;
  QPushButton* cmd_save_csv_;
  QPushButton* cmd_notes_;
  QPushButton* cmd_save_pdf_;
  std::vector<TenancyCheck> variances_;
  std::string summary_;
  std::time_t checked_at_ = 0;
  QString database_path_;
  bool completed_ = false;
  DataNotes notes_;
  DialogRunner run_dialog_;
  SaveFileChooser choose_file_;
  SaveFileChooser choose_pdf_file_;
  Today today_;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_REPORT_ACTIONS_H_
