// frmHistory lists the recorded checks of one database from the audit
// history (history/history_store.h), newest first: when each ran, what it
// found (or that it failed, and why), and the first digits of the file's
// SHA-256. Any two selected checks can be compared: the lines of the
// comparison, earlier with later, as --since-last prints them. The history is
// only read here; what keeps it from being read is said in the dialog's own
// status line.
//
// Found by object name: the table tblChecks (columns Checked, Result,
// SHA-256, Failed), the button cmdCompare (enabled when exactly two checks
// are selected), the comparison txtComparison, the status line
// lblHistoryStatus and the button cmdClose.
#ifndef ARREVANCE_APP_WINDOW_HISTORY_DIALOG_H_
#define ARREVANCE_APP_WINDOW_HISTORY_DIALOG_H_

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "history/check_record.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace arrevance {

// The name follows the window's own (frmMain, frmNotes).
// NOLINTNEXTLINE(readability-identifier-naming)
class frmHistory : public QDialog {
  Q_OBJECT

 public:
  // database_path as the history keeps it (absolute).
  frmHistory(std::filesystem::path history, std::string database_path, QWidget* parent = nullptr);

  // Compares the two selected checks, earlier with later, in txtComparison.
  void CompareSelected();

 private:
  void SelectionChanged();

  std::filesystem::path history_;
  std::vector<history::CheckRecord> checks_;  // as listed, newest first
  QTableWidget* table_;
  QPushButton* compare_;
  QPlainTextEdit* comparison_;
  QLabel* status_;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_HISTORY_DIALOG_H_
