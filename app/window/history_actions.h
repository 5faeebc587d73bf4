// What the main window shows of the audit history: the "History…" button
// cmdHistory, which opens frmHistory (history_dialog.h) on the checks of the
// database last checked, enabled once a check has run and while there is a
// history to read; the comparison's first line, put under the summary; and
// the history's faults, put on the status line rather than in a box.
// Found by object name: historyActions.
//
// Thread-safety: the user-interface thread only.
#ifndef ARREVANCE_APP_WINDOW_HISTORY_ACTIONS_H_
#define ARREVANCE_APP_WINDOW_HISTORY_ACTIONS_H_

#include <QObject>
#include <QString>
#include <functional>

#include "app/window/run_steps.h"

class QDialog;
class QPushButton;
class QWidget;

namespace arrevance {

class HistoryActions : public QObject {
  Q_OBJECT

 public:
  // steps must outlive the actions; the button is window's child.
  HistoryActions(QWidget& window, RunSteps& steps);

  QPushButton* button() const { return button_; }

  // After a check (or none: checked false): the summary's text with the
  // comparison's first line under it, and the status with the history's
  // faults after it; the button enabled as the history allows.
  QString SummaryText(const QString& summary) const;
  QString StatusText(const QString& status) const;
  void Checked(bool checked);

  // Opens the dialog (modal), as the button does.
  void ShowHistory();

  // Test seam: runs the dialog instead of exec().
  void SetDialogRunnerForTesting(std::function<void(QDialog&)> runner) { run_dialog_ = std::move(runner); }

 private:
  QWidget& window_;
  RunSteps& steps_;
  QPushButton* button_;
  std::function<void(QDialog&)> run_dialog_;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_HISTORY_ACTIONS_H_
