// The variance table beside the text report: its rows and amounts as the
// locale writes them, the tenant's name, sorting (largest difference first to
// begin with), the filter over reference and name, Enter and double-click
// explaining the row's tenancy; and the text report left as it was.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <memory>

#include "app/window/main_window.h"
#include "app/window/report_actions.h"
#include "app/window/variance_table.h"
#include "tests/app/fake_run_steps.h"

namespace arrevance {
namespace {

// Runs the main window on a scripted check and reads the results back through its widgets.
// TableScript supplies the report, variances and names; Window hands them to the form through
// FakeRunSteps, then loads and shows it. The tests wait for the report tabs to appear before they
// touch the table. Cells are read from the view's own model, so the expected row order is the one
// on screen. Amounts are given in ten-thousandths, so 955000 stands for 95.50.
Money M(std::int64_t scaled) { return Money::FromScaled(scaled); }

const char* const kReport =
    "A1 will change from 120 owing to 95.5 owing.\r\n"
    "B2 will change from 0 owing to -686.5 owing.\r\n"
    "C3 will change from 1234567.8912 owing to 1234567 owing.\r\n";

// The list is shared because the script is moved into the window while the test keeps its own
// pointer, through which it sees each reference the window asks to have explained.
Script TableScript(std::shared_ptr<QStringList> explained) {
  Script script;
  script.report = kReport;
  // Calculated less recorded gives -24.50 for A1, -686.50 for B2 and -0.8912 for C3. The order
  // here, A1, B2, C3, differs from the order by size of difference, so the table has to sort to
  // pass.
  script.variances = {TenancyCheck{"A1", M(1200000), M(955000)}, TenancyCheck{"B2", M(0), M(-6865000)},
                      TenancyCheck{"C3", M(12345678912), M(12345670000)}};
  // B2 is left out on purpose of the checks: its name cell must come out empty while the column
  // stays visible for the other two.
  script.names = {{"A1", "Alice Young"}, {"C3", "Carl Brown"}};
  script.explain = [explained](std::string_view reference) {
    // The length is passed because a string_view need not end in a NUL.
    explained->append(QString::fromUtf8(reference.data(), static_cast<qsizetype>(reference.size())));
    return ExplainResult{};  // no such tenancy: a box, no dialog
  };
  return script;
}

// The journal is declared before the window because members are initialised in declaration order
// and the window's steps are given the journal. Swapped, they would receive a pointer not yet
// constructed.
struct Window {
  explicit Window(Script script)
      : journal(std::make_shared<QStringList>()), window(std::make_unique<FakeRunSteps>(std::move(script), journal)) {
    window.Load();
    window.show();
  }
  QTableView* table() const { return window.findChild<QTableView*>("tblVariances"); }
  QTabBar* tabs() const { return window.findChild<QTabBar*>("tabReport"); }
  // Row and column count in the view's model, after sorting and filtering. Row 0 is therefore B2
  // at first, although the script lists A1 first.
  QString Cell(int row, int column) const { return table()->model()->index(row, column).data().toString(); }
  QStringList Column(int column) const {
    QStringList cells;
    for (int row = 0; row < table()->model()->rowCount(); ++row) cells << Cell(row, column);
    return cells;
  }

  std::shared_ptr<QStringList> journal;
  frmMain window;
};

}  // namespace

class VarianceTableTest : public QObject {
  Q_OBJECT

 private slots:
  // Fixes the separators to a comma for thousands and a point for decimals, so the expected texts
  // hold whatever the machine's locale. Qt Test runs this before the other slots.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

