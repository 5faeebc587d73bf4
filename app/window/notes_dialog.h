// frmNotes lists the notes on the data found after the check
// (data_notes.h, notes_text.h): under the heading "Notes on the data:", one
// line per note, or "Nothing to note.", and a line saying so when some
// notes could not be found. A line too long for the list wraps. Copy puts
// the heading and the lines on the clipboard as --notes prints them; Close
// closes.
//
// Found by object name: the heading lblNotesHeading, the list lstNotes, and
// the buttons cmdCopyNotes and cmdClose.
#ifndef ARREVANCE_APP_WINDOW_NOTES_DIALOG_H_
#define ARREVANCE_APP_WINDOW_NOTES_DIALOG_H_

#include <QDialog>
#include <string>

#include "analysis/data_notes.h"

namespace arrevance {

// The name is the window's own, as the main window's is.
// NOLINTNEXTLINE(readability-identifier-naming)
class frmNotes : public QDialog {
  Q_OBJECT

 public:
  explicit frmNotes(const DataNotes& notes, QWidget* parent = nullptr);

  // The notes as plain text, what Copy puts on the clipboard.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_NOTES_DIALOG_H_
