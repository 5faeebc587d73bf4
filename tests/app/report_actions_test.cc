// What the user can do with the report once it is shown: open a variance's
// explanation by double-click or by Enter, copy the report, save it as CSV.
// On a copy of the demo database with the program's real steps, the
// explanation's figures are checked against the rows read through the
// data-access routines; with stand-in steps, the buttons' places, the tab
// order and the failures.
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/explanation_table.h"
#include "app/window/explanation_dialog.h"
#include "app/window/main_window.h"
#include "app/window/print_support.h"
#include "app/window/program_steps.h"
#include "app/window/report_actions.h"
#include "base/money.h"
#include "settings/settings_file.h"
#include "tests/app/fake_run_steps.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/started_database.h"

namespace arrevance {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// What the user saw of one explanation dialog.
struct Seen {
  QString title;
  std::map<QString, QString> facts;       // lblRecordedOwing -> "655"
  std::vector<QStringList> rows;          // the grid's cells, the totals last
  QStringList row_headings;               // "1", "* 16", ..., "*"
  std::vector<std::vector<bool>> shaded;  // per cell: shaded as differing
  QString notes;
  std::string text;  // what its Copy copies
};

Seen Look(QDialog& dialog) {
  Seen seen;
  seen.title = dialog.windowTitle();
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->objectName().startsWith("lbl")) seen.facts[label->objectName()] = label->text();
  }
  seen.notes = seen.facts["lblNotes"];
  const auto* grid = dialog.findChild<QTableWidget*>("grdPeriods");
  if (grid == nullptr) qFatal("no grdPeriods");
  for (int r = 0; r < grid->rowCount(); ++r) {
    QStringList cells;
    std::vector<bool> shaded;
    for (int c = 0; c < grid->columnCount(); ++c) {
      cells << grid->item(r, c)->text();
      shaded.push_back(grid->item(r, c)->font().bold() && r + 1 < grid->rowCount());
    }
    seen.rows.push_back(cells);
    seen.shaded.push_back(shaded);
    seen.row_headings << grid->verticalHeaderItem(r)->text();
  }
  if (auto* explanation = qobject_cast<frmExplanation*>(&dialog)) seen.text = explanation->text();
  return seen;
}

// One rent-period row, read through the data-access routines.
struct StoredRow {
  QString paid, extra_charges_paid;
};

QString AmountText(const Value& value) {
  return value.IsNull() ? QString("Null") : QString::fromStdString(MoneyFromValue(value).ToText());
}

std::vector<StoredRow> RowsOf(SharedDatabase& database, const std::string& reference) {
  std::vector<StoredRow> rows;
  RecordSet set;
  CreateSet(database, set,
            "select period_from, paid, extra_charges_paid from rent_periods where tenant_code = '" +
                QuoteText(reference) + "' order by period_from",
            kForwardOnlyReadOnly);
  while (!IsSetAtEnd(set)) {
    rows.push_back({AmountText(FieldValue(set, "paid")), AmountText(FieldValue(set, "extra_charges_paid"))});
    MoveToNext(set);
  }
  return rows;
}

// The demo's report lines: reference, recorded, calculated.
struct Line {
  std::string reference, recorded, calculated;
};
std::vector<Line> DemoLines() {
  const std::optional<std::string> report = test_support::ReadFile(ARREVANCE_DEMO_EXPECTED);
  if (!report) qFatal("no expected report");
  const std::regex line(R"((.+) will change from (\S+) owing to (\S+) owing\.\r\n)");
  std::vector<Line> lines;
  for (std::sregex_iterator it(report->begin(), report->end(), line), end; it != end; ++it) {
    lines.push_back({(*it)[1], (*it)[2], (*it)[3]});
  }
  return lines;
}

std::string DemoCsv() {
  std::string csv = "reference,recorded,calculated,difference\r\n";
  for (const Line& line : DemoLines()) {
    const Money recorded = Money::FromText(line.recorded, '.');
    const Money calculated = Money::FromText(line.calculated, '.');
    csv += "\"" + line.reference + "\"," + line.recorded + "," + line.calculated + "," +
           (calculated - recorded).ToText('.') + "\r\n";
  }
  return csv;
}

// The file Save as CSV writes: the same CSV after a UTF-8 byte-order mark,
// for spreadsheets (the clipboard's text/csv has none).
std::string SavedDemoCsv() { return "\xEF\xBB\xBF" + DemoCsv(); }

// The window on a copy of the demo database beside a program folder of its
// own, shown and run; its dialogs and message boxes are noted instead of
// being shown.
class DemoWindow {
 public:
  DemoWindow() {
    fs::copy_file(ARREVANCE_DEMO_DATABASE, database());
    window_ = std::make_unique<frmMain>(
        std::make_unique<ProgramSteps>(ProgramSetting{clock_, folder_.path(), std::make_unique<FileSettingsStore>(),
                                                      [this](QMessageBox& box) { boxes.push_back(box.text()); }}));
    window_->Load();
    actions()->SetDialogRunnerForTesting([this](QDialog& dialog) { seen.push_back(Look(dialog)); });
    window_->show();
  }

