// The dialog that asks for a database file to open (cmdOpen, Ctrl+O): the
// system's own where there is one; Qt's otherwise, whose columns are then
// made as wide as their contents (a long file name, a date with its time)
// and the dialog wide enough for them.
//
// Thread-safety: the window's thread only.
#ifndef ARREVANCE_APP_WINDOW_OPEN_DIALOG_H_
#define ARREVANCE_APP_WINDOW_OPEN_DIALOG_H_

#include <QString>

class QFileDialog;
class QWidget;

namespace arrevance {

// The file chosen, or the empty text when the user cancels; starts in
// folder.
QString AskForDatabase(QWidget* parent, const QString& folder);

// Qt's dialog's list (a detail view): every column as wide as its contents,
// and the dialog as wide as the columns and its margins need, within the
// screen. Does nothing to a native dialog, which has no such list.
void FitOpenDialogColumns(QFileDialog& dialog);

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_OPEN_DIALOG_H_
