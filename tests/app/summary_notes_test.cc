// The summary line under the report and the Notes (N) button with the list
// of the notes on the data, on the window driven through its fake steps.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/check_summary.h"
#include "analysis/data_notes.h"
#include "app/window/main_window.h"
#include "app/window/print_support.h"
#include "app/window/report_actions.h"
#include "base/money.h"
#include "tests/app/fake_run_steps.h"

namespace arrevance {
namespace {

CheckSummary Summary(std::size_t checked, std::size_t differ, const char* recorded, const char* calculated) {
  CheckSummary summary;
  summary.checked = checked;
  summary.differ = differ;
  summary.recorded = Money::FromText(recorded, '.');
  summary.calculated = Money::FromText(calculated, '.');
  return summary;
}

DataNotes TwoNotes() {
  DataNotes notes;
  notes.notes.push_back({"", "Receipts of tenant code ZZ9 belong to no tenancy."});
  notes.notes.push_back({"T2", "T2: the rent period from 2024-03-15 has a Null rent due."});
  return notes;
}

// The window on script, shown and checked; the dialogs it would run are
// kept in seen, as the lines of their notes list.
class CheckedWindow {
 public:
  explicit CheckedWindow(Script script)
      : window_(std::make_unique<FakeRunSteps>(std::move(script), std::make_shared<QStringList>())) {
    window_.findChild<ReportActions*>("reportActions")->SetDialogRunnerForTesting([this](QDialog& dialog) {
      QStringList lines;
      auto* list = dialog.findChild<QListWidget*>("lstNotes");
      if (list == nullptr) qFatal("no lstNotes");
      for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
      heading = dialog.findChild<QLabel*>("lblNotesHeading")->text();
      seen.push_back(lines);
    });
    window_.Load();
    window_.show();
  }
  bool WaitForCheck() {
    return QTest::qWaitFor([this] { return button("cmdCopy")->isEnabled(); }, 5000);
  }
  frmMain& window() { return window_; }
  QPushButton* button(const char* name) { return window_.findChild<QPushButton*>(name); }
  QLabel* summary() { return window_.findChild<QLabel*>("lblSummary"); }

  std::vector<QStringList> seen;
  QString heading;

 private:
  frmMain window_;
};

}  // namespace

class SummaryNotesTest : public QObject {
  Q_OBJECT

 private slots:
  void BeforeTheCheckThereIsNoSummaryAndNoNotes() {
    Script script;
    frmMain window(std::make_unique<FakeRunSteps>(script, std::make_shared<QStringList>()));
    QCOMPARE(window.findChild<QLabel*>("lblSummary")->text(), QString());
    auto* notes = window.findChild<QPushButton*>("cmdNotes");
    QVERIFY(notes != nullptr);
    QCOMPARE(notes->text(), QString("&Notes (0)"));
    QVERIFY(!notes->isEnabled());
  }

  void TheSummaryLineFollowsTheCheck() {
    Script script;
    script.summary = Summary(3, 1, "220", "195.5");
    CheckedWindow checked(script);
    QVERIFY(checked.WaitForCheck());
    QCOMPARE(checked.summary()->text(),
             QString("Checked 3 open tenancies: 1 differ. Recorded owing 220, calculated owing 195.5."));
  }

  // The rows read from a table differ from its definition's count: the
  // warning stands above the report in Text1 (and is copied with it), and
  // the summary line ends with it.
  void AFileThatMayBeDamagedShowsTheWarningAboveTheReport() {
    Script script;
    script.report = "T1 will change from 120 owing to 95.5 owing.\r\n";
    script.summary = Summary(3, 1, "220", "195.5");
    script.summary->row_count_mismatches = {{CheckTable::kRevenues, 1600, 1663}};
    CheckedWindow checked(script);
    QVERIFY(checked.WaitForCheck());
    QCOMPARE(checked.window().findChild<QPlainTextEdit*>("Text1")->toPlainText(),
             QString("The file may be damaged.\n"
                     "1600 rows were read from the table revenues, but its definition records 1663.\n"
                     "The report may be wrong wherever it depends on that table.\n"
                     "\n"
                     "T1 will change from 120 owing to 95.5 owing.\n"));
    QCOMPARE(checked.summary()->text(),
             QString("Checked 3 open tenancies: 1 differ. Recorded owing 220, calculated owing 195.5. The file may be "
                     "damaged: 1600 rows were read from revenues, its definition records 1663."));
  }

  // Without a sign of damage the report stands alone.
  void ASoundFileShowsTheReportAlone() {
    Script script;
    script.report = "T1 will change from 120 owing to 95.5 owing.\r\n";
    script.summary = Summary(3, 1, "220", "195.5");
    CheckedWindow checked(script);
    QVERIFY(checked.WaitForCheck());
    QCOMPARE(checked.window().findChild<QPlainTextEdit*>("Text1")->toPlainText(),
             QString("T1 will change from 120 owing to 95.5 owing.\n"));
  }