  // Two decimals are the least shown and four the most: 955000 gives 95.50, while 12345678912
  // keeps all of .8912. TableOwing puts a negative amount in words and without its sign;
  // TableAmount keeps the minus.
  void AmountsHaveSeparatorsAndACreditIsSaid_data() {
    QTest::addColumn<qlonglong>("scaled");
    QTest::addColumn<QString>("owing");
    QTest::addColumn<QString>("amount");
    QTest::newRow("two decimals") << 955000LL << "95.50"
                                  << "95.50";
    QTest::newRow("thousands") << 12345670000LL << "1,234,567.00"
                               << "1,234,567.00";
    QTest::newRow("four decimals") << 12345678912LL << "1,234,567.8912"
                                   << "1,234,567.8912";
    QTest::newRow("credit") << -6865000LL << "686.50 in credit"
                            << "-686.50";
    QTest::newRow("zero") << 0LL << "0.00"
                          << "0.00";
    // This value has no positive counterpart in 64 bits, so code that drops the sign by plain
    // negation would overflow on it.
    QTest::newRow("most negative") << static_cast<qlonglong>(INT64_MIN) << "922,337,203,685,477.5808 in credit"
                                   << "-922,337,203,685,477.5808";
  }
  void AmountsHaveSeparatorsAndACreditIsSaid() {
    QFETCH(qlonglong, scaled);
    QFETCH(QString, owing);
    QFETCH(QString, amount);
    QCOMPARE(TableOwing(M(scaled)), owing);
    QCOMPARE(TableAmount(M(scaled)), amount);
  }

  void TableListsTheVariancesLargestDifferenceFirst() {
    auto explained = std::make_shared<QStringList>();
    Window w{TableScript(explained)};
    // The tabs become visible only once the check's results have reached the window, so this polls
    // with the event loop running instead of testing once.
    QTRY_VERIFY(w.tabs()->isVisible());
    // The text report is as it was, and shown first.
    QCOMPARE(w.window.findChild<QPlainTextEdit*>("Text1")->toPlainText(), QString(kReport).replace("\r\n", "\n"));
    QVERIFY(w.window.findChild<QPlainTextEdit*>("Text1")->isVisible());
    QVERIFY(!w.table()->isVisible());
    // Tab 0 is the text report and tab 1 the table; exactly one of the two is visible at a time.
    w.tabs()->setCurrentIndex(1);
    QVERIFY(w.table()->isVisible());
    QVERIFY(!w.window.findChild<QPlainTextEdit*>("Text1")->isVisible());

    // By size the differences run 686.50, 24.50, 0.8912, hence B2, A1, C3.
    QCOMPARE(w.Column(kVarianceReferenceColumn), (QStringList{"B2", "A1", "C3"}));
    QCOMPARE(w.Column(kVarianceNameColumn), (QStringList{"", "Alice Young", "Carl Brown"}));
    QCOMPARE(w.Column(kVarianceRecordedColumn), (QStringList{"0.00", "120.00", "1,234,567.8912"}));
    QCOMPARE(w.Column(kVarianceCalculatedColumn), (QStringList{"686.50 in credit", "95.50", "1,234,567.00"}));
    QCOMPARE(w.Column(kVarianceDifferenceColumn), (QStringList{"-686.50", "-24.50", "-0.8912"}));
    QVERIFY(!w.table()->isColumnHidden(kVarianceNameColumn));
    // The current row is the first, selected.
    QCOMPARE(w.table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(w.table()->selectionModel()->selectedRows().front().row(), 0);

    // Any column sorts, by its value rather than its text.
    w.table()->sortByColumn(kVarianceRecordedColumn, Qt::AscendingOrder);
    // By value 0, 120 and 1234567.8912 ascend in this order. Compared character by character,
    // "1,234,567.8912" would come before "120.00" and put C3 ahead of A1.
    QCOMPARE(w.Column(kVarianceReferenceColumn), (QStringList{"B2", "A1", "C3"}));
    w.table()->sortByColumn(kVarianceCalculatedColumn, Qt::AscendingOrder);
    // A credit sorts as a negative number: -686.50, 95.50, 1234567. Its text, "686.50 in credit",
    // would not put it first.
    QCOMPARE(w.Column(kVarianceReferenceColumn), (QStringList{"B2", "A1", "C3"}));
    w.table()->sortByColumn(kVarianceCalculatedColumn, Qt::DescendingOrder);
    QCOMPARE(w.Column(kVarianceReferenceColumn), (QStringList{"C3", "A1", "B2"}));
    w.table()->sortByColumn(kVarianceNameColumn, Qt::DescendingOrder);
    // Descending from Carl through Alice to B2's empty name, which sorts lowest.
    QCOMPARE(w.Column(kVarianceReferenceColumn), (QStringList{"C3", "A1", "B2"}));
  }

  void FilterKeepsMatchingReferencesAndNames_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("none") << "" << QStringList{"B2", "A1", "C3"};
    QTest::newRow("reference, any case") << "b2" << QStringList{"B2"};
    QTest::newRow("name") << "young" << QStringList{"A1"};
    // 686 occurs in B2's amounts but in no reference or name, so no row is left.
    QTest::newRow("amount text is not searched") << "686" << QStringList{};
    // A1 matches through "Alice" and C3 through its reference and "Carl"; B2 has neither. The rows
    // that remain keep their order by difference.
    QTest::newRow("a letter in a name and a reference") << "c" << QStringList{"A1", "C3"};
  }
  void FilterKeepsMatchingReferencesAndNames() {
    QFETCH(QString, filter);
    QFETCH(QStringList, rows);
    Window w{TableScript(std::make_shared<QStringList>())};
    QTRY_VERIFY(w.tabs()->isVisible());
    w.tabs()->setCurrentIndex(1);
    auto* box = w.window.findChild<QLineEdit*>("txtFilter");
    QVERIFY(box->isVisible());
    // Types the filter key by key as a user would; the empty filter sends no keys and leaves the
    // full list.
    QTest::keyClicks(box, filter);
    QCOMPARE(w.Column(kVarianceReferenceColumn), rows);
  }

