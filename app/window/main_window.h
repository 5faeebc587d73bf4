// frmMain is the program's only window, and its events drive the whole run:
//
//   Load()            chooses the database file and shows its path in
//                     lblDatabase, which holds it from then on;
//   first activation  opens that database and shows the variance check's
//                     report in Text1, or, when it cannot be opened, says
//                     "Unable to start ostrelle database." and how to
//                     choose one, and stays with Open... enabled and
//                     focused and lblCaption saying that no database is
//                     open; Exit then ends with kExitNotChecked;
//   Exit / close box  ends the program at once; while the check runs, the
//                     close box takes effect as soon as it is done.
//
// A check that takes more than half a second shows its progress in a bar
// over Text1 (progress_display.h); the run stays on this one thread.
//
// The window owns its RunSteps and the AnalysisContext texts for the
// program's life. Ending is the signal ended(status): the window closes and
// the program is to stop with that status, handling nothing more. A failure
// that nothing below handles (ProgramError) is shown by its number and
// description, and ends the program too.
//
// The title names the open file. Above a report that lists variances the
// caption lblCaption says what its lines are (kReportCaption), and the tabs
// tabReport switch between Text1 and the variance table (variance_table.h).
// Print... (cmdPrint, Ctrl+P) prints the report (print_support.h).
//
// Once the report of a completed check is shown, the summary line lblSummary
// under it says how many open tenancies were checked, how many differ and
// the recorded and calculated owing over all of them (check_summary.h), and
// the notes on the data are found (data_notes.h); a check whose file may be
// damaged shows its warning above the report, in Text1 (ReportUnderWarning).
// The variances can be
// explained, copied and saved as CSV, the report saved as PDF, and the notes
// listed (report_actions.h: the buttons cmdCopy, cmdSaveCsv, cmdSavePdf and
// cmdNotes), and another
// database can be opened (cmdOpen, a file dialog; or a database file dropped
// on the window): the window shows its path and checks it as the first run
// does. One that cannot be started is said by the same messages, and the
// window stays, without a report, for another to be opened.
//
// Keyboard: the focus is shown from the start, on cmdExit; Tab goes as the
// window reads (visual_order.h): Text1, then the buttons row by row from the
// left, round to Text1 (on two rows Exit is the last); each button has its mnemonic (E&xit, &Open...,
// &History..., &Copy, Arrears by &age..., P&rint..., &Notes (N), &Save as
// CSV..., Save as &PDF...), and Ctrl+O opens, Ctrl+S saves the CSV, Ctrl+C
// copies, Ctrl+P prints.
//
// The controls are found by object name: Label1, lblDatabase, cmdExit,
// lblCaption, tabReport, Text1, tblVariances, txtFilter, lblSummary,
// cmdOpen, cmdCopy, cmdPrint, cmdNotes, cmdSaveCsv, cmdSavePdf, the
// status line lblStatus (what Copy, a save or Open last did) and, while a long check
// runs, prgProgress. Their places are drawn up in twips and widened where
// the font needs more room than the design gives, so no text is cut off;
// the summary line lies between Text1 and the buttons and wraps where it is
// longer than Text1 is wide. The buttons sit on cmdExit's row where the
// window is wide enough for them all: History, Open, Copy, Arrears by age
// and Print left of Exit, which keeps the design's place, Notes, Save as
// CSV and Save as PDF right of it. In a narrower window (half a screen, a
// laptop's at a large scale) they take two rows: History to Print above,
// Notes to Save as PDF below, and Exit at the lower row's right end. Print
// is not shown where the build cannot print, and the others close up.
//
// "Arrears by age..." (cmdAgedArrears, Alt+A), right of cmdCopy, opens the
// aged report of a completed check (aged_arrears_dialog.h); the report in
// Text1 stays as it is.
#ifndef ARREVANCE_APP_WINDOW_MAIN_WINDOW_H_
#define ARREVANCE_APP_WINDOW_MAIN_WINDOW_H_

#include <QSize>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/check_summary.h"
#include "app/command_line.h"
#include "app/window/progress_display.h"
#include "app/window/run_steps.h"

class QDialog;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QProgressBar;
class QPlainTextEdit;
class QPushButton;

namespace arrevance {

class HistoryActions;

class PathLabel;
class ReportActions;
class VarianceTable;

// The statuses the window ends the program with: kExitNormal after Exit or
// the close box; as the headless run, kExitNotChecked when the database
// could not be started and kExitUnhandledError after a failure nothing
// handled.
inline constexpr int kExitNormal = 0;

// The line above a report that lists variances (lblCaption).
extern const char* const kReportCaption;

// The name is the window's own, as the controls' are.
// NOLINTNEXTLINE(readability-identifier-naming)
class frmMain : public QWidget {
  Q_OBJECT