  // Waits for the report; false when it does not come.
  bool WaitForReport() {
    return QTest::qWaitFor([this] { return !text1()->toPlainText().isEmpty(); }, 20000);
  }

  fs::path database() const { return folder_.path() / "property.mdb"; }
  frmMain& window() { return *window_; }
  QPlainTextEdit* text1() { return window_->findChild<QPlainTextEdit*>("Text1"); }
  ReportActions* actions() { return window_->findChild<ReportActions*>("reportActions"); }
  QPushButton* button(const char* name) { return window_->findChild<QPushButton*>(name); }
  // The status line's whole text (its tip; the line may be shortened).
  QString status() { return window_->findChild<QLabel*>("lblStatus")->toolTip(); }

  std::vector<Seen> seen;
  std::vector<QString> boxes;

 private:
  TempFolder folder_;
  test_support::ListClock clock_{{test_support::LocalInstant(2024, 6, 3, 9, 30, 0)}};
  std::unique_ptr<frmMain> window_;
};

// The point on Text1's viewport in the middle of line's first characters.
QPoint OnLine(QPlainTextEdit& text1, int line) {
  const QTextCursor cursor(text1.document()->findBlockByNumber(line));
  return text1.cursorRect(cursor).center() + QPoint(10, 0);
}

// Checks what the dialog showed for line of the demo against the database.
void VerifyAgainstTheDatabase(const Seen& seen, const Line& line, const fs::path& database) {
  QCOMPARE(seen.facts.at("lblTenancy"), QString::fromStdString(line.reference));
  QVERIFY(seen.title.contains(QString::fromStdString(line.reference)));
  QCOMPARE(seen.facts.at("lblRecordedOwing"), QString::fromStdString(line.recorded));
  QCOMPARE(seen.facts.at("lblCalculatedOwing"), QString::fromStdString(line.calculated));

  test_support::StartedDatabase started(database);
  QVERIFY(started.started());
  const std::string stored = QueryValue(started.database(), "sum(rent_due + extra_charges - paid - extra_charges_paid)",
                                        "rent_periods", " where tenant_code = '" + QuoteText(line.reference) + "'");
  QCOMPARE(seen.facts.at("lblRecordedOwing"), QString::fromStdString(Money::FromText(stored).ToText()));

  const std::vector<StoredRow> rows = RowsOf(started.database(), line.reference);
  QCOMPARE(seen.rows.size(), rows.size() + 1);
  int marked = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QStringList& cells = seen.rows[i];
    QCOMPARE(cells[kRecordedPaidColumn], rows[i].paid);
    QCOMPARE(cells[kRecordedExtraChargesPaidColumn], rows[i].extra_charges_paid);
    const bool paid_differs = cells[kRecordedPaidColumn] != cells[kPaidColumn];
    const bool extra_differs = cells[kRecordedExtraChargesPaidColumn] != cells[kExtraChargesPaidColumn];
    const bool owing_differs = cells[kRecordedOwingColumn] != cells[kBalanceColumn];
    QCOMPARE(seen.shaded[i][kRecordedPaidColumn], paid_differs);
    QCOMPARE(seen.shaded[i][kRecordedOwingColumn], owing_differs);
    const bool row_marked = paid_differs || extra_differs || owing_differs;
    QCOMPARE(seen.row_headings[static_cast<int>(i)].startsWith("* "), row_marked);
    if (row_marked) ++marked;
  }
  QVERIFY2(marked > 0, "a variance has a period whose row differs");
  const QStringList& totals = seen.rows.back();
  QCOMPARE(totals[kFromColumn], QString("Total"));
  QCOMPARE(totals[kBalanceColumn], QString::fromStdString(line.calculated));
  QCOMPARE(totals[kRecordedOwingColumn], QString::fromStdString(line.recorded));
  QCOMPARE(seen.row_headings.back(), QString("*"));
  QVERIFY(seen.notes.contains("*: the row records other paid or owing figures"));
  // Its Copy copies the same explanation --explain prints.
  QVERIFY(seen.text.starts_with("Tenancy:                " + line.reference + "\n"));
}

Script WithVariances() {
  Script script;
  script.report = "T1 will change from 120 owing to 95.5 owing.\r\nT2 will change from 0 owing to 5 owing.\r\n";
  script.variances = {{"T1", Money::FromInteger(120), Money::FromText("95.5", '.')},
                      {"T2", Money::FromInteger(0), Money::FromInteger(5)}};
  return script;
}

}  // namespace

class ReportActionsTest : public QObject {
  Q_OBJECT

 private slots:
  void DoubleClickExplainsTheLine() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    const std::vector<Line> lines = DemoLines();
    QCOMPARE(lines.size(), std::size_t{6});
    QPlainTextEdit* text1 = demo.text1();

