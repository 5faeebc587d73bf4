// The window's controls: names, texts, kinds, focus and tab order, and their
// places: drawn up in twips, widened where the font needs it so that no text
// is cut off, and following the window when it is resized.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>

#include "app/window/main_window.h"
#include "app/window/path_label.h"
#include "app/window/print_support.h"
#include "app/window/twips.h"
#include "tests/app/fake_run_steps.h"

namespace arrevance {
namespace {

std::unique_ptr<frmMain> LoadedWindow(const std::string& path, Script script = {}) {
  script.path = path;
  auto window = std::make_unique<frmMain>(std::make_unique<FakeRunSteps>(script, std::make_shared<QStringList>()));
  window->Load();
  return window;
}

template <typename Widget>
Widget* Control(const frmMain& window, const char* name) {
  auto* widget = window.findChild<Widget*>(name);
  if (widget == nullptr) qFatal("no control %s", name);
  return widget;
}

// The controls do not overlap, keep the design's order from top to bottom,
// and lie inside the client area; no text is cut off.
void VerifyNothingClipped(const frmMain& window) {
  const auto* label1 = Control<QLabel>(window, "Label1");
  const auto* path = Control<PathLabel>(window, "lblDatabase");
  const auto* exit = Control<QPushButton>(window, "cmdExit");
  const auto* text1 = Control<QPlainTextEdit>(window, "Text1");

  const QFontMetrics label_metrics = label1->fontMetrics();
  QVERIFY2(label1->width() >= label_metrics.horizontalAdvance(label1->text()),
           qPrintable(QString("Label1 is %1 wide for text %2 wide")
                          .arg(label1->width())
                          .arg(label_metrics.horizontalAdvance(label1->text()))));
  QVERIFY(label1->height() >= label_metrics.height());

  QVERIFY2(path->height() >= path->heightForWidth(path->width()),
           qPrintable(QString("lblDatabase is %1 high for %2 lines needing %3")
                          .arg(path->height())
                          .arg(path->line_count())
                          .arg(path->heightForWidth(path->width()))));

  QVERIFY(exit->width() >= exit->fontMetrics().horizontalAdvance(exit->text()));
  QVERIFY(exit->width() >= exit->sizeHint().width());
  QVERIFY(exit->height() >= exit->sizeHint().height());

  QVERIFY(label1->geometry().right() < path->geometry().left());
  QVERIFY(path->geometry().bottom() < text1->geometry().top());
  QVERIFY(label1->geometry().bottom() < text1->geometry().top());
  // The summary line between the report and the buttons' row, as high as
  // its wrapped text needs.
  const auto* summary = Control<QLabel>(window, "lblSummary");
  QVERIFY(text1->geometry().bottom() < summary->geometry().top());
  QVERIFY(summary->geometry().bottom() < exit->geometry().top());
  QVERIFY2(summary->height() >= summary->heightForWidth(summary->width()),
           qPrintable(QString("lblSummary is %1 high for text needing %2")
                          .arg(summary->height())
                          .arg(summary->heightForWidth(summary->width()))));
  QVERIFY(summary->height() >= summary->fontMetrics().height());
  // The row: Open, Copy, Exit, Notes, Save as CSV, none overlapping, each
  // as wide as its text; the status line under it.
  const auto* open = Control<QPushButton>(window, "cmdOpen");
  const auto* copy = Control<QPushButton>(window, "cmdCopy");
  const auto* notes = Control<QPushButton>(window, "cmdNotes");
  const auto* save = Control<QPushButton>(window, "cmdSaveCsv");
  const auto* status = Control<QLabel>(window, "lblStatus");
  for (const QPushButton* button : {open, copy, notes, save}) {
    QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
    QCOMPARE(button->geometry().top(), exit->geometry().top());
  }
  QVERIFY(open->geometry().right() < copy->geometry().left());
  QVERIFY(copy->geometry().right() < exit->geometry().left());
  QVERIFY(exit->geometry().right() < notes->geometry().left());
  QVERIFY(notes->geometry().right() < save->geometry().left());
  QVERIFY(exit->geometry().bottom() < status->geometry().top());
  for (const QWidget* control :
       {static_cast<const QWidget*>(label1), static_cast<const QWidget*>(path), static_cast<const QWidget*>(exit),
        static_cast<const QWidget*>(text1), static_cast<const QWidget*>(open), static_cast<const QWidget*>(copy),
        static_cast<const QWidget*>(save), static_cast<const QWidget*>(status), static_cast<const QWidget*>(summary),
        static_cast<const QWidget*>(notes)}) {
    QVERIFY2(window.rect().contains(control->geometry()), qPrintable(control->objectName()));
  }
}

}  // namespace

class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsHaveTheirNamesTextsAndKinds() {
    Script script;
    frmMain window(std::make_unique<FakeRunSteps>(script, std::make_shared<QStringList>()));
    QCOMPARE(window.objectName(), QString("frmMain"));
    QCOMPARE(window.windowTitle(), QString("Arrevance"));
    QCOMPARE(Control<QLabel>(window, "Label1")->text(), QString("Database Location:"));
    QCOMPARE(Control<QLabel>(window, "lblDatabase")->text(), QString());
    // The caption "Exit", its x the mnemonic (Alt+X).
    QCOMPARE(Control<QPushButton>(window, "cmdExit")->text(), QString("E&xit"));
    QCOMPARE(Control<QPushButton>(window, "cmdOpen")->text(), QString::fromUtf8("&Open\u2026"));
    QCOMPARE(Control<QLabel>(window, "lblStatus")->text(), QString());
    // The icon of the desktop entry, drawn from its SVG.
    QVERIFY(!window.windowIcon().isNull());
    const QImage icon = window.windowIcon().pixmap(QSize(48, 48)).toImage();
    QVERIFY2(!icon.isNull() && icon.width() == 48, "the SVG icon is drawn (libqt6svg6)");
    QVERIFY(icon.pixelColor(24, 4).alpha() > 0);  // the page
    QCOMPARE(icon.pixelColor(1, 1).alpha(), 0);   // a transparent corner
    const auto* text1 = Control<QPlainTextEdit>(window, "Text1");
    QCOMPARE(text1->toPlainText(), QString());
    QVERIFY(text1->isReadOnly());
    QCOMPARE(text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(text1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  }

  // The focus starts on Exit and Tab goes as the window reads: the report,
  // then the buttons' row left to right; the focus is shown from the start.
  void FocusStartsOnExitAndTabsInVisualOrder() {
    auto window = LoadedWindow("/srv/ostrelle/property.mdb");
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* exit = Control<QPushButton>(*window, "cmdExit");
    QCOMPARE(QApplication::focusWidget(), exit);
    QStyleOptionButton shown;
    shown.initFrom(exit);
    QVERIFY(shown.state & QStyle::State_HasFocus);
    QVERIFY2(shown.state & QStyle::State_KeyboardFocusChange, "the focus frame is drawn before any key is pressed");
    // Once the (clean) report is shown every button takes the focus.
    QTRY_VERIFY(Control<QPushButton>(*window, "cmdSaveCsv")->isEnabled());
    // The buttons right of Exit, the report, then the row from its left
    // (History is off without a history to show).
    QStringList expected{"cmdSaveCsv", "cmdSavePdf", "Text1", "cmdOpen", "cmdCopy", "cmdAgedArrears", "cmdExit"};
    // Print, where the build prints, after Arrears by age.
    if (CanPrint()) expected.insert(6, "cmdPrint");
    QStringList order;
    for (qsizetype i = 0; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, expected);
    // Left to right on the row: Open, Copy, Exit, Save as CSV, Save as PDF.
    const int open_x = Control<QPushButton>(*window, "cmdOpen")->x();
    const int copy_x = Control<QPushButton>(*window, "cmdCopy")->x();
    const int save_x = Control<QPushButton>(*window, "cmdSaveCsv")->x();
    const int pdf_x = Control<QPushButton>(*window, "cmdSavePdf")->x();
    QVERIFY(open_x < copy_x && copy_x < exit->x() && exit->x() < save_x && save_x < pdf_x);
    QCOMPARE(Control<QLabel>(*window, "Label1")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(Control<QLabel>(*window, "lblDatabase")->focusPolicy(), Qt::NoFocus);
  }

  void NoTextIsClipped_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("point_size");  // 0: the default font
    QTest::newRow("short path") << "/srv/ostrelle/property.mdb" << 0;
    QTest::newRow("long path without blanks")
        << "/home/a-property-manager-with-a-long-name/Documents/Ostrelle/Installations/"
           "Head-Office-Branch-Number-Two/Databases/2024/property.mdb"
        << 0;
    QTest::newRow("path with blanks")
        << "/mnt/Shared Drive/Property Management/Ostrelle Data Files/This Year/property.mdb" << 0;
    QTest::newRow("empty path") << "" << 0;
    QTest::newRow("large font") << "/srv/ostrelle/property.mdb" << 24;
    QTest::newRow("large font, long path")
        << "/home/a-property-manager-with-a-long-name/Documents/Ostrelle/property.mdb" << 24;
  }
  void NoTextIsClipped() {
    QFETCH(QString, path);
    QFETCH(int, point_size);
    const QFont default_font = QApplication::font();
    if (point_size > 0) {
      QFont large = default_font;
      large.setPointSize(point_size);
      QApplication::setFont(large);
    }
    auto window = LoadedWindow(path.toStdString());
    QApplication::setFont(default_font);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    VerifyNothingClipped(*window);
    QCOMPARE(window->size(), window->minimumSize());
    // Not even at the smallest the window can be made.
    window->resize(1, 1);
    QCOMPARE(window->size(), window->minimumSize());
    VerifyNothingClipped(*window);
  }

  // Where a control's text fits in the design's size, the control keeps its
  // place and size in twips.
  void KeepsTheDesignWhereTheTextFits() {
    auto window = LoadedWindow("/d/property.mdb");
    window->show();
    const int dpi_x = window->logicalDpiX();
    const int dpi_y = window->logicalDpiY();
    auto px = [&](int twips) { return TwipsToPixels(twips, dpi_x); };
    auto py = [&](int twips) { return TwipsToPixels(twips, dpi_y); };
    const auto* label1 = Control<QLabel>(*window, "Label1");
    const auto* path = Control<QLabel>(*window, "lblDatabase");
    const auto* exit = Control<QPushButton>(*window, "cmdExit");
    const auto* text1 = Control<QPlainTextEdit>(*window, "Text1");
    QCOMPARE(label1->pos(), QPoint(px(120), py(240)));
    QVERIFY(label1->width() >= px(1575));
    QCOMPARE(label1->width() == px(1575), label1->sizeHint().width() <= px(1575));
    QCOMPARE(path->geometry().left(), label1->geometry().right() + 1 + px(105));
    QCOMPARE(path->y(), py(240));
    QCOMPARE(path->height(), py(495));
    QCOMPARE(window->width() - (path->x() + path->width()), px(60));
    QCOMPARE(text1->pos(), QPoint(px(120), py(840)));
    QCOMPARE(text1->height(), py(3015));
    QCOMPARE(window->width() - (text1->x() + text1->width()), px(180));
    // Between Text1 and the buttons' row the summary line: the design's gap
    // above the row kept, and the status line's gap from Text1.
    const auto* summary = Control<QLabel>(*window, "lblSummary");
    QCOMPARE(summary->y() - (text1->y() + text1->height()), py(150));
    QCOMPARE(exit->y() - (summary->y() + summary->height()), py(225));
    QCOMPARE(summary->x(), text1->x());
    QCOMPARE(summary->width(), text1->width());
    // Under the buttons' row the status line, kept from the row and from the
    // window's edge by the design's bottom margin.
    const auto* status = Control<QLabel>(*window, "lblStatus");
    QCOMPARE(status->y() - (exit->y() + exit->height()), py(150));
    QCOMPARE(window->height() - (status->y() + status->height()), py(150));
    QVERIFY(status->height() >= status->fontMetrics().height());
    QCOMPARE(status->x(), text1->x());
    QCOMPARE(status->width(), text1->width());
    QVERIFY(exit->width() >= px(1455));
    QVERIFY(exit->height() >= py(375));
    QVERIFY(window->width() >= px(7515));
    QVERIFY(window->height() >= py(4605));
  }

  void Text1GrowsWithTheWindow() {
    auto window = LoadedWindow("/srv/ostrelle/property.mdb");
    window->show();
    auto* text1 = Control<QPlainTextEdit>(*window, "Text1");
    auto* path = Control<QLabel>(*window, "lblDatabase");
    auto* exit = Control<QPushButton>(*window, "cmdExit");
    const QSize text_before = text1->size();
    const int path_before = path->width();
    const int exit_bottom_margin = window->height() - exit->geometry().bottom();
    const double exit_centre = (exit->x() + exit->width() / 2.0) / window->width();
    window->resize(window->size() + QSize(300, 200));
    QCOMPARE(text1->size(), text_before + QSize(300, 200));
    QCOMPARE(path->width(), path_before + 300);
    QCOMPARE(window->height() - exit->geometry().bottom(), exit_bottom_margin);
    QVERIFY(qAbs((exit->x() + exit->width() / 2.0) / window->width() - exit_centre) < 0.01);
    VerifyNothingClipped(*window);
  }
};

}  // namespace arrevance

QTEST_MAIN(arrevance::LayoutTest)
#include "layout_test.moc"
