// The progress of a long check in the window: nothing for a check that ends
// within half a second; after that a bar over Text1 that names the phase and
// fills, while the window keeps handling the window system's events. The
// run's steps and messages keep their order, a close box pressed during the
// check ends the program once the check is done, and the program's own steps
// hand the window's observer to the check.
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/progress_text.h"
#include "app/window/main_window.h"
#include "app/window/program_steps.h"
#include "settings/settings_file.h"
#include "tests/app/fake_run_steps.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/property_database.h"
#include "tests/support/scoped_locale.h"

namespace arrevance {
namespace {

using std::chrono::milliseconds;

// A clock that moves only when told.
struct ManualClock {
  std::chrono::steady_clock::time_point now{};
  ProgressDisplay::Clock Get() {
    // The closure reads the clock through this on each call, so a later change to now is seen at
    // once. The ManualClock must therefore stay in place and outlive whatever holds the closure.
    return [this] { return now; };
  }
};

CheckProgress Checking(std::size_t checked, std::size_t total) {
  CheckProgress progress;
  progress.phase = CheckPhase::kCheckingTenancies;
  progress.tenancies_checked = checked;
  progress.tenancies_total = total;
  return progress;
}

// For the row-reading phases: the tenancy total is fixed at 130, and only the row counts vary.
CheckProgress Reading(CheckPhase phase, std::uint64_t rows, std::uint64_t expected) {
  CheckProgress progress;
  progress.phase = phase;
  progress.tenancies_total = 130;
  progress.rows_read = rows;
  progress.rows_expected = expected;
  return progress;
}

struct Run {
  explicit Run(Script script)
      : journal(std::make_shared<QStringList>()),
        window(std::make_unique<FakeRunSteps>(std::move(script), journal)),
        ended(&window, &frmMain::ended) {
    // Set before Start() loads the window, so the run's progress is timed by the manual clock and
    // not by real time.
    window.SetProgressClockForTesting(clock.Get());
  }

  QProgressBar* bar() const { return window.findChild<QProgressBar*>("prgProgress"); }
  QString text1() const { return window.findChild<QPlainTextEdit*>("Text1")->toPlainText(); }
  void Start() {
    window.Load();
    window.show();
    // The wait handles events until the journal has "check". The fake steps write that entry ahead
    // of what the script adds during the check, as the expected journals below show.
    QTRY_VERIFY(journal->contains("check"));
  }
  // Notes what the bar shows, in the journal.
  void Look() const { journal->append(bar()->isVisible() ? "bar " + bar()->text() : QString("no bar")); }

  // The order of these members matters. The journal must exist before the window's steps are given
  // it, and the spy needs a finished window. Destruction runs in reverse, so the clock outlives
  // the window that holds a closure on it.
  ManualClock clock;
  std::shared_ptr<QStringList> journal;
  frmMain window;
  QSignalSpy ended;
};

// Keeps a copy of each report in order of arrival, so that a test can look at the last one after
// the check has returned.
class RecordingProgress : public ProgressObserver {
 public:
  void OnProgress(const CheckProgress& progress) override { seen.push_back(progress); }
  std::vector<CheckProgress> seen;
};

}  // namespace

class ProgressTest : public QObject {
  Q_OBJECT

 private slots:
  // Fixes Qt's default locale for the whole class, whatever the machine is set to. The C library's
  // locale is separate, and BarNamesThePhase sets that itself.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