  void NotesButtonCountsAndListsTheNotes() {
    Script script;
    script.notes = TwoNotes();
    CheckedWindow checked(script);
    QVERIFY(QTest::qWaitForWindowActive(&checked.window()));
    QVERIFY(checked.WaitForCheck());
    QPushButton* notes = checked.button("cmdNotes");
    QCOMPARE(notes->text(), QString("&Notes (2)"));
    QVERIFY(notes->isEnabled());
    QTest::mouseClick(notes, Qt::LeftButton);
    QCOMPARE(checked.seen.size(), std::size_t{1});
    QCOMPARE(checked.heading, QString("Notes on the data:"));
    QCOMPARE(checked.seen[0], (QStringList{"Receipts of tenant code ZZ9 belong to no tenancy.",
                                           "T2: the rent period from 2024-03-15 has a Null rent due."}));
    // Alt+N, its mnemonic, lists them too.
    QTest::keyClick(&checked.window(), Qt::Key_N, Qt::AltModifier);
    // The button is pressed as a click would press it, shown pressed first.
    QTRY_COMPARE(checked.seen.size(), std::size_t{2});
  }

  void NothingToNoteLeavesTheButtonOff() {
    CheckedWindow checked(Script{});
    QVERIFY(checked.WaitForCheck());
    QCOMPARE(checked.button("cmdNotes")->text(), QString("&Notes (0)"));
    QVERIFY(!checked.button("cmdNotes")->isEnabled());
  }

  // Notes that could not all be found can still be listed: the list says so.
  void IncompleteNotesSaySo() {
    Script script;
    script.notes.complete = false;
    CheckedWindow checked(script);
    QVERIFY(checked.WaitForCheck());
    QVERIFY(checked.button("cmdNotes")->isEnabled());
    QTest::mouseClick(checked.button("cmdNotes"), Qt::LeftButton);
    QCOMPARE(checked.seen.size(), std::size_t{1});
    QCOMPARE(checked.seen[0], QStringList{QString::fromUtf8(kNotesIncomplete.data())});
  }

  // A check not completed has neither summary nor notes.
  void CheckNotCompletedHasNoSummaryNorNotes() {
    Script script;
    script.completed = false;
    script.summary = Summary(3, 1, "220", "195.5");
    script.notes = TwoNotes();
    CheckedWindow checked(script);
    QVERIFY(checked.WaitForCheck());
    QCOMPARE(checked.summary()->text(), QString());
    QVERIFY(!checked.button("cmdNotes")->isEnabled());
  }

  // Another database opened: the summary and notes of the last are gone,
  // and one that cannot be started shows none.
  void OpeningAnotherDatabaseClearsThem() {
    Script script;
    script.summary = Summary(3, 1, "220", "195.5");
    script.notes = TwoNotes();
    script.opens_path = [](const std::string&) { return false; };
    CheckedWindow checked(script);
    QVERIFY(checked.WaitForCheck());
    QVERIFY(!checked.summary()->text().isEmpty());
    checked.window().OpenDatabase("/srv/other/property.mdb");
    QCOMPARE(checked.summary()->text(), QString());
    QCOMPARE(checked.button("cmdNotes")->text(), QString("&Notes (0)"));
    QVERIFY(!checked.button("cmdNotes")->isEnabled());
  }

  // Tab goes from the report along the rows as they read: Notes first on
  // the lower row, before Save as CSV.
  void NotesTakesItsPlaceInTheTabOrder() {
    Script script;
    script.notes = TwoNotes();
    CheckedWindow checked(script);
    QVERIFY(QTest::qWaitForWindowActive(&checked.window()));
    QVERIFY(checked.WaitForCheck());
    checked.window().findChild<QWidget*>("Text1")->setFocus();
    // From the report: the upper row from its left, then Notes and the
    // lower row up to Exit, back to the report (History is off without a
    // history).
    QStringList expected{"cmdOpen",    "cmdCopy",    "cmdAgedArrears", "cmdNotes",
                         "cmdSaveCsv", "cmdSavePdf", "cmdExit",        "Text1"};
    // Print, where the build prints, after Arrears by age.
    if (CanPrint()) expected.insert(3, "cmdPrint");
    QStringList order;
    for (qsizetype i = 0; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, expected);
  }

  // A long summary in a large font wraps inside the window: the window grows
  // to hold it, and the line keeps clear of the report and of the buttons.
  void LongSummaryWrapsWithoutClipping() {
    const QFont default_font = QApplication::font();
    QFont large = default_font;
    large.setPointSize(24);
    QApplication::setFont(large);
    Script script;
    // The longest summary there is: large totals, and the sentence of a file
    // that may be damaged.
    script.summary = Summary(32000, 31999, "123456789012.3456", "-98765432109.8765");
    script.summary->row_count_mismatches.push_back({CheckTable::kRevenues, 19203255, 19203300});
    CheckedWindow checked(script);
    QVERIFY(checked.WaitForCheck());
    QLabel* summary = checked.summary();
    QVERIFY(summary->text().startsWith("Checked 32000 open tenancies: 31999 differ."));
    QVERIFY2(summary->height() > summary->fontMetrics().height(), "the summary wraps");
    QVERIFY(summary->height() >= summary->heightForWidth(summary->width()));
    const QWidget* text1 = checked.window().findChild<QWidget*>("Text1");
    QVERIFY(text1->geometry().bottom() < summary->geometry().top());
    QVERIFY(summary->geometry().bottom() < checked.button("cmdExit")->geometry().top());
    QVERIFY(checked.window().rect().contains(summary->geometry()));
    QApplication::setFont(default_font);
  }
};

}  // namespace arrevance

QTEST_MAIN(arrevance::SummaryNotesTest)
#include "summary_notes_test.moc"
