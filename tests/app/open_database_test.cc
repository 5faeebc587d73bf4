// Opening another database from the window: the Open button's file dialog
// (Ctrl+O), a database file dropped on the window, the path shown and the
// check run on it, and a file that cannot be started, after which the window
// stays for another; and the buttons' mnemonics.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/window/main_window.h"
#include "platform/system.h"
#include "tests/app/fake_run_steps.h"
#include "tests/errors/log_test_support.h"

namespace arrevance {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

struct Window {
  explicit Window(Script script)
      : journal(std::make_shared<QStringList>()),
        window(std::make_unique<FakeRunSteps>(std::move(script), journal)),
        ended(&window, &frmMain::ended) {}

  QString text1() const { return window.findChild<QPlainTextEdit*>("Text1")->toPlainText(); }
  QString path() const { return window.findChild<QLabel*>("lblDatabase")->text(); }
  QString status() const { return window.findChild<QLabel*>("lblStatus")->toolTip(); }
  QPushButton* button(const char* name) const { return window.findChild<QPushButton*>(name); }

  // Loads and shows the window and waits for its first run.
  bool Start() {
    window.Load();
    window.show();
    return QTest::qWaitForWindowActive(&window) &&
           QTest::qWaitFor([this] { return button("cmdOpen")->isEnabled(); }, 5000);
  }

  std::shared_ptr<QStringList> journal;
  frmMain window;
  QSignalSpy ended;
};

Script WithVariance(const std::string& path) {
  Script script;
  script.path = path;
  script.report = "T1 will change from 120 owing to 95.5 owing.\r\n";
  script.variances = {{"T1", Money::FromInteger(120), Money::FromText("95.5", '.')}};
  return script;
}

QMimeData* FileDrag(const QString& path) {
  auto* mime = new QMimeData;
  mime->setUrls({QUrl::fromLocalFile(path)});
  return mime;
}

}  // namespace

class OpenDatabaseTest : public QObject {
  Q_OBJECT

 private slots:
  void OpenIsOffOnlyUntilTheFirstRunIsOver() {
    Window w{Script{}};
    w.window.Load();
    QVERIFY(!w.button("cmdOpen")->isEnabled());
    w.window.show();
    QTRY_VERIFY(w.button("cmdOpen")->isEnabled());
  }

  void OpenChecksTheChosenFileStartingInTheDatabasesFolder() {
    TempFolder folder;
    const QString first = QString::fromStdString((folder.path() / "property.mdb").string());
    const QString other = QString::fromStdString((folder.path() / "branch" / "other.accdb").string());
    Window w{WithVariance(first.toStdString())};
    QString offered;
    w.window.SetOpenFileChooserForTesting([&](QWidget*, const QString& start) {
      offered = start;
      return other;
    });
    QVERIFY(w.Start());
    QCOMPARE(w.text1(), QString("T1 will change from 120 owing to 95.5 owing.\n"));
    QTest::mouseClick(w.button("cmdOpen"), Qt::LeftButton);
    QCOMPARE(offered, QString::fromStdString(folder.path().string()));
    QCOMPARE(w.path(), other);
    QCOMPARE(*w.journal, (QStringList{"resolve", "start " + first, "check", "start " + other, "check"}));
    QCOMPARE(w.text1(), QString("T1 will change from 120 owing to 95.5 owing.\n"));
    QVERIFY(w.button("cmdSaveCsv")->isEnabled());
    QCOMPARE(w.status(), "Checked " + other);
    QVERIFY(w.ended.isEmpty());

    // Cancelled: nothing changes.
    w.window.SetOpenFileChooserForTesting([](QWidget*, const QString&) { return QString(); });
    QTest::mouseClick(w.button("cmdOpen"), Qt::LeftButton);
    QCOMPARE(w.journal->size(), 5);
    QCOMPARE(w.path(), other);
  }

  // A folder that is not there (the database was missing, say): the dialog
  // starts at home.
  void OpenStartsAtHomeWhenTheFolderIsGone() {
    Window w{Script{}};  // /srv/ostrelle/property.mdb
    QString offered;
    w.window.SetOpenFileChooserForTesting([&](QWidget*, const QString& start) {
      offered = start;
      return QString();
    });
    QVERIFY(w.Start());
    QTest::keyClick(w.button("cmdExit"), Qt::Key_O, Qt::ControlModifier);  // Ctrl+O
    QVERIFY(!offered.isEmpty());
    QCOMPARE(offered == "/srv/ostrelle", fs::is_directory("/srv/ostrelle"));
  }

  // The messages of a start that failed, then how to name a database; the
  // window stays, without a report, and another file can be opened.
  void FileThatWillNotStartLeavesTheWindowForAnother() {
    Script script = WithVariance("/srv/ostrelle/property.mdb");
    script.opens_path = [](const std::string& path) { return path != "/data/broken.mdb"; };
    Window w{script};
    QVERIFY(w.Start());
    w.window.OpenDatabase("/data/broken.mdb");
    QCOMPARE(w.journal->mid(3), (QStringList{"start /data/broken.mdb", "box Unable to start ostrelle database.",
                                             "advice opened", "box Name another database."}));
    QVERIFY(w.ended.isEmpty());
    QVERIFY(w.window.isVisible());
    QCOMPARE(w.path(), QString("/data/broken.mdb"));
    QCOMPARE(w.text1(), QString());
    QVERIFY(!w.button("cmdCopy")->isEnabled());
    QVERIFY(!w.button("cmdSaveCsv")->isEnabled());
    QVERIFY(w.button("cmdOpen")->isEnabled());
    QCOMPARE(w.status(), QString("Not checked: the database could not be started."));

    w.window.OpenDatabase("/data/good.mdb");
    QCOMPARE(w.journal->mid(7), (QStringList{"start /data/good.mdb", "check"}));
    QCOMPARE(w.text1(), QString("T1 will change from 120 owing to 95.5 owing.\n"));
    QVERIFY(w.button("cmdCopy")->isEnabled());
  }

