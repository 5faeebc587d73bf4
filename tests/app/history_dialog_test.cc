// The window's share of the audit history: the comparison's first line under
// the summary, the history's faults on the status line, and the History…
// button's dialog, which lists the database's recorded checks and compares
// any two.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "app/window/history_actions.h"
#include "app/window/history_dialog.h"
#include "app/window/main_window.h"
#include "history/history_store.h"
#include "tests/app/fake_run_steps.h"
#include "tests/errors/log_test_support.h"
#include "tests/history/history_test_support.h"

namespace arrevance {
namespace {

// Builds a record whose failure text and hash follow from completed. Completed checks share one
// hash of 64 letters c and failed ones have 64 letters f, so two completed checks compare as made
// on the same file.
history::CheckRecord Check(const std::string& database, const char* local, std::vector<history::RecordedVariance> v,
                           bool completed = true) {
  history::CheckRecord record;
  record.checked_at_utc = "2026-11-19T08:30:00Z";
  record.checked_at_local = local;
  record.program_version = "0.1.0";
  record.database_path = database;
  record.completed = completed;
  record.failure = completed ? "" : "The check could not be completed.";
  record.tenancies_checked = 4;
  // Counted before v is moved into the record below.
  record.variance_count = v.size();
  record.file_sha256 = std::string(64, completed ? 'c' : 'f');
  record.variances = std::move(v);
  return record;
}

}  // namespace

class HistoryDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this once before the test slots, and runs none of them if it fails. The file it
  // fills is read by the tests that follow.
  void initTestCase() {
    history_ = folder_.path() / "history.sqlite3";
    history::HistoryStore::Opened opened = history::HistoryStore::Open(history_, history::OpenMode::kRecord);
    QVERIFY(opened.store);
    std::vector<history::CheckRecord> checks = {
        Check(kDatabase, "2026-10-01 09:00:00", {{"T1", "120", "95.5"}, {"T2", "40", "10"}}),
        Check("/srv/other/property.mdb", "2026-10-15 09:00:00", {}),
        Check(kDatabase, "2026-11-01 09:00:00", {{"T1", "120", "95.5"}, {"T3", "5", "0"}}),
        Check(kDatabase, "2026-11-02 09:00:00", {}, false),
    };
    // The four share one checked_at_utc, so that field cannot put them in order; the order of
    // recording and the local times both run from oldest to newest.
    for (history::CheckRecord& check : checks) QVERIFY(opened.store->Record(check).ok());
  }

  void ListsTheChecksOfTheDatabaseAndComparesTwo() {
    frmHistory dialog(history_, kDatabase);
    auto* table = dialog.findChild<QTableWidget*>("tblChecks");
    auto* compare = dialog.findChild<QPushButton*>("cmdCompare");
    auto* comparison = dialog.findChild<QPlainTextEdit*>("txtComparison");
    QVERIFY(table && compare && comparison && dialog.findChild<QPushButton*>("cmdClose"));
    // Four checks were recorded, one of them for the other database.
    QCOMPARE(table->rowCount(), 3);
    // Newest first; the other database's check is not listed.
    QCOMPARE(table->item(0, 0)->text(), QString("2026-11-02 09:00:00"));
    // The failed check's hash differs from that of the check before it.
    QCOMPARE(table->item(0, 3)->text(), QString("yes"));
    QVERIFY(table->item(0, 1)->text().startsWith("failed: "));
    QCOMPARE(table->item(1, 1)->text(), QString("4 checked, 2 differ"));
    // The first 12 of the hash's 64 characters.
    QCOMPARE(table->item(1, 2)->text(), QString("cccccccccccc"));
    QCOMPARE(table->item(2, 0)->text(), QString("2026-10-01 09:00:00"));
    QVERIFY(!compare->isEnabled());

    // Compare is off with no row or one row selected and comes on with two, so the second
    // selectRow must add to the first.
    table->selectRow(1);
    QVERIFY(!compare->isEnabled());
    table->selectRow(2);
    QVERIFY(compare->isEnabled());
    QTest::mouseClick(compare, Qt::LeftButton);
    // The older check is the base, though the newer row was selected first. T1 has the same
    // figures in both, T3 is only in the November check and T2 only in the October one: one
    // unchanged, one new, one resolved.
    QCOMPARE(comparison->toPlainText(),
             QString("Since the check of 2026-10-01 09:00: 1 new, 1 resolved, 0 changed, 1 unchanged.\n"
                     "The file is unchanged since then (same SHA-256).\n"
                     "New: T3 recorded 5, calculated 0\n"
                     "Resolved: T2 (no longer listed: it agrees now, or is no longer an open tenancy)\n"));

    // Selections add up, so the two rows compared above must be dropped first.
    table->clearSelection();
    table->selectRow(0);
    table->selectRow(2);
    // Row 0 is the failed check. The click is still accepted, and the refusal is given as the
    // comparison's text.
    QTest::mouseClick(compare, Qt::LeftButton);
    QCOMPARE(comparison->toPlainText(), QString("A check that could not be completed has nothing to compare."));
  }