    // The second line: the demo's credit period.
    QTest::mouseDClick(text1->viewport(), Qt::LeftButton, {}, OnLine(*text1, 1));
    QTRY_COMPARE(demo.seen.size(), std::size_t{1});
    VerifyAgainstTheDatabase(demo.seen[0], lines[1], demo.database());
    QVERIFY(demo.seen[0].notes.contains("CR: the row records the rent due as negative"));
    QVERIFY(demo.boxes.empty());

    // Below the last line there is no line to explain.
    const QPoint below =
        OnLine(*text1, static_cast<int>(lines.size()) - 1) + QPoint(0, 5 * text1->fontMetrics().height());
    QTest::mouseDClick(text1->viewport(), Qt::LeftButton, {}, below);
    QTest::qWait(50);
    QCOMPARE(demo.seen.size(), std::size_t{1});
  }

  void EnterExplainsTheLineOfTheCursor() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    const std::vector<Line> lines = DemoLines();
    QPlainTextEdit* text1 = demo.text1();
    // As a keyboard user: from Exit, the last of the buttons, Tab round to
    // the report, then down two lines.
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("cmdExit"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), text1);
    QTest::keyClick(text1, Qt::Key_Down);
    QTest::keyClick(text1, Qt::Key_Down);
    QTest::keyClick(text1, Qt::Key_Return);
    QTRY_COMPARE(demo.seen.size(), std::size_t{1});
    VerifyAgainstTheDatabase(demo.seen[0], lines[2], demo.database());

    // The last line, by the keypad's Enter.
    QTest::keyClick(text1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text1, Qt::Key_Up);
    QTest::keyClick(text1, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(demo.seen.size(), std::size_t{2});
    VerifyAgainstTheDatabase(demo.seen[1], lines.back(), demo.database());
  }

  // Shown, the explanation has its first differing period selected and in
  // view, however small the dialog.
  void ExplanationOpensOnTheFirstDifferingPeriod() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    int first_row_seen = -1;
    int scrolled = 0;
    demo.actions()->SetDialogRunnerForTesting([&](QDialog& dialog) {
      auto* grid = dialog.findChild<QTableWidget*>("grdPeriods");
      int first = -1;
      for (int r = 0; r + 1 < grid->rowCount() && first < 0; ++r) {
        if (grid->verticalHeaderItem(r)->text().startsWith("* ")) first = r;
      }
      first_row_seen = first;
      dialog.resize(dialog.width(), 260);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      QCOMPARE(grid->currentRow(), first);
      QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
      QCOMPARE(grid->selectionModel()->selectedRows().front().row(), first);
      const QRect row = grid->visualItemRect(grid->item(first, 0));
      QVERIFY2(grid->viewport()->rect().contains(row), "the row is in view");
      if (grid->verticalScrollBar()->value() > 0) ++scrolled;
      dialog.hide();
    });
    for (int line = 0; line < 6; ++line) {
      first_row_seen = -1;
      demo.actions()->ExplainLine(line);
      if (QTest::currentTestFailed()) return;
      QVERIFY2(first_row_seen >= 0, "every variance has a differing period");
    }
    QVERIFY2(scrolled > 0, "some first differing period lay below the first rows");
  }

  void CopyPutsTheReportAndItsCsvOnTheClipboard() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    QPushButton* copy = demo.button("cmdCopy");
    QVERIFY(copy->isEnabled());
    QApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime != nullptr);
    // The report as shown, then the summary line that is under it.
    // (The label's first line: a line of the audit history may follow it.)
    const QString summary = demo.window().findChild<QLabel*>("lblSummary")->text().section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!summary.isEmpty());
    QCOMPARE(mime->text(), demo.text1()->toPlainText() + "\n" + summary + "\n");
    QCOMPARE(mime->data("text/csv").toStdString(), DemoCsv());
    QCOMPARE(demo.status(), QString("Copied the report (6 variances) to the clipboard."));
  }

  // Ctrl+C copies the report wherever the focus is, except that a selection
  // in the report is copied as the selected text; Ctrl+S saves.
  void KeysCopyAndSave() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    QApplication::clipboard()->clear();
    QTest::keyClick(demo.button("cmdExit"), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->text().startsWith(demo.text1()->toPlainText()));

    QApplication::clipboard()->clear();
    QPlainTextEdit* text1 = demo.text1();
    text1->setFocus();
    QTest::keyClick(text1, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->text().startsWith(demo.text1()->toPlainText()));

    QTextCursor cursor(text1->document());
    cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    text1->setTextCursor(cursor);
    QTest::keyClick(text1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), cursor.selectedText());
    QVERIFY(cursor.selectedText().size() < demo.text1()->toPlainText().size());

    TempFolder out;
    const fs::path file = out.path() / "keyed.csv";
    demo.actions()->SetSaveFileChooserForTesting(
        [&](QWidget*, const QString&) { return QString::fromStdString(file.string()); });
    QTest::keyClick(text1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(test_support::ReadFile(file).value_or("<none>"), SavedDemoCsv());
  }

  // A name typed without an extension is saved with ".csv" added; a file of
  // that name that is there already is not replaced unasked.
  void SaveAddsTheExtension() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    TempFolder out;
    demo.actions()->SetSaveFileChooserForTesting(
        [&](QWidget*, const QString&) { return QString::fromStdString((out.path() / "march").string()); });
    QTest::mouseClick(demo.button("cmdSaveCsv"), Qt::LeftButton);
    QCOMPARE(test_support::ReadFile(out.path() / "march.csv").value_or("<none>"), SavedDemoCsv());
    QVERIFY(!fs::exists(out.path() / "march"));

    // Again: march.csv is there now, and was not the name chosen.
    { std::ofstream(out.path() / "march.csv", std::ios::trunc) << "keep"; }
    QTest::mouseClick(demo.button("cmdSaveCsv"), Qt::LeftButton);
    QCOMPARE(test_support::ReadFile(out.path() / "march.csv").value_or("<none>"), std::string("keep"));
    QCOMPARE(demo.boxes.size(), std::size_t{1});
    QVERIFY(demo.boxes[0].contains("already exists"));

    // A name with an extension is taken as it is.
    demo.actions()->SetSaveFileChooserForTesting(
        [&](QWidget*, const QString&) { return QString::fromStdString((out.path() / "march.txt").string()); });
    QTest::mouseClick(demo.button("cmdSaveCsv"), Qt::LeftButton);
    QCOMPARE(test_support::ReadFile(out.path() / "march.txt").value_or("<none>"), SavedDemoCsv());
  }

  // On the demo database: the summary line under the report, and its one
  // note (a rent period recorded as a credit) listed by Notes (1).
  void DemoShowsItsSummaryAndNotes() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    const QString summary = demo.window().findChild<QLabel*>("lblSummary")->text();
    QVERIFY2(
        summary.startsWith(QString("Checked 34 open tenancies: %1 differ. Recorded owing ").arg(DemoLines().size())),
        qPrintable(summary));
    QPushButton* notes = demo.button("cmdNotes");
    QCOMPARE(notes->text(), QString("&Notes (1)"));
    QVERIFY(notes->isEnabled());
    QStringList listed;
    demo.actions()->SetDialogRunnerForTesting([&](QDialog& dialog) {
      auto* list = dialog.findChild<QListWidget*>("lstNotes");
      QVERIFY(list != nullptr);
      for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
    });
    QTest::mouseClick(notes, Qt::LeftButton);
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed[0].startsWith("IQBA09: ") && listed[0].contains("(a credit)"), qPrintable(listed[0]));
    QVERIFY(demo.boxes.empty());
  }

  void SuggestedNameFollowsTheDatabase() {
    TempFolder folder;
    const QString database = QString::fromStdString((folder.path() / "Head Office.accdb").string());
    QCOMPARE(ReportActions::SuggestedCsvPath(database, QDate(2027, 1, 5)),
             QString::fromStdString((folder.path() / "Head Office-variances-2027-01-05.csv").string()));
    // A folder that is not there: the documents folder or home instead.
    const QString elsewhere = ReportActions::SuggestedCsvPath("/no/such/folder/property.mdb", QDate(2027, 1, 5));
    QVERIFY(elsewhere.endsWith("/property-variances-2027-01-05.csv"));
    QVERIFY(!elsewhere.startsWith("/no/such/folder"));
  }

  void SaveAsCsvWritesTheChosenFile() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    TempFolder out;
    const fs::path file = out.path() / "report.csv";
    QString suggested;
    demo.actions()->SetSaveFileChooserForTesting([&](QWidget*, const QString& offered) {
      suggested = offered;
      return QString::fromStdString(file.string());
    });
    demo.actions()->SetTodayForTesting([] { return QDate(2026, 12, 18); });
    QTest::mouseClick(demo.button("cmdSaveCsv"), Qt::LeftButton);
    // Suggested beside the database, named after it and the day.
    QCOMPARE(suggested,
             QString::fromStdString((demo.database().parent_path() / "property-variances-2026-12-18.csv").string()));
    QCOMPARE(test_support::ReadFile(file).value_or("<none>"), SavedDemoCsv());
    QVERIFY(demo.boxes.empty());
    QCOMPARE(demo.status(), "Saved 6 variances to " + QString::fromStdString(file.string()));

    // Cancelled: nothing written.
    fs::remove(file);
    demo.actions()->SetSaveFileChooserForTesting([](QWidget*, const QString&) { return QString(); });
    QTest::mouseClick(demo.button("cmdSaveCsv"), Qt::LeftButton);
    QVERIFY(!fs::exists(file));
    QVERIFY(demo.boxes.empty());
  }

  void SaveAsCsvNeverWritesOverTheDatabase() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    const std::optional<std::string> before = test_support::ReadFile(demo.database());
    // The database itself, and by another name through a link.
    TempFolder other;
    fs::create_symlink(demo.database(), other.path() / "link.csv");
    for (const fs::path& target : {demo.database(), other.path() / "link.csv"}) {
      demo.actions()->SetSaveFileChooserForTesting(
          [&](QWidget*, const QString&) { return QString::fromStdString(target.string()); });
      QTest::mouseClick(demo.button("cmdSaveCsv"), Qt::LeftButton);
    }
    QCOMPARE(demo.boxes.size(), std::size_t{2});
    QVERIFY(demo.boxes[0].startsWith("The report cannot be saved over the database it came from:"));
    QVERIFY(test_support::ReadFile(demo.database()) == before);
  }

  // Save as PDF (Alt+P) writes the report with its header and notes to the
  // file chosen (".pdf" added), read back with pdftotext; a file that cannot
  // be written is said and nothing is left.
  void SaveAsPdfWritesTheReportWithItsHeaderAndNotes() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    TempFolder out;
    QString suggested;
    QString chosen = QString::fromStdString((out.path() / "report").string());
    demo.actions()->SetSaveFileChooserForTesting([&](QWidget*, const QString& offered) {
      suggested = offered;
      return chosen;
    });
    demo.actions()->SetTodayForTesting([] { return QDate(2026, 12, 18); });
    QTest::keyClick(&demo.window(), Qt::Key_P, Qt::AltModifier);
    // The button is pressed as a click would press it, shown pressed first.
    QTRY_VERIFY(!suggested.isEmpty());
    QCOMPARE(suggested,
             QString::fromStdString((demo.database().parent_path() / "property-variances-2026-12-18.pdf").string()));
    const fs::path file = out.path() / "report.pdf";
    QTRY_VERIFY(fs::exists(file));
    QVERIFY(demo.boxes.empty());
    QCOMPARE(demo.status(), "Saved 6 variances to " + QString::fromStdString(file.string()));

    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", QString::fromStdString(file.string()), "-"});
    QVERIFY(pdftotext.waitForFinished(20000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY2(text.contains("Database: " + QString::fromStdString(demo.database().string())), qPrintable(text));
    QVERIFY(text.contains(QRegularExpression("Checked: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d")));
    QVERIFY(text.contains("Checked 34 open tenancies: 6 differ."));
    for (const Line& line : DemoLines()) {
      const QString row = QString::fromStdString(line.reference) + "\\s+" +
                          QRegularExpression::escape(QString::fromStdString(line.recorded)) + "\\s+" +
                          QRegularExpression::escape(QString::fromStdString(line.calculated)) + "\\s+\\S+";
      QVERIFY2(text.contains(QRegularExpression(row)), qPrintable(row));
    }
    QVERIFY(text.contains("Notes on the data:"));
    QVERIFY(text.contains("IQBA09: the rent period from 2024-03-15 has a rent due of -120 (a credit)"));
    QVERIFY(text.contains("Page 1 of 1"));

    chosen = QString::fromStdString((out.path() / "no such folder" / "report.pdf").string());
    QTest::mouseClick(demo.button("cmdSavePdf"), Qt::LeftButton);
    QCOMPARE(demo.boxes.size(), std::size_t{1});
    QVERIFY(demo.boxes[0].startsWith("The report could not be saved to\n" + chosen));
    QVERIFY(!fs::exists(out.path() / "no such folder"));
  }

  // Save as CSV and as PDF replace only a regular file: a FIFO, a folder,
  // or a link to one, is refused with a message and left as it was.
  void SaveAsNeverReplacesWhatIsNotARegularFile() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    TempFolder out;
    QVERIFY(test_support::MakeFifo(out.path() / "fifo.csv"));
    fs::create_directory(out.path() / "folder.pdf");
    fs::create_symlink("fifo.csv", out.path() / "to-fifo.pdf");
    std::size_t shown = 0;
    for (const char* name : {"fifo.csv", "folder.pdf", "to-fifo.pdf"}) {
      const fs::path target = out.path() / name;
      demo.actions()->SetSaveFileChooserForTesting(
          [&](QWidget*, const QString&) { return QString::fromStdString(target.string()); });
      for (const char* button : {"cmdSaveCsv", "cmdSavePdf"}) {
        QTest::mouseClick(demo.button(button), Qt::LeftButton);
        ++shown;
        QTRY_COMPARE(demo.boxes.size(), shown);
        QVERIFY2(demo.boxes.back().startsWith("The report could not be saved to\n" +
                                              QString::fromStdString(target.string())),
                 qPrintable(demo.boxes.back()));
        QVERIFY2(demo.boxes.back().contains("it is not a regular file"), qPrintable(demo.boxes.back()));
      }
    }
    QCOMPARE(fs::symlink_status(out.path() / "fifo.csv").type(), fs::file_type::fifo);
    QCOMPARE(fs::symlink_status(out.path() / "folder.pdf").type(), fs::file_type::directory);
    QCOMPARE(fs::symlink_status(out.path() / "to-fifo.pdf").type(), fs::file_type::symlink);
  }

  void SaveAsCsvSaysWhenTheFileCannotBeWritten() {
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    TempFolder out;
    const fs::path file = out.path() / "no such folder" / "report.csv";
    demo.actions()->SetSaveFileChooserForTesting(
        [&](QWidget*, const QString&) { return QString::fromStdString(file.string()); });
    QTest::mouseClick(demo.button("cmdSaveCsv"), Qt::LeftButton);
    QCOMPARE(demo.boxes.size(), std::size_t{1});
    QVERIFY(demo.boxes[0].startsWith("The report could not be saved to\n" + QString::fromStdString(file.string())));
    QVERIFY(!fs::exists(file));
  }

  // The buttons under the report, after Text1 in the tab order, enabled
  // only while there are variances.
  void ButtonsFollowTheReport_data() {
    QTest::addColumn<int>("point_size");  // 0: the default font
    QTest::newRow("default font") << 0;
    QTest::newRow("large font") << 24;
  }
  void ButtonsFollowTheReport() {
    QFETCH(int, point_size);
    const QFont default_font = QApplication::font();
    if (point_size > 0) {
      QFont large = default_font;
      large.setPointSize(point_size);
      QApplication::setFont(large);
    }
    frmMain window(std::make_unique<FakeRunSteps>(WithVariances(), std::make_shared<QStringList>()));
    QApplication::setFont(default_font);
    auto* copy = window.findChild<QPushButton*>("cmdCopy");
    auto* save = window.findChild<QPushButton*>("cmdSaveCsv");
    auto* pdf = window.findChild<QPushButton*>("cmdSavePdf");
    auto* exit = window.findChild<QPushButton*>("cmdExit");
    auto* text1 = window.findChild<QPlainTextEdit*>("Text1");
    QCOMPARE(copy->text(), QString("&Copy"));
    QCOMPARE(save->text(), QString::fromUtf8("&Save as CSV\u2026"));
    QCOMPARE(pdf->text(), QString::fromUtf8("Save as &PDF\u2026"));
    QVERIFY(!copy->isEnabled() && !save->isEnabled() && !pdf->isEnabled());

    window.Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(copy->isEnabled() && save->isEnabled() && pdf->isEnabled());

    QVERIFY(copy->width() >= copy->sizeHint().width() && save->width() >= save->sizeHint().width());
    QVERIFY(pdf->width() >= pdf->sizeHint().width());
    QCOMPARE(save->geometry().top(), exit->geometry().top());
    QCOMPARE(pdf->geometry().top(), exit->geometry().top());
    auto* open = window.findChild<QPushButton*>("cmdOpen");
    auto* history = window.findChild<QPushButton*>("cmdHistory");
    auto* notes = window.findChild<QPushButton*>("cmdNotes");
    // History from Text1's left edge, then Open and Copy. Where the window
    // is wide enough, all on Exit's row: Copy left of Exit, Notes, Save as
    // CSV and Save as PDF right of it, that under Text1's right edge. At the
    // smaller default font's smallest, two rows: Notes, Save as CSV and Save
    // as PDF below from the left, and Exit under Text1's right edge.
    QCOMPARE(history->geometry().left(), text1->geometry().left());
    QVERIFY(history->geometry().right() < open->geometry().left());
    QVERIFY(open->geometry().right() < copy->geometry().left());
    QCOMPARE(open->geometry().top(), history->geometry().top());
    QCOMPARE(copy->geometry().top(), history->geometry().top());
    QVERIFY(notes->geometry().right() < save->geometry().left());
    QVERIFY(save->geometry().right() < pdf->geometry().left());
    if (point_size == 0) QVERIFY(copy->geometry().bottom() < exit->geometry().top());
    if (copy->geometry().top() == exit->geometry().top()) {
      QVERIFY(copy->geometry().right() < exit->geometry().left());
      QVERIFY(exit->geometry().right() < notes->geometry().left());
      QCOMPARE(pdf->geometry().right(), text1->geometry().right());
    } else {
      QVERIFY(copy->geometry().bottom() < exit->geometry().top());
      QCOMPARE(notes->geometry().left(), text1->geometry().left());
      QVERIFY(pdf->geometry().right() < exit->geometry().left());
      QCOMPARE(exit->geometry().right(), text1->geometry().right());
    }
    QVERIFY(window.rect().contains(exit->geometry()));

    QCOMPARE(QApplication::focusWidget(), exit);
    // As the window reads (History is off without a history to show, Notes
    // without notes). On two rows: round from Exit, at the end, to the
    // report, then the upper row and the lower from their left. On one: the
    // buttons right of Exit, the report, then the row from its left.
    QStringList order{"Text1", "cmdOpen", "cmdCopy", "cmdAgedArrears", "cmdSaveCsv", "cmdSavePdf", "cmdExit"};
    if (CanPrint()) order.insert(4, "cmdPrint");
    if (copy->geometry().top() == exit->geometry().top()) {
      order = QStringList{"cmdSaveCsv", "cmdSavePdf", "Text1", "cmdOpen", "cmdCopy", "cmdAgedArrears", "cmdExit"};
      if (CanPrint()) order.insert(6, "cmdPrint");
    }
    for (const QString& next : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
  }

  // A clean check is a record too: Copy copies its sentence, Save as CSV
  // writes the CSV's header alone; Enter on the sentence explains nothing.
  void CleanCheckCanBeCopiedAndSaved() {
    auto journal = std::make_shared<QStringList>();
    frmMain window(std::make_unique<FakeRunSteps>(Script{}, journal));
    auto* actions = window.findChild<ReportActions*>("reportActions");
    TempFolder out;
    const fs::path file = out.path() / "clean.csv";
    actions->SetSaveFileChooserForTesting(
        [&](QWidget*, const QString&) { return QString::fromStdString(file.string()); });
    window.Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(journal->contains("check"));
    auto* copy = window.findChild<QPushButton*>("cmdCopy");
    auto* save = window.findChild<QPushButton*>("cmdSaveCsv");
    QVERIFY(copy->isEnabled() && save->isEnabled());
    QApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString("No variances found in your database"));
    QCOMPARE(QApplication::clipboard()->mimeData()->data("text/csv").toStdString(),
             std::string("reference,recorded,calculated,difference\r\n"));
    auto* status = window.findChild<QLabel*>("lblStatus");
    QCOMPARE(status->toolTip(), QString("Copied the report (no variances) to the clipboard."));
    QTest::mouseClick(save, Qt::LeftButton);
    // The header alone, after the byte-order mark every saved CSV begins with.
    QCOMPARE(test_support::ReadFile(file).value_or("<none>"),
             std::string("\xEF\xBB\xBFreference,recorded,calculated,difference\r\n"));
    QCOMPARE(status->toolTip(), "Saved no variances to " + QString::fromStdString(file.string()));

    auto* text1 = window.findChild<QPlainTextEdit*>("Text1");
    QTest::keyClick(text1, Qt::Key_Return);
    QTest::qWait(20);
    QVERIFY(!journal->join("|").contains("explain"));
  }

  // A check that could not be completed: its sentence can be copied, but
  // there are no variances to save.
  void UncompletedCheckIsNotSaved() {
    auto journal = std::make_shared<QStringList>();
    Script script;
    script.report = "The check could not be completed: the table 'tenancy' could not be read.";
    script.completed = false;
    frmMain window(std::make_unique<FakeRunSteps>(script, journal));
    window.Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(journal->contains("check"));
    QVERIFY(window.findChild<QPushButton*>("cmdCopy")->isEnabled());
    QVERIFY(!window.findChild<QPushButton*>("cmdSaveCsv")->isEnabled());
    QVERIFY(!window.findChild<QPushButton*>("cmdSavePdf")->isEnabled());
    QApplication::clipboard()->clear();
    QTest::mouseClick(window.findChild<QPushButton*>("cmdCopy"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(script.report));
    QVERIFY(!QApplication::clipboard()->mimeData()->hasFormat("text/csv"));
  }

  // YOUN25 of the demo: its 25 receipts one per line, the deposit marked
  // not counted; the buttons' mnemonics; the statement saved as PDF and
  // printed through Qt's PDF printer, both read back with pdftotext; and the
  // report printed from the main window the same way.
  void ExplanationListsTheReceiptsAndSavesAndPrintsTheStatement() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    DemoWindow demo;
    QVERIFY(demo.WaitForReport());
    TempFolder out;
    const QString saved = QString::fromStdString((out.path() / "statement").string());
    const QString printed = QString::fromStdString((out.path() / "printed.pdf").string());
    int receipts = -1;
    QString suggested_name;
    QString not_counted, copy_text, close_text, status_after_save, status_after_print;
    demo.actions()->SetDialogRunnerForTesting([&](QDialog& dialog) {
      auto* explanation = qobject_cast<frmExplanation*>(&dialog);
      QVERIFY(explanation != nullptr);
      auto* grid = explanation->findChild<QTableWidget*>("grdReceipts");
      receipts = grid->rowCount();
      for (int r = 0; r < grid->rowCount(); ++r) {
        const QString use = grid->item(r, static_cast<int>(kReceiptUseColumn))->text();
        if (use.startsWith("not counted"))
          not_counted = grid->item(r, static_cast<int>(kReceiptGroupColumn))->text() + " " + use;
      }
      copy_text = explanation->findChild<QPushButton*>("cmdCopyExplanation")->text();
      close_text = explanation->findChild<QPushButton*>("cmdClose")->text();
      explanation->SetSaveFileChooserForTesting([&](QWidget*, const QString& suggested) {
        suggested_name = QFileInfo(suggested).fileName();
        return saved;
      });
      QVERIFY(explanation->findChild<QPushButton*>("cmdSaveStatement")->isVisibleTo(explanation));
      explanation->SaveStatement();
      status_after_save = explanation->findChild<QLabel*>("lblStatementStatus")->text();
      explanation->SetPrintOutputForTesting(printed);
      explanation->PrintStatement();
      status_after_print = explanation->findChild<QLabel*>("lblStatementStatus")->text();
    });
    int line = -1;
    for (int i = 0; i < demo.text1()->document()->blockCount(); ++i) {
      if (demo.text1()->document()->findBlockByNumber(i).text().startsWith("YOUN25 ")) line = i;
    }
    QVERIFY(line >= 0);
    demo.actions()->ExplainLine(line);
    QCOMPARE(receipts, 25);
    QCOMPARE(not_counted, QString("DEP not counted: revenue group DEP pays neither rent nor extra charges"));
    QCOMPARE(copy_text, QString("&Copy"));
    QCOMPARE(close_text, QString("C&lose"));
    QVERIFY2(suggested_name.startsWith("YOUN25-statement-") && suggested_name.endsWith(".pdf"),
             qPrintable(suggested_name));
    QCOMPARE(status_after_save, "Saved the statement to " + saved + ".pdf");
    auto read_back = [](const QString& pdf) {
      QProcess pdftotext;
      pdftotext.start("pdftotext", {"-layout", pdf, "-"});
      pdftotext.waitForFinished(20000);
      return QString::fromUtf8(pdftotext.readAllStandardOutput());
    };
    const QString statement = read_back(saved + ".pdf");
    QVERIFY2(statement.contains("Statement of account") && statement.contains("Aisha Young") &&
                 statement.contains("not counted: revenue group DEP") && statement.contains("Amount owing: 0"),
             qPrintable(statement));
    if (CanPrint()) {
      QCOMPARE(status_after_print, QString("Printed the statement."));
      const QString print = read_back(printed);
      QVERIFY2(print.contains("Statement of account") && print.contains("Tenancy: YOUN25"), qPrintable(print));
      // Printed pages are numbered as the saved ones.
      QVERIFY2(print.contains(QRegularExpression("Page 1 of [1-9]")), qPrintable(print));

      const QString report_pdf = QString::fromStdString((out.path() / "report.pdf").string());
      demo.window().SetPrintOutputForTesting(report_pdf);
      QVERIFY(demo.button("cmdPrint")->isEnabled());
      QTest::mouseClick(demo.button("cmdPrint"), Qt::LeftButton);
      QCOMPARE(demo.status(), QString("Printed the report."));
      const QString report = read_back(report_pdf);
      QVERIFY2(report.contains("YOUN25 will change from 875 owing to 0 owing.") &&
                   report.contains("Nothing in the database has been changed.") && report.contains("Checked 34") &&
                   report.contains("Page 1 of 1"),
               qPrintable(report));
    }
  }

  void ExplanationThatFailsIsSaid() {
    auto journal = std::make_shared<QStringList>();
    Script script = WithVariances();
    script.explain = [](std::string_view) { return ExplainResult{ExplainOutcome::kRowsNotMatched, {}}; };
    frmMain window(std::make_unique<FakeRunSteps>(script, journal));
    window.findChild<ReportActions*>("reportActions")->SetDialogRunnerForTesting([&](QDialog&) {
      journal->append("dialog");
    });
    window.Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(journal->contains("check"));
    auto* text1 = window.findChild<QPlainTextEdit*>("Text1");
    QTest::mouseDClick(text1->viewport(), Qt::LeftButton, {}, OnLine(*text1, 1));
    QTRY_VERIFY(journal->contains("explain T2"));
    QVERIFY(
        journal->contains("box The rent periods of 'T2' did not read the same twice (the database may be in use "
                          "and changing); try again."));
    QVERIFY(!journal->contains("dialog"));
  }

  // A line whose text is not the variance's (the report and the list
  // disagree) explains nothing rather than another tenancy.
  void LineMustBeTheVariancesOwn() {
    auto journal = std::make_shared<QStringList>();
    Script script = WithVariances();
    script.report = "T2 will change from 0 owing to 5 owing.\r\nT1 will change from 120 owing to 95.5 owing.\r\n";
    frmMain window(std::make_unique<FakeRunSteps>(script, journal));
    window.Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(journal->contains("check"));
    window.findChild<ReportActions*>("reportActions")->ExplainLine(0);
    QVERIFY(!journal->join("|").contains("explain"));
  }
};

}  // namespace arrevance

QTEST_MAIN(arrevance::ReportActionsTest)
#include "report_actions_test.moc"