  void DroppedFileIsOpened() {
    TempFolder folder;
    const fs::path dropped = folder.path() / "dropped.mdb";
    { std::ofstream(dropped) << "x"; }
    Window w{Script{}};
    QVERIFY(w.Start());
    const QString path = QString::fromStdString(dropped.string());

    std::unique_ptr<QMimeData> mime(FileDrag(path));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w.window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w.window, &drop);
    QTRY_COMPARE(w.path(), path);
    QTRY_COMPARE(w.journal->count("check"), 2);
    QCOMPARE(w.journal->at(3), "start " + path);

    // Two files, or a folder, are not a database to open.
    std::unique_ptr<QMimeData> two(new QMimeData);
    two->setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)});
    QDragEnterEvent enter_two(QPoint(10, 10), Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
    enter_two.ignore();
    QCoreApplication::sendEvent(&w.window, &enter_two);
    QVERIFY(!enter_two.isAccepted());
    std::unique_ptr<QMimeData> folder_drag(FileDrag(QString::fromStdString(folder.path().string())));
    QDragEnterEvent enter_folder(QPoint(10, 10), Qt::CopyAction, folder_drag.get(), Qt::LeftButton, Qt::NoModifier);
    enter_folder.ignore();
    QCoreApplication::sendEvent(&w.window, &enter_folder);
    QVERIFY(!enter_folder.isAccepted());
  }

  // A dropped file that is neither named nor made as an Access database is
  // refused on the status line, and the report shown stays; a Jet file is
  // taken by its first bytes whatever its name.
  void DroppedFileThatIsNoDatabaseIsRefused() {
    TempFolder folder;
    const fs::path text = folder.path() / "notes.txt";
    { std::ofstream(text) << "Standard Jet DB, or so it says"; }
    const fs::path jet = folder.path() / "backup.dat";
    {
      std::ofstream out(jet, std::ios::binary);
      out.write("\0\1\0\0Standard Jet DB\0", 20);
      out << std::string(100, '\0');
    }
    const fs::path upper = folder.path() / "COPY.MDB";
    { std::ofstream(upper) << "x"; }
    Window w{WithVariance("/srv/ostrelle/property.mdb")};
    QVERIFY(w.Start());
    const QString report = w.text1();
    QVERIFY(!report.isEmpty());

    const QString text_path = QString::fromStdString(text.string());
    std::unique_ptr<QMimeData> mime(FileDrag(text_path));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w.window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w.window, &drop);
    QCoreApplication::processEvents();
    QCOMPARE(w.status(),
             "Not opened: " + QDir::toNativeSeparators(text_path) + " is not an Access database (.mdb or .accdb).");
    QCOMPARE(w.text1(), report);
    QCOMPARE(w.path(), QDir::toNativeSeparators("/srv/ostrelle/property.mdb"));
    QCOMPARE(w.journal->count("check"), 1);

    for (const fs::path& database : {jet, upper}) {
      const QString path = QString::fromStdString(database.string());
      std::unique_ptr<QMimeData> taken(FileDrag(path));
      QDragEnterEvent enter_taken(QPoint(10, 10), Qt::CopyAction, taken.get(), Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&w.window, &enter_taken);
      QDropEvent drop_taken(QPointF(10, 10), Qt::CopyAction, taken.get(), Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&w.window, &drop_taken);
      QTRY_COMPARE(w.path(), QDir::toNativeSeparators(path));
    }
    QTRY_COMPARE(w.journal->count("check"), 3);
  }

  // However a path was chosen, the window shows it, starts it and names it
  // in the system's own spelling (backslashes on Windows).
  void ChosenPathIsShownInTheSystemsSpelling() {
    Window w{Script{}};
    QVERIFY(w.Start());
    const QString chosen = QStringLiteral("C:/Donn\u00e9es/\u00dcn\u00efcode folder/property.mdb");
    const QString native = QDir::toNativeSeparators(chosen);
    QCOMPARE(native == chosen, !platform::IsWindows());
    w.window.OpenDatabase(chosen);
    QCOMPARE(w.path(), native);
    QCOMPARE(w.journal->at(3), "start " + native);
    QCOMPARE(w.status(), "Checked " + native);
  }

  // Alt and the underlined letter presses the button.
  void MnemonicsPressTheButtons() {
    Window w{Script{}};
    int chosen = 0;
    w.window.SetOpenFileChooserForTesting([&](QWidget*, const QString&) {
      ++chosen;
      return QString();
    });
    QVERIFY(w.Start());
    // The button is pressed as a click would press it, shown pressed first.
    QTest::keyClick(&w.window, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(chosen, 1);
    QTest::keyClick(&w.window, Qt::Key_X, Qt::AltModifier);
    QTRY_COMPARE(w.ended.size(), 1);
    QCOMPARE(w.ended.first().first().toInt(), kExitNormal);
  }
};

}  // namespace arrevance

QTEST_MAIN(arrevance::OpenDatabaseTest)
#include "open_database_test.moc"