  void EnterAndDoubleClickExplainTheRowsTenancy() {
    auto explained = std::make_shared<QStringList>();
    Window w{TableScript(explained)};
    QTRY_VERIFY(w.tabs()->isVisible());
    w.tabs()->setCurrentIndex(1);
    w.table()->setFocus();
    // Row 1 of the sorted view is A1, not the script's second tenancy, so this also checks that
    // the view's row is mapped back to the right reference.
    w.table()->setCurrentIndex(w.table()->model()->index(1, 0));
    QTest::keyClick(w.table(), Qt::Key_Return);
    QTRY_COMPARE(*explained, QStringList{"A1"});
    // The clicks below aim at coordinates, so the window has to be on screen with its layout
    // settled first.
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // visualRect answers in the viewport's coordinates, which is why the clicks go to the viewport
    // and not to the table itself. Row 2 is C3.
    const QRect cell = w.table()->visualRect(w.table()->model()->index(2, 0));
    QVERIFY2(w.table()->viewport()->rect().contains(cell.center()), "the row is in view");
    // Qt's item views report a double-click only on the cell that was pressed before it, so a
    // single click leads. The pair is expected to add C3 once.
    QTest::mouseClick(w.table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(w.table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTRY_COMPARE(*explained, (QStringList{"A1", "C3"}));
  }

  // Without variances there is no table to switch to; without names the
  // column is hidden.
  void NoVariancesNoTableAndNoNamesNoColumn() {
    Window clean{Script{}};
    // Waits for the run's three journal entries first. Before that the tabs would be hidden
    // anyway, and the checks below would pass without proving anything.
    QTRY_COMPARE(clean.journal->size(), 3);
    QVERIFY(!clean.tabs()->isVisible());
    QVERIFY(!clean.table()->isVisible());

    Script script = TableScript(std::make_shared<QStringList>());
    script.names.clear();
    Window unnamed{script};
    QTRY_VERIFY(unnamed.tabs()->isVisible());
    QVERIFY(unnamed.table()->isColumnHidden(kVarianceNameColumn));
  }
};

}  // namespace arrevance

// Builds a QApplication before the tests, which widgets cannot be created without.
QTEST_MAIN(arrevance::VarianceTableTest)
#include "variance_table_test.moc"
