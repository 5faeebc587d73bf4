// The run as the window drives it: load chooses the path, the first
// activation opens the database and shows the check's report, a database
// that cannot be opened ends the program after its messages, Exit and the
// close box end it at once, and a failure nothing handles is shown by number
// and description and ends it with a non-zero status.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/window/main_window.h"
#include "base/program_error.h"
#include "tests/app/fake_run_steps.h"

namespace arrevance {
namespace {

// The tests never pass this path in: the fake steps have to resolve to the same one, since the
// label and the journal's "start" entry are compared with it, and the title test expects its last
// part, property.mdb.
const QString kPath = "/srv/ostrelle/property.mdb";

// The order of the members matters. The journal is made first because the window's fake steps
// share it, and the spy last because it needs a constructed window. Since the spy listens before
// Load is called, an end reported from within Load is counted too.
struct Run {
  explicit Run(Script script)
      : journal(std::make_shared<QStringList>()),
        window(std::make_unique<FakeRunSteps>(std::move(script), journal)),
        ended(&window, &frmMain::ended) {}

  // toPlainText separates lines with "\n", so a script's "\r\n" is expected back as "\n".
  QString text1() const { return window.findChild<QPlainTextEdit*>("Text1")->toPlainText(); }
  QString path() const { return window.findChild<QLabel*>("lblDatabase")->text(); }

  std::shared_ptr<QStringList> journal;
  frmMain window;
  QSignalSpy ended;
};

// Makes a hook that ignores its sink and throws. The kinds are the numbers in the "kind" column of
// UnhandledFailureIsShownAndEnds_data, so the two must change together; 4 falls to the default.
std::function<void(MessageSink&)> Throwing(int kind) {
  return [kind](MessageSink&) {
    switch (kind) {
      case 0: throw ConversionError();
      case 1: throw OverflowError();
      case 2: throw ProgramError(3265, "Item not found in this collection.");
      case 3: throw std::bad_alloc();
      default: throw std::runtime_error("vector::at");
    }
  };
}

}  // namespace

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Every test builds its own Run, so no journal or window carries over.
class RunSequenceTest : public QObject {
  Q_OBJECT

 private slots:
  void LoadShowsThePathAndWaitsForActivation() {
    Run run{Script{}};
    run.window.Load();
    QCOMPARE(run.path(), kPath);
    // Gives anything Load might have queued its chance to run; without this the journal could look
    // right only because a start was still pending.
    QCoreApplication::processEvents();
    QCOMPARE(*run.journal, QStringList{"resolve"});
  }

  void ActivationOpensTheDatabaseAndShowsTheReport() {
    Script script;
    script.report = "T1 will change from 120 owing to 95.5 owing.\r\nT7 will change from 0 owing to -12.25 owing.";
    Run run{script};
    run.window.Load();
    run.window.show();
    // Activation arrives through the event loop, so the test waits for the third entry instead of
    // comparing straight after show().
    QTRY_COMPARE(run.journal->size(), 3);
    QCOMPARE(*run.journal, (QStringList{"resolve", "start " + kPath, "check"}));
    QCOMPARE(run.text1(),
             QString("T1 will change from 120 owing to 95.5 owing.\nT7 will change from 0 owing to -12.25 owing."));
    QCOMPARE(run.window.context().RentGroup, std::string("RENT"));
    QVERIFY(run.ended.isEmpty());
    QVERIFY(run.window.isVisible());
  }

  void RunsOnceOnly() {
    Run run{Script{}};
    run.window.Load();
    run.window.show();
    QTRY_COMPARE(run.journal->size(), 3);
    // Hiding and showing again offers the window a second activation.
    run.window.hide();
    run.window.show();
    run.window.activateWindow();
    // A retrying compare would succeed at once, as the count is already 3; the fixed wait leaves
    // time for an unwanted fourth entry to appear.
    QTest::qWait(20);
    QCOMPARE(run.journal->size(), 3);
  }