  // Each row gets the same counts, both tenancies and rows, so the expected text shows which of
  // them the phase uses. The phase travels as an int, the type its column is declared with, and is
  // cast back in the test.
  void BarNamesThePhase_data() {
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("text");
    using P = CheckPhase;
    QTest::addRow("rent group") << int(P::kReadingRentGroup) << "Reading the rent group";
    QTest::addRow("groups") << int(P::kReadingExtraChargeGroups) << "Reading the extra-charge groups";
    // 5,000,000 rows read of 20,000,000 expected is 25%.
    QTest::addRow("tenancy") << int(P::kReadingTenancies) << "Reading tenancies: 25%";
    QTest::addRow("periods") << int(P::kReadingRentPeriods) << "Reading rent periods: 25%";
    QTest::addRow("receipts") << int(P::kReadingReceipts) << "Reading receipts: 25%";
    QTest::addRow("checking") << int(P::kCheckingTenancies) << "Checked 1,024 of 30,000 tenancies";
    QTest::addRow("report") << int(P::kWritingReport) << "Writing the report";
    QTest::addRow("finished") << int(P::kFinished) << "Checked 1,024 of 30,000 tenancies";
  }
  void BarNamesThePhase() {
    QFETCH(int, phase);
    QFETCH(QString, text);
    // The counts as the terminal writes them: the C library's numeric
    // locale, here one with a thousands separator.
    const test_support::ScopedLocale locale("en_US.UTF-8");
    QVERIFY2(locale.ok(), "en_US.UTF-8 missing: run scripts/setup-deps");
    // Checks the separator on its own first, so that a locale without one is not mistaken for a
    // wrong bar text.
    QCOMPARE(QString::fromStdString(LocaleNumber(30000)), QString("30,000"));
    CheckProgress progress = Checking(1024, 30000);
    progress.phase = static_cast<CheckPhase>(phase);
    progress.rows_read = 5000000;
    progress.rows_expected = 20000000;
    QProgressBar bar;
    ManualClock clock;
    ProgressDisplay display(bar, clock.Get());
    // The display was made with the clock at zero. At 600 ms the half second is over, so the very
    // first report is already shown.
    clock.now += milliseconds(600);
    display.OnProgress(progress);
    QCOMPARE(bar.text(), text);
  }

  void CountsBeyondTheBarsRangeAndUnknownTotals() {
    QProgressBar bar;
    ManualClock clock;
    ProgressDisplay display(bar, clock.Get());
    clock.now += milliseconds(600);
    // More rows than an int holds, and more than the table claimed.
    display.OnProgress(Reading(CheckPhase::kReadingReceipts, 6000000000, 4000000000));
    // 6,000,000,000 of 4,000,000,000 rows would be 150%, but the text stops at 100%.
    QCOMPARE(bar.text(), QString("Reading receipts: 100%"));
    // An int ends at 2,147,483,647, so the row counts cannot be the bar's range as they stand. A
    // maximum of 0 would, with a minimum of 0, turn a QProgressBar into a busy indicator.
    QVERIFY(bar.maximum() > 0);
    clock.now += milliseconds(100);
    CheckProgress unknown = Checking(64, 0);
    // The total is absent here, not zero, and the text then leaves out the "of" part.
    unknown.tenancies_total.reset();
    display.OnProgress(unknown);
    QCOMPARE(bar.text(), QString("Checked 64 tenancies"));
    QCOMPARE(bar.value(), 0);  // no measure
  }

  void QuickCheckShowsNoBar() {
    Script script;
    // The script has to exist before the Run that takes it, so the lambda holds a reference to
    // this pointer. It is set after construction and before Start(), which is when the lambda is
    // called.
    Run* self = nullptr;
    script.during_check_progress = [&self](MessageSink&, ProgressObserver& progress) {
      // The two reports come at 100 ms and 400 ms, both short of the half second.
      self->clock.now += milliseconds(100);
      progress.OnProgress(Checking(64, 130));
      self->Look();
      self->clock.now += milliseconds(300);
      progress.OnProgress(Checking(128, 130));
      self->Look();
    };
    Run run{script};
    self = &run;
    run.Start();
    QCOMPARE(*run.journal, (QStringList{"resolve", "start /srv/ostrelle/property.mdb", "check", "no bar", "no bar"}));
    QCOMPARE(run.text1(), QString("No variances found in your database"));
    QVERIFY(!run.bar()->isVisible());
  }

  void LongCheckShowsItsProgressAndKeepsItsMessagesInOrder() {
    Script script;
    Run* self = nullptr;
    script.during_check_progress = [&self](MessageSink& messages, ProgressObserver& progress) {
      // Reports come at 600, 610 and 710 ms. The first shows the bar at 65,536 of 262,144 rows, or
      // 25%. The second leaves that text standing although the phase has changed, and the third,
      // 110 ms after the first, replaces it.
      self->clock.now += milliseconds(600);
      progress.OnProgress(Reading(CheckPhase::kReadingReceipts, 65536, 262144));
      self->Look();
      messages.ShowMessage("General Errors...\r\n\r\n3049 - damaged\r\n\r\n");
      self->clock.now += milliseconds(10);  // too soon to paint again
      progress.OnProgress(Checking(64, 130));
      self->Look();
      self->clock.now += milliseconds(100);
      progress.OnProgress(Checking(64, 130));
      self->Look();
      QCOMPARE(self->bar()->value(), 64);
      QCOMPARE(self->bar()->maximum(), 130);
      // The bar lies inside Text1.
      const QRect text1 = self->window.findChild<QPlainTextEdit*>("Text1")->geometry();
      QVERIFY(text1.contains(self->bar()->geometry()));
      messages.ShowMessage("Second");
    };
    Run run{script};
    self = &run;
    run.Start();
    QCOMPARE(*run.journal, (QStringList{"resolve", "start /srv/ostrelle/property.mdb", "check",
                                        "bar Reading receipts: 25%", "box General Errors...\n\n3049 - damaged\n\n",
                                        "bar Reading receipts: 25%", "bar Checked 64 of 130 tenancies", "box Second"}));
    QCOMPARE(run.text1(), QString("No variances found in your database"));
    QVERIFY(!run.bar()->isVisible());
    // The end of a check does not end the program by itself; compare the close box test below.
    QVERIFY(run.ended.isEmpty());
  }