 public:
  // REQUIRES: steps != nullptr.
  explicit frmMain(std::unique_ptr<RunSteps> steps, QWidget* parent = nullptr);
  ~frmMain() override;

  // The load handler: lblDatabase = the chosen database path. Call once,
  // before the window is first shown; if it ends the program (has_ended()),
  // do not show the window.
  void Load();

  bool has_ended() const { return ended_; }
  int exit_status() const { return exit_status_; }

  // The window's public texts, RentGroup and PECGroups.
  AnalysisContext& context() { return context_; }

  // The clock the progress display measures the run with.
  void SetProgressClockForTesting(ProgressDisplay::Clock clock) { progress_clock_ = std::move(clock); }

  // Opens the database file chosen in place of the one shown and checks
  // it (see above); its path in the system's spelling from then on. Does nothing before the first run is over or while
  // a check runs.
  void OpenDatabase(const QString& chosen);

  // The database file to open, or the empty text when the user cancels (the
  // default asks with the file dialog, starting in folder).
  using OpenFileChooser = std::function<QString(QWidget* parent, const QString& folder)>;
  void SetOpenFileChooserForTesting(OpenFileChooser chooser) { choose_database_ = std::move(chooser); }

  // Shows a dialog the window opens (the arrears by age, an explanation
  // from it) and returns once it is closed; the default runs it modal.
  using DialogRunner = std::function<void(QDialog& dialog)>;
  void SetDialogRunnerForTesting(DialogRunner runner) { run_dialog_ = std::move(runner); }
  // Print... prints to this PDF file through Qt's PDF printer instead of
  // asking (print_support.h).
  void SetPrintOutputForTesting(const QString& pdf) { print_output_ = pdf; }
  // Prints the report shown (cmdPrint, Ctrl+P) through the system's print
  // dialog: the database's path, the caption, the report and the summary.
  void PrintReport();

  // The smallest client area that holds every control's text.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 signals:
  // The program is to end now with status. Emitted once.
  void ended(int status);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The run, on first activation.
  void Run();
  // The check on the started database, its report shown.
  void CheckAndShow();
  // Asks for a database file and opens it.
  void ChooseAndOpenDatabase();
  // Opens the view of arrears by age (aged_arrears_dialog.h).
  void ShowAgedArrears();
  // The path label or the summary changed: the window grows where the text
  // needs it.
  void PathChanged();
  // The database at path could not be started: the messages that say so,
  // and the line that says no database is open.
  void NotStarted(const std::string& path, bool opened_by_user);
  // The window's title names the open file (none: the program alone).
  void ShowOpenFile(const std::string& path);
  // Shows text on lblCaption above the report, or hides it (empty text).
  void ShowCaption(const QString& text);
  // Shows the summary of a check on lblSummary, or none.
  void ShowSummary(const std::optional<CheckSummary>& summary);
  // Calls handler; a failure that escapes it is shown and ends the program.
  template <typename Handler>
  void Guarded(Handler handler);
  void End(int status);

  // The controls' places for a client area of size.
  struct Places;
  Places PlacesFor(QSize size) const;
  // The buttons beside Exit, as they read: those left of it on one row (on
  // the upper of two), and those right of it (the lower row's).
  struct ButtonRows {
    std::vector<QPushButton*> left;
    std::vector<QPushButton*> right;
  };
  ButtonRows RowButtons() const;
  // The narrowest client area that holds the buttons on one row, and on two.
  int OneRowWidth() const;
  int TwoRowsWidth() const;
  QSize ExitSize() const;
  void ArrangeControls();
  // Shows text on the status line.
  void SetStatus(const QString& text);
  // The size of the buttons beside cmdExit.
  QSize ButtonSize(QSize exit_size) const;
  int Px(int twips) const;
  int Py(int twips) const;

  std::unique_ptr<RunSteps> steps_;
  AnalysisContext context_;

  QLabel* label1_;
  PathLabel* lbl_database_;
  QPushButton* cmd_exit_;
  QPushButton* cmd_open_;
  HistoryActions* history_actions_ = nullptr;  // cmdHistory, the since line
  QPushButton* cmd_print_;
  QString print_output_;
  QLabel* lbl_caption_;
  QPushButton* cmd_aged_;
  QPlainTextEdit* text1_;
  QLabel* lbl_summary_;
  QLabel* lbl_status_;
  QString status_text_;
  QProgressBar* prg_progress_;
  ReportActions* report_actions_;
  VarianceTable* variance_table_ = nullptr;
  ProgressDisplay::Clock progress_clock_;
  OpenFileChooser choose_database_;
  DialogRunner run_dialog_;

  bool run_queued_ = false;
  bool run_done_ = false;         // the first run is over, the window stays
  bool checking_ = false;         // the variance check is running
  bool close_requested_ = false;  // the close box, while it ran
  bool ended_ = false;
  int exit_status_ = kExitNormal;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_MAIN_WINDOW_H_
