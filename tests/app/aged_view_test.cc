// The Arrears by age view: its table sorted by a click on a heading (as
// numbers where the column holds amounts), the ages following the date
// chosen, the totals, a double-click explaining the tenancy, the saves of
// what it shows; and the button that opens it from the window.
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ageing.h"
#include "app/aged_report.h"
#include "app/report_csv.h"
#include "app/window/aged_arrears_dialog.h"
#include "app/window/main_window.h"
#include "app/window/program_steps.h"
#include "errors/message_sink.h"
#include "settings/settings_file.h"
#include "tests/app/fake_run_steps.h"
#include "tests/errors/log_test_support.h"

namespace arrevance {
namespace {

// Drives the aged arrears view through real mouse events and reads back its tables, labels and
// saved files. Most tests build the view directly from a small fixed portfolio; the last two go
// through the main window, replacing its dialog runner so that no dialog blocks the test. The
// view's messages are kept in a list, so a test can count them after a save. The helpers read
// cells and click headings by what the table shows at that moment, so the expected rows depend on
// the clicks made before.
class RecordedMessages : public MessageSink {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

Money M(const char* text) { return Money::FromText(text, '.'); }
AgeingDay Day(const char* text) { return *ParseAgeingDay(text); }

// The unpaid periods are taken by value and moved in. In the portfolio each positive owing equals
// its one unpaid amount, so the age columns add up to the total owing; a tenancy in credit has no
// periods.
TenancyArrears Arrears(const char* reference, const char* name, const char* owing, std::vector<UnpaidPeriod> unpaid) {
  return TenancyArrears{reference, name, M(owing), std::move(unpaid)};
}

// As of 2024-03-31: A1 owes 100 for 90 days, B2 9.5 for 30, C3 10 for a
// period without a first day; D4 is in credit by 5.
CollectedArrears Portfolio() {
  CollectedArrears arrears;
  arrears.has_tenant_names = true;
  arrears.tenancies = {
      Arrears("A1", "Ann", "100", {{Day("2024-01-01"), M("100")}}),
      Arrears("B2", "Bob", "9.5", {{Day("2024-03-01"), M("9.5")}}),
      Arrears("C3", "Cy", "10", {{std::nullopt, M("10")}}),
      Arrears("D4", "Di", "-5", {}),
  };
  return arrears;
}

// Gives the texts in the order the rows stand after any sort. Every cell read must have an item,
// because item() gives null where none was set; a blank cell needs an item with empty text.
QStringList Column(const QTableWidget& table, int column) {
  QStringList cells;
  for (int r = 0; r < table.rowCount(); ++r) cells << table.item(r, column)->text();
  return cells;
}

// Finds a column by its heading, so the tests need not change when columns move. An unknown
// heading ends the whole test program through qFatal, which is why no return follows the loop.
int ColumnNamed(const QTableWidget& table, const QString& heading) {
  for (int c = 0; c < table.columnCount(); ++c) {
    if (table.horizontalHeaderItem(c)->text() == heading) return c;
  }
  qFatal("no column %s", qPrintable(heading));
}

// Clicks the middle of the heading, because a press near its edge would take hold of the resize
// handle instead of sorting. The click goes to the header's viewport, and sectionViewportPosition
// allows for horizontal scrolling.
void ClickHeading(QTableWidget& table, int column) {
  QHeaderView* header = table.horizontalHeader();
  QTest::mouseClick(
      header->viewport(), Qt::LeftButton, {},
      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
}

// Reads in binary so that the byte order mark and line ends are compared as written. A missing
// file gives an empty string, which then fails the comparison.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Qt Test runs each private slot as one test. The class has no fields: each test builds its own
// data and view, so no sort order or chosen date carries over.
class AgedViewTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheReportAndSortsByAnyColumnAsNumbers() {
    const CollectedArrears arrears = Portfolio();
    RecordedMessages messages;
    frmAgedArrears view(arrears, QString(), QDate(2024, 3, 31), {}, messages);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* table = view.findChild<QTableWidget*>("tblAged");
    // A failed check returns from the test at once, so the table is not used below when it was not
    // found.
    QVERIFY(table != nullptr);
    QCOMPARE(table->columnCount(), 10);
    QCOMPARE(Column(*table, 0), (QStringList{"A1", "B2", "C3"}));
    QCOMPARE(Column(*table, 1), (QStringList{"Ann", "Bob", "Cy"}));
    // The upper bounds belong to their columns: A1 at exactly 90 days falls in 61-90, and B2 at
    // exactly 30 days in 0-30.
    QCOMPARE(Column(*table, ColumnNamed(*table, "61-90")), (QStringList{"100", "0", "0"}));
    QCOMPARE(Column(*table, ColumnNamed(*table, "0-30")), (QStringList{"0", "9.5", "0"}));
    // C3's period has no first day, so its age is unknown and its 10 counts with the oldest.
    QCOMPARE(Column(*table, ColumnNamed(*table, "91+")), (QStringList{"0", "0", "10"}));
    // 100 + 9.5 + 10 = 119.5. D4's credit is not set against it, which would give 114.5; it has
    // its own table and its own total.
    QCOMPARE(view.findChild<QLabel*>("lblAgedTotals")->text(),
             QString("Total owing 119.5; 0-30 days: 9.5; 31-60 days: 0; 61-90 days: 100; 91+ days: 10; "
                     "not yet due: 0."));
    QVERIFY(view.findChild<QLabel*>("lblAgedSummary")
                ->text()
                .startsWith("Aged 3 tenancies in arrears as of 2024-03-31: total 119.5; 1 in credit: total 5."));
    auto* credit = view.findChild<QTableWidget*>("tblCredit");
    QCOMPARE(Column(*credit, 0), (QStringList{"D4"}));
    // Held as -5 in the data, but shown as a positive amount in the credit table.
    QCOMPARE(Column(*credit, 2), (QStringList{"5"}));

    // By owing: 9.5 < 10 < 100 as numbers (as texts 10 and 100 would come
    // before 9.5); a second click turns the order round.
    const int owing = ColumnNamed(*table, "Owing");
    ClickHeading(*table, owing);
    QCOMPARE(Column(*table, 0), (QStringList{"B2", "C3", "A1"}));
    ClickHeading(*table, owing);
    QCOMPARE(Column(*table, 0), (QStringList{"A1", "C3", "B2"}));
    // A click on another heading starts in ascending order again, whatever the order of the last
    // one. So the next click on Owing puts B2 first, not A1.
    ClickHeading(*table, 1);
    QCOMPARE(Column(*table, 1), (QStringList{"Ann", "Bob", "Cy"}));
    // What it shows is what it saves.
    ClickHeading(*table, owing);
    const AgeingReport shown = view.ShownReport();
    QCOMPARE(shown.arrears.size(), std::size_t{3});
    QCOMPARE(QString::fromStdString(shown.arrears[0].reference), QString("B2"));
  }

  void TheAgesFollowTheDateChosenAndKeepTheSort() {
    const CollectedArrears arrears = Portfolio();
    RecordedMessages messages;
    frmAgedArrears view(arrears, QString(), QDate(2024, 3, 31), {}, messages);
    auto* table = view.findChild<QTableWidget*>("tblAged");
    ClickHeading(*table, ColumnNamed(*table, "Owing"));
    // Setting the date is enough to age the tenancies anew; no button is pressed.
    view.findChild<QDateEdit*>("dteAsOf")->setDate(QDate(2024, 2, 29));
    // A1 is now 59 days old, B2 not yet due; the rows stay sorted by owing.
    QCOMPARE(Column(*table, 0), (QStringList{"B2", "C3", "A1"}));
    QCOMPARE(Column(*table, ColumnNamed(*table, "31-60")), (QStringList{"0", "0", "100"}));
    // B2's period begins on 2024-03-01, the day after the chosen date, so its 9.5 leaves 0-30 for
    // this column.
    QCOMPARE(Column(*table, ColumnNamed(*table, "Not yet due")), (QStringList{"9.5", "0", "0"}));
    // In the sorted order B2, C3, A1: 0 for a period not yet due, blank for one without a first
    // day, and 59 from 2024-01-01 to 2024-02-29.
    QCOMPARE(Column(*table, ColumnNamed(*table, "Days")), (QStringList{"0", "", "59"}));
    QVERIFY(view.findChild<QLabel*>("lblAgedSummary")->text().contains("as of 2024-02-29"));
  }

  void DoubleClickExplainsTheTenancyOfTheRow() {
    const CollectedArrears arrears = Portfolio();
    RecordedMessages messages;
    std::vector<std::string> explained;
    frmAgedArrears view(
        arrears, QString(), QDate(2024, 3, 31), [&](const std::string& reference) { explained.push_back(reference); },
        messages);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* table = view.findChild<QTableWidget*>("tblAged");
    ClickHeading(*table, ColumnNamed(*table, "Owing"));
    // A double-click as the mouse makes it: a press on the row first.
    const auto double_click = [](QTableWidget& on, int row) {
      // visualItemRect gives viewport coordinates, so the events must be sent to the viewport and
      // not to the table itself.
      const QPoint at = on.visualItemRect(on.item(row, 0)).center();
      QTest::mouseClick(on.viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(on.viewport(), Qt::LeftButton, {}, at);
    };
    // Sorted by owing, row 2 is A1; in the order the view opened with it would be C3. The expected
    // A1 therefore shows that the row is looked up after the sort.
    double_click(*table, 2);
    double_click(*view.findChild<QTableWidget*>("tblCredit"), 0);
    QCOMPARE(explained, (std::vector<std::string>{"A1", "D4"}));
  }

  void SavesWhatItShowsAndNeverOverTheDatabase() {
    const test_support::TempFolder folder;
    const std::filesystem::path database = folder.path() / "property.mdb";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // view is given the path.
    std::ofstream(database) << "not really a database";
    const CollectedArrears arrears = Portfolio();
    RecordedMessages messages;
    frmAgedArrears view(arrears, QString::fromStdString(database.string()), QDate(2024, 3, 31), {}, messages);
    auto* table = view.findChild<QTableWidget*>("tblAged");
    ClickHeading(*table, ColumnNamed(*table, "Owing"));
    QString suggested;
    // Chosen without an extension; the save has to add .csv, as the file is read back under that
    // name below.
    const std::filesystem::path csv = folder.path() / "aged";
    view.SetSaveFileChooserForTesting([&](QWidget*, const QString& offered) {
      suggested = offered;
      return QString::fromStdString(csv.string());
    });
    QTest::mouseClick(view.findChild<QPushButton*>("cmdAgedSaveCsv"), Qt::LeftButton);
    // The suggestion is made of the database's name without its extension and the date the view
    // shows.
    QCOMPARE(QFileInfo(suggested).fileName(), QString("property-aged-2024-03-31.csv"));
    const std::string saved = Slurp(folder.path() / "aged.csv");
    QCOMPARE(saved, std::string(kUtf8ByteOrderMark) + AgedCsv(view.ShownReport()));
    QVERIFY(saved.find("\"B2\"") < saved.find("\"A1\""));

    const std::filesystem::path pdf = folder.path() / "aged.pdf";
    view.SetSaveFileChooserForTesting([&](QWidget*, const QString&) { return QString::fromStdString(pdf.string()); });
    QTest::mouseClick(view.findChild<QPushButton*>("cmdAgedSavePdf"), Qt::LeftButton);
    // A PDF file begins with these five characters; the rest of the content is not compared.
    QCOMPARE(Slurp(pdf).substr(0, 5), std::string("%PDF-"));
    QVERIFY(messages.shown.empty());

    // Now the chooser answers with the database itself. Each save must leave the file untouched
    // and show one message, which makes two, since the list was empty before.
    view.SetSaveFileChooserForTesting(
        [&](QWidget*, const QString&) { return QString::fromStdString(database.string()); });
    view.SaveAsCsv();
    view.SaveAsPdf();
    QCOMPARE(messages.shown.size(), std::size_t{2});
    QCOMPARE(Slurp(database), std::string("not really a database"));
  }

  void TheWindowOpensItOnceACheckIsCompleted() {
    Script script;
    script.report = "T1 will change from 120 owing to 95.5 owing.\r\n";
    frmMain window(std::make_unique<FakeRunSteps>(script, std::make_shared<QStringList>()));
    auto* aged = window.findChild<QPushButton*>("cmdAgedArrears");
    QVERIFY(aged != nullptr);
    QVERIFY(!aged->isEnabled());
    QStringList opened;
    // Runs in place of showing the dialog, while the click is still being handled. It notes -1
    // when the dialog has no such table, to tell that from a table without rows.
    window.SetDialogRunnerForTesting([&](QDialog& dialog) {
      opened << dialog.objectName();
      const auto* table = dialog.findChild<QTableWidget*>("tblAged");
      opened << QString::number(table == nullptr ? -1 : table->rowCount());
    });
    window.Load();
    window.show();
    // The button starts disabled and is enabled only after loading, so the test keeps handling
    // events until then, for five seconds at most.
    QVERIFY(QTest::qWaitFor([&] { return aged->isEnabled(); }, 5000));
    // On Copy's row, right of it.
    const QRect copy = window.findChild<QPushButton*>("cmdCopy")->geometry();
    QCOMPARE(aged->geometry().top(), copy.top());
    QVERIFY(copy.right() < aged->geometry().left());
    QVERIFY(aged->width() >= aged->sizeHint().width());
    const QString report = window.findChild<QPlainTextEdit*>("Text1")->toPlainText();
    QTest::mouseClick(aged, Qt::LeftButton);
    // The script sets only a report text and no arrears, so the view opens with an empty table.
    QCOMPARE(opened, (QStringList{"frmAgedArrears", "0"}));
    // The report is as it was.
    QCOMPARE(window.findChild<QPlainTextEdit*>("Text1")->toPlainText(), report);
  }

  // With the program's own steps on a copy of the demo database: the view
  // holds the check's arrears with the tenants' names, and a double-click
  // explains the tenancy as the report's lines do.
  void OnTheDemoDatabaseTheViewExplainsItsTenancies() {
    const test_support::TempFolder folder;
    std::filesystem::copy_file(ARREVANCE_DEMO_DATABASE, folder.path() / "property.mdb");
    // A fixed time, so the ages do not depend on the day the test is run.
    test_support::ListClock clock{{test_support::LocalInstant(2024, 6, 3, 9, 30, 0)}};
    std::vector<QString> boxes;
    frmMain window(std::make_unique<ProgramSteps>(ProgramSetting{
        clock, folder.path(), std::make_unique<FileSettingsStore>(),
        [&](QMessageBox& box) { boxes.push_back(box.text()); }, (folder.path() / "property.mdb").string()}));
    QStringList rows;
    QStringList explained;
    // This runner is entered twice, the second time inside the first: the double-click on the view
    // opens the explanation through the same runner. The object name tells them apart, and the
    // explanation is only noted, so the outer call can go on.
    window.SetDialogRunnerForTesting([&](QDialog& dialog) {
      if (dialog.objectName() != "frmAgedArrears") {
        explained << dialog.findChild<QLabel*>("lblTenancy")->text();
        return;
      }
      dialog.show();
      // Leaving here keeps the rows empty, so the count of 22 below fails and the test does not
      // pass unseen.
      if (!QTest::qWaitForWindowExposed(&dialog)) return;
      auto* table = dialog.findChild<QTableWidget*>("tblAged");
      for (int r = 0; r < table->rowCount(); ++r) rows << table->item(r, 0)->text() + " " + table->item(r, 1)->text();
      // Row 1 is the second tenancy, BENN02, and not the ABBO01 of the first row, so an
      // explanation that always took the first row would be noticed.
      const QPoint at = table->visualItemRect(table->item(1, 0)).center();
      QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    });
    window.Load();
    window.show();
    auto* aged = window.findChild<QPushButton*>("cmdAgedArrears");
    QVERIFY(QTest::qWaitFor([&] { return aged->isEnabled(); }, 20000));
    QTest::mouseClick(aged, Qt::LeftButton);
    QCOMPARE(rows.size(), 22);
    QCOMPARE(rows.front(), QString("ABBO01 Aisha Abbott"));
    QCOMPARE(explained, (QStringList{"BENN02"}));
    QVERIFY(boxes.empty());
  }
};

}  // namespace arrevance

// Makes the QApplication that widgets need before any test runs. The .moc file is included after
// the class because a Q_OBJECT class in a .cc file needs its generated code in the same
// translation unit.
QTEST_MAIN(arrevance::AgedViewTest)
#include "aged_view_test.moc"
