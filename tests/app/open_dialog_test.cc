// The Open dialog: Qt's own (where there is no native one) lists a folder
// with every column as wide as its contents, a long file name included.
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "app/window/open_dialog.h"
#include "tests/errors/log_test_support.h"

namespace arrevance {

class OpenDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void ColumnsAreAsWideAsTheirContents() {
    test_support::TempFolder folder;
    const QString long_name = "Property database of the Head Office Branch Number Two, year ending 2024.mdb";
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the dialog lists the folder.
    std::ofstream(folder.path() / long_name.toStdString()) << "x";
    QFileDialog dialog(nullptr, "Open database", QString::fromStdString(folder.path().string()));
    // A native dialog would have no Qt child widgets, and the tree view looked up below could not
    // be found.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>("treeView");
    QVERIFY(view != nullptr);
    // The file system model fills in the background while events are handled. Fitting the columns
    // before the row arrives would measure an empty list.
    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
    FitOpenDialogColumns(dialog);
    const QHeaderView& header = *view->header();
    // The width of the name's text alone, without icon or margins, so it is the least the column
    // may have.
    const int name_width = view->fontMetrics().horizontalAdvance(long_name);
    QVERIFY2(header.sectionSize(0) >= name_width,
             qPrintable(QString("Name column %1 for a name %2 wide").arg(header.sectionSize(0)).arg(name_width)));
    for (int column = 1; column < header.count(); ++column) {
      if (header.isSectionHidden(column)) continue;
      // The size hint covers the heading only, so these columns are held to their headings, not to
      // their cells.
      QVERIFY(header.sectionSize(column) >= header.sectionSizeHint(column));
    }
  }
};

}  // namespace arrevance

QTEST_MAIN(arrevance::OpenDialogTest)
#include "open_dialog_test.moc"