  // No dead end: after the messages the window stays, without a report,
  // with Open... enabled and focused and the caption saying why; Exit then
  // ends with the status the run would have had.
  void DatabaseThatWillNotStartLeavesTheWindowOpenForAnother() {
    Script script;
    script.opens = false;
    script.during_start = [](MessageSink& messages) {
      messages.ShowMessage("Unable to open Ostrelle database - file not found");
      messages.ShowMessage("General Errors...\r\n\r\n3044 - Not a valid path.\r\n\r\n");
    };
    Run run{script};
    run.window.Load();
    run.window.show();
    // Seven entries: resolve, start, the two messages of the hook, the window's own message, the
    // advice and its box. There is no "check", as the start failed.
    QTRY_COMPARE(run.journal->size(), 7);
    QCOMPARE(*run.journal,
             (QStringList{"resolve", "start " + kPath, "box Unable to open Ostrelle database - file not found",
                          "box General Errors...\n\n3044 - Not a valid path.\n\n",
                          "box Unable to start ostrelle database.", "advice", "box Name a database."}));
    QVERIFY(run.ended.isEmpty());
    QVERIFY(run.window.isVisible());
    QCOMPARE(run.text1(), QString());
    auto* open = run.window.findChild<QPushButton*>("cmdOpen");
    QVERIFY(open->isEnabled());
    // Focus depends on the window becoming active, which may come later than the last journal
    // entry, hence the retry.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(open));
    const auto* caption = run.window.findChild<QLabel*>("lblCaption");
    QVERIFY(caption->isVisible());
    QCOMPARE(caption->text(), "Not found: " + kPath);
    QCOMPARE(run.window.windowTitle(), QString("Arrevance"));
    QTest::mouseClick(run.window.findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
    QCOMPARE(run.ended.size(), 1);
    // The first emission's first argument is the exit status.
    QCOMPARE(run.ended.first().first().toInt(), kExitNotChecked);
    QVERIFY(!run.window.isVisible());
  }

  // The title names the open file; a report with variances has its caption,
  // one without has none.
  void TitleNamesTheFileAndTheCaptionExplainsTheLines_data() {
    QTest::addColumn<bool>("listed");
    QTest::newRow("variances") << true;
    QTest::newRow("none") << false;
  }
  void TitleNamesTheFileAndTheCaptionExplainsTheLines() {
    QFETCH(bool, listed);
    Script script;
    if (listed) {
      script.report = "T1 will change from 120 owing to 95.5 owing.\r\n";
      // The amounts carry four decimal places: 1200000 is the 120 and 955000 the 95.5 of the
      // report line.
      script.variances = {TenancyCheck{"T1", Money::FromScaled(1200000), Money::FromScaled(955000)}};
    }
    Run run{script};
    run.window.Load();
    run.window.show();
    QTRY_COMPARE(run.journal->size(), 3);
    QCOMPARE(run.window.windowTitle(), QString::fromUtf8("property.mdb \u2014 Arrevance"));
    const auto* caption = run.window.findChild<QLabel*>("lblCaption");
    // isVisible() is also false for a child of a hidden window, so this means something only once
    // the window is shown.
    QCOMPARE(caption->isVisible(), listed);
    if (listed) {
      QCOMPARE(caption->text(), QString::fromUtf8(kReportCaption));
      QVERIFY(caption->geometry().bottom() < run.window.findChild<QPlainTextEdit*>("Text1")->geometry().top());
    }
  }

  void ExitEndsAtOnce() {
    Run run{Script{}};
    run.window.Load();
    run.window.show();
    QTRY_COMPARE(run.journal->size(), 3);
    QTest::mouseClick(run.window.findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
    QCOMPARE(run.ended.size(), 1);
    QCOMPARE(run.ended.first().first().toInt(), kExitNormal);
    QCOMPARE(run.journal->size(), 3);  // no confirmation asked
    QVERIFY(!run.window.isVisible());
  }

  void CloseBoxEndsAtOnce() {
    Run run{Script{}};
    run.window.Load();
    run.window.show();
    QTRY_COMPARE(run.journal->size(), 3);
    QVERIFY(run.window.close());
    QCOMPARE(run.ended.size(), 1);
    QCOMPARE(run.ended.first().first().toInt(), kExitNormal);
    QCOMPARE(run.journal->size(), 3);
  }

  void UnhandledFailureIsShownAndEnds_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // Three steps by three kinds give nine rows; the two below, for check alone, make eleven.
    for (const char* step : {"resolve", "start", "check"}) {
      QTest::addRow("%s: conversion", step) << step << 0 << "13 - Type mismatch";
      QTest::addRow("%s: overflow", step) << step << 1 << "6 - Overflow";
      QTest::addRow("%s: missing field", step) << step << 2 << "3265 - Item not found in this collection.";
    }
    QTest::addRow("check: out of memory") << "check" << 3 << "7 - Out of memory";
    QTest::addRow("check: any other") << "check" << 4 << "51 - Internal error: vector::at";
  }
  void UnhandledFailureIsShownAndEnds() {
    QFETCH(QString, step);
    QFETCH(int, kind);
    QFETCH(QString, message);
    // The conditional below must yield the chosen hook itself for the assignment to reach the
    // script, which needs all three hooks to have the same type.
    Script script;
    (step == "resolve" ? script.during_resolve
     : step == "start" ? script.during_start
                       : script.during_check) = Throwing(kind);
    Run run{script};
    run.window.Load();
    // Load runs the resolve step before it returns, so that failure has already ended the run;
    // start and check fail only after activation and have to be waited for.
    if (step == "resolve") {
      // The window is never shown: the program ends before it is.
      QVERIFY(run.window.has_ended());
    } else {
      run.window.show();
      QTRY_COMPARE(run.ended.size(), 1);
    }
    QCOMPARE(run.ended.size(), 1);
    QCOMPARE(run.ended.first().first().toInt(), kExitUnhandledError);
    QCOMPARE(run.window.exit_status(), kExitUnhandledError);
    // The box is the last entry, so no step runs after the failure, and the count below shows it
    // was not reported twice.
    QCOMPARE(run.journal->last(), "box " + message);
    QCOMPARE(run.journal->count("box " + message), 1);
    QCOMPARE(run.text1(), QString());
    QVERIFY(!run.window.isVisible());
  }
};

}  // namespace arrevance

// Supplies a main with the QApplication that widgets need. The .moc include follows because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(arrevance::RunSequenceTest)
#include "run_sequence_test.moc"
