/*
 * Runs a modal file dialog and returns the chosen path, widening Qt's own list while the dialog is
 * open. The fitting is hooked up before exec, because exec doesn't return until the user has
 * finished. It can run several times for one dialog, and it never makes a column or the dialog's
 * wanted width smaller than before.
 */
#include "app/window/open_dialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace arrevance {

void FitOpenDialogColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr || view->header() == nullptr) return;
  QHeaderView& header = *view->header();
  int width = 0;
  for (int column = 0; column < header.count(); ++column) {
    if (header.isSectionHidden(column)) continue;
    const int before = header.sectionSize(column);
    view->resizeColumnToContents(column);
    // Takes the widest of the old width, the contents and the header's own text: 120, 310 and 90
    // give 310.
    header.resizeSection(column, std::max({before, header.sectionSize(column), header.sectionSizeHint(column)}));
    width += header.sectionSize(column);
  }
  // The dialog grows by what the list lacks, within the screen.
  const int lacking =
      width + view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth() - view->viewport()->width();
  // For example, columns of 700, a scroll bar of 16 and a frame of 1 on each side against a
  // viewport of 500 lack 218, so a dialog 640 wide grows to 858 if the screen allows.
  if (lacking <= 0) return;
  int dialog_width = dialog.width() + lacking;
  if (const QScreen* screen = dialog.screen())
    dialog_width = std::min(dialog_width, screen->availableGeometry().width());
  dialog.resize(dialog_width, dialog.height());
}

QString AskForDatabase(QWidget* parent, const QString& folder) {
  QFileDialog dialog(parent, QStringLiteral("Open database"), folder,
                     QStringLiteral("Access databases (*.mdb *.accdb);;All files (*)"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setViewMode(QFileDialog::Detail);
  // Once the folder's files are listed, Qt's own dialog fits its columns.
  if (auto* model = dialog.findChild<QFileSystemModel*>()) {
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] { FitOpenDialogColumns(dialog); });
  }
  // A zero timer fires once exec's event loop is running, so the columns are also fitted without
  // waiting for a directoryLoaded signal.
  QTimer::singleShot(0, &dialog, [&dialog] { FitOpenDialogColumns(dialog); });
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

}  // namespace arrevance
