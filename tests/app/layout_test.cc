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
#include <QSet>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <vector>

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

// Every button the window shows under the report (Print only where the
// build prints).
std::vector<const QPushButton*> RowButtons(const frmMain& window) {
  std::vector<const QPushButton*> buttons;
  for (const char* name : {"cmdHistory", "cmdOpen", "cmdCopy", "cmdAgedArrears", "cmdPrint", "cmdNotes", "cmdSaveCsv",
                           "cmdSavePdf", "cmdExit"}) {
    const auto* button = Control<QPushButton>(window, name);
    if (button->isVisibleTo(&window)) buttons.push_back(button);
  }
  return buttons;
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
  // The buttons, none overlapping, each as wide as its text, below the
  // summary and above the status line; on one row as the design has it, or
  // on two: History to Print above, Notes to Save as PDF and Exit below.
  const auto* open = Control<QPushButton>(window, "cmdOpen");
  const auto* copy = Control<QPushButton>(window, "cmdCopy");
  const auto* notes = Control<QPushButton>(window, "cmdNotes");
  const auto* save = Control<QPushButton>(window, "cmdSaveCsv");
  const auto* status = Control<QLabel>(window, "lblStatus");
  const std::vector<const QPushButton*> buttons = RowButtons(window);
  for (const QPushButton* button : buttons) {
    QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
    QVERIFY2(button->geometry().top() > summary->geometry().bottom(), qPrintable(button->objectName()));
    QVERIFY2(button->geometry().bottom() < status->geometry().top(), qPrintable(button->objectName()));
    for (const QPushButton* other : buttons) {
      if (other != button) {
        QVERIFY2(!button->geometry().intersects(other->geometry()),
                 qPrintable(button->objectName() + " overlaps " + other->objectName()));
      }
    }
  }
  const auto* history = Control<QPushButton>(window, "cmdHistory");
  QCOMPARE(history->geometry().left(), text1->geometry().left());
  QCOMPARE(open->geometry().top(), history->geometry().top());
  QCOMPARE(copy->geometry().top(), history->geometry().top());
  QVERIFY(history->geometry().right() < open->geometry().left());
  QVERIFY(open->geometry().right() < copy->geometry().left());
  QCOMPARE(notes->geometry().top(), exit->geometry().top());
  QCOMPARE(save->geometry().top(), exit->geometry().top());
  QVERIFY(notes->geometry().right() < save->geometry().left());
  if (exit->geometry().top() == history->geometry().top()) {
    QVERIFY(copy->geometry().right() < exit->geometry().left());
    QVERIFY(exit->geometry().right() < notes->geometry().left());
  } else {
    QVERIFY(history->geometry().bottom() < exit->geometry().top());
    QCOMPARE(notes->geometry().left(), text1->geometry().left());
    QVERIFY(save->geometry().right() < exit->geometry().left());
    QCOMPARE(exit->geometry().right(), text1->geometry().right());
  }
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
    // From Exit, at the end of the lower row, round to the report, then the
    // upper row and the lower from their left (History is off without a
    // history to show, Notes without notes).
    QStringList expected{"Text1", "cmdOpen", "cmdCopy", "cmdAgedArrears", "cmdSaveCsv", "cmdSavePdf", "cmdExit"};
    // Print, where the build prints, after Arrears by age.
    if (CanPrint()) expected.insert(4, "cmdPrint");
    QStringList order;
    for (qsizetype i = 0; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, expected);
    // As they read: Open, Copy above; Save as CSV, Save as PDF, Exit below.
    const QPoint open_at = Control<QPushButton>(*window, "cmdOpen")->pos();
    const QPoint copy_at = Control<QPushButton>(*window, "cmdCopy")->pos();
    const QPoint save_at = Control<QPushButton>(*window, "cmdSaveCsv")->pos();
    const QPoint pdf_at = Control<QPushButton>(*window, "cmdSavePdf")->pos();
    QVERIFY(open_at.x() < copy_at.x() && save_at.x() < pdf_at.x() && pdf_at.x() < exit->x());
    QVERIFY(open_at.y() == copy_at.y() && copy_at.y() < save_at.y() && save_at.y() == exit->y());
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
    const auto* upper_row = Control<QPushButton>(*window, "cmdHistory");
    QCOMPARE(upper_row->y() - (summary->y() + summary->height()), py(225));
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
    auto* history = Control<QPushButton>(*window, "cmdHistory");
    const QSize text_before = text1->size();
    const int path_before = path->width();
    const int exit_bottom_margin = window->height() - exit->geometry().bottom();
    // At its smallest the buttons are on two rows, Exit at the right end.
    QVERIFY(history->y() < exit->y());
    window->resize(window->size() + QSize(100, 200));
    QCOMPARE(text1->size(), text_before + QSize(100, 200));
    QCOMPARE(path->width(), path_before + 100);
    QCOMPARE(window->height() - exit->geometry().bottom(), exit_bottom_margin);
    QCOMPARE(exit->geometry().right(), text1->geometry().right());
    VerifyNothingClipped(*window);
    // Wide enough for one row, the buttons go back to Exit's row, Exit to
    // the design's share of the width, and Text1 takes the row they left.
    const int row_step = exit->y() - history->y();
    window->resize(window->width() + 1200, window->height());
    QCOMPARE(history->y(), exit->y());
    QCOMPARE(window->height() - exit->geometry().bottom(), exit_bottom_margin);
    QCOMPARE(text1->height(), text_before.height() + 200 + row_step);
    const double design_centre = (3120 + 1455 / 2.0) / 7515;
    QVERIFY(qAbs((exit->x() + exit->width() / 2.0) / window->width() - design_centre) < 0.01);
    VerifyNothingClipped(*window);
  }

  // The window fits half a full-HD screen, or a laptop's at 125 %: at the
  // default font it can be made 800 pixels wide or less, and every button
  // is still shown whole.
  void FitsANarrowScreen() {
    auto window = LoadedWindow("/srv/ostrelle/property.mdb");
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY2(window->minimumSizeHint().width() <= 800,
             qPrintable(QString("at least %1 pixels wide").arg(window->minimumSizeHint().width())));
    QCOMPARE(window->width(), window->minimumSizeHint().width());
    VerifyNothingClipped(*window);
  }

  // Every action can be reached by keyboard: each button by Tab, in the
  // order the rows read, and by a mnemonic of its own; Open, Copy, Save as
  // CSV and Print have their standard keys too.
  void EveryActionIsReachableByKeyboard() {
    Script script;
    script.variances = {{"T1", Money::FromInteger(100), Money::FromInteger(90)}};
    script.report = "T1 will change from 100.0000 owing to 90.0000 owing.";
    script.notes.notes.push_back({"", "Receipts of tenant code ZZ9 belong to no tenancy."});
    script.history_file = std::filesystem::path("/nonexistent/history.sqlite");
    auto window = LoadedWindow(script.path, script);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTRY_VERIFY(Control<QPushButton>(*window, "cmdNotes")->isEnabled());
    QStringList expected{"Text1",    "cmdHistory", "cmdOpen",    "cmdCopy", "cmdAgedArrears",
                         "cmdNotes", "cmdSaveCsv", "cmdSavePdf", "cmdExit"};
    if (CanPrint()) expected.insert(5, "cmdPrint");
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("cmdExit"));
    QStringList order;
    for (qsizetype i = 0; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, expected);

    QSet<QKeySequence> mnemonics;
    for (const QPushButton* button : RowButtons(*window)) {
      QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
      const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
      QVERIFY2(!mnemonic.isEmpty(), qPrintable(button->objectName()));
      QVERIFY2(!mnemonics.contains(mnemonic), qPrintable(button->objectName() + " shares its mnemonic"));
      mnemonics.insert(mnemonic);
      // Screen readers name it by its text.
      QVERIFY2(!button->text().remove('&').isEmpty(), qPrintable(button->objectName()));
    }
    QSet<QKeySequence> keys;
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) keys.insert(shortcut->key());
    for (const QKeySequence::StandardKey key : {QKeySequence::Open, QKeySequence::Copy, QKeySequence::Save}) {
      QVERIFY2(keys.contains(QKeySequence(key)), qPrintable(QKeySequence(key).toString()));
    }
    if (CanPrint()) QVERIFY(keys.contains(QKeySequence(QKeySequence::Print)));
  }
};

}  // namespace arrevance

QTEST_MAIN(arrevance::LayoutTest)
#include "layout_test.moc"