  void AHistoryThatCannotBeReadIsSaidInTheDialog() {
    // A file that is not a history: read, never moved or mended here.
    const std::filesystem::path damaged = folder_.path() / "damaged.sqlite3";
    test_support::WriteBytes(damaged, "not a history at all");
    frmHistory dialog(damaged, kDatabase);
    QCOMPARE(dialog.findChild<QTableWidget*>("tblChecks")->rowCount(), 0);
    QVERIFY(dialog.findChild<QLabel*>("lblHistoryStatus")->text().startsWith("The history file "));
  }

  void TheWindowShowsTheSinceLineTheFaultsAndTheButton() {
    Script script;
    // The fake also gives this path as HistoryDatabasePath, so the dialog opened from the window
    // has the same three checks to list.
    script.path = kDatabase;
    CheckSummary summary;
    summary.checked = 4;
    summary.differ = 0;
    summary.recorded = Money::FromText("0", '.');
    summary.calculated = Money::FromText("0", '.');
    script.summary = summary;
    script.since_line = "Since the check of 2026-11-01 09:00: 0 new, 2 resolved, 0 changed, 0 unchanged.";
    script.history_messages = {"The history file /x is in use by another program; the check was not recorded."};
    script.history_file = history_;
    frmMain window(std::make_unique<FakeRunSteps>(script, std::make_shared<QStringList>()));
    auto* history = window.findChild<QPushButton*>("cmdHistory");
    QVERIFY(history != nullptr);
    QCOMPARE(history->text(), QString::fromUtf8("&History\u2026"));
    // Off until the window has loaded and run its check, although the script already names a
    // history file.
    QVERIFY(!history->isEnabled());
    // Stays -1 if the dialog's runner is never called, which an empty table's 0 could not show.
    int rows = -1;
    window.findChild<HistoryActions*>("historyActions")->SetDialogRunnerForTesting([&](QDialog& dialog) {
      rows = dialog.findChild<QTableWidget*>("tblChecks")->rowCount();
    });
    window.Load();
    window.show();
    // The button comes on some time after Load returns, so the test polls for it while events are
    // processed.
    QTRY_VERIFY(history->isEnabled());
    QCOMPARE(window.findChild<QLabel*>("lblSummary")->text(),
             QString("Checked 4 open tenancies: 0 differ. Recorded owing 0, calculated owing 0.\n") +
                 QString::fromStdString(script.since_line));
    // The tooltip holds the whole message.
    QCOMPARE(window.findChild<QLabel*>("lblStatus")->toolTip(), QString::fromStdString(script.history_messages[0]));
    QTest::mouseClick(history, Qt::LeftButton);
    QCOMPARE(rows, 3);
  }

  void WithoutAHistoryTheButtonStaysOff() {
    frmMain window(std::make_unique<FakeRunSteps>(Script{}, std::make_shared<QStringList>()));
    window.Load();
    window.show();
    // Copy coming on marks the end of the check. Without this wait the next line would prove
    // nothing, since the History button starts disabled.
    QTRY_VERIFY(window.findChild<QPushButton*>("cmdCopy")->isEnabled());
    QVERIFY(!window.findChild<QPushButton*>("cmdHistory")->isEnabled());
  }

 private:
  // Must match the path given to the recorded checks exactly, as the tests pick out this
  // database's checks by it.
  static constexpr const char* kDatabase = "/srv/ostrelle/property.mdb";
  test_support::TempFolder folder_;
  std::filesystem::path history_;
};

}  // namespace arrevance

// Supplies main with a QApplication, which the widgets need. The moc file is included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(arrevance::HistoryDialogTest)
#include "history_dialog_test.moc"