  void WindowSystemEventsAreHandledWhileTheBarIsShown() {
    Script script;
    Run* self = nullptr;
    bool timer_fired = false;
    script.during_check_progress = [&](MessageSink&, ProgressObserver& progress) {
      // A zero timer fires only when events are handled, so the flag tells whether OnProgress did
      // that. At 100 ms there is no bar and the timer still waits; at 600 ms the bar appears and
      // the timer fires before OnProgress returns.
      QTimer::singleShot(0, [&] { timer_fired = true; });
      self->clock.now += milliseconds(100);
      progress.OnProgress(Checking(64, 130));
      self->journal->append(timer_fired ? "events handled" : "events waiting");
      self->clock.now += milliseconds(500);
      progress.OnProgress(Checking(128, 130));
      self->journal->append(timer_fired ? "events handled" : "events waiting");
    };
    Run run{script};
    self = &run;
    run.Start();
    // The first three entries, resolve, start and check, are skipped.
    QCOMPARE(run.journal->mid(3), (QStringList{"events waiting", "events handled"}));
  }

  void CloseBoxDuringTheCheckEndsTheProgramWhenItIsDone() {
    Script script;
    Run* self = nullptr;
    script.during_check_progress = [&self](MessageSink& messages, ProgressObserver& progress) {
      self->clock.now += milliseconds(600);
      progress.OnProgress(Checking(64, 130));
      // The close is refused while the check runs: the window stays on screen, ended is not
      // emitted yet, and the check can still show a message. The request is remembered and carried
      // out after the check.
      QVERIFY(!self->window.close());
      QVERIFY(self->ended.isEmpty());
      QVERIFY(self->window.isVisible());
      messages.ShowMessage("After the close box");
    };
    Run run{script};
    self = &run;
    run.Start();
    QTRY_COMPARE(run.ended.size(), 1);
    // The signal's first argument is the exit status, here the same as for a normal exit.
    QCOMPARE(run.ended.first().first().toInt(), kExitNormal);
    QCOMPARE(run.journal->last(), QString("box After the close box"));
    QVERIFY(!run.window.isVisible());
  }

  void ProgramStepsHandTheObserverToTheCheck() {
    test_support::TempFolder folder;
    test_support::PropertyDatabase db;
    db.RentGroup("RENT").Tenancy("T1").Period("T1", test_support::Day(0), "10", "0", "10", "0");
    // The receipt of 10 matches the period's 10, so the only tenancy has no variance.
    db.Receipt("T1", "RENT", "10");
    const auto file = folder.path() / "property.mdb";
    db.Write(file);
    const test_support::ListClock clock{{test_support::LocalInstant(2024, 6, 3, 9, 30, 0)}};
    ProgramSteps steps(
        ProgramSetting{clock, folder.path(), std::make_unique<FileSettingsStore>(), [](QMessageBox&) {}});
    // The database must be started before CheckVariances can read it.
    QVERIFY(steps.StartDatabase(file.string()));
    AnalysisContext context;
    RecordingProgress progress;
    QCOMPARE(steps.CheckVariances(context, progress), std::string("No variances found in your database"));
    QVERIFY(!progress.seen.empty());
    QCOMPARE(int(progress.seen.back().phase), int(CheckPhase::kFinished));
    // The last report is the finished one, and it counts the single tenancy in the file.
    QCOMPARE(progress.seen.back().tenancies_checked, std::size_t{1});
  }
};

}  // namespace arrevance

QTEST_MAIN(arrevance::ProgressTest)
#include "progress_test.moc"
