// The program's window on real database files, run as the program runs it
// (RunWindow), with a stand-in user who answers each message box and, once
// the report is shown, presses Exit: the path shown, the report, the
// messages and their order, and the status the program ends with.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/headless.h"
#include "app/window/main_window.h"
#include "app/window/screen_text.h"
#include "app/window/window_program.h"
#include "settings/settings_file.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/property_database.h"

namespace arrevance {
namespace {

using test_support::Cur;
using test_support::Day;
using test_support::PropertyDatabase;
using test_support::TempFolder;
namespace fs = std::filesystem;

const QString kFileNotFound = "Unable to open Ostrelle database - file not found";
const QString kUnableToStart = "Unable to start ostrelle database.";
const QString kNoVariances = "No variances found in your database";

frmMain* TheWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<frmMain*>(widget)) return window;
  }
  return nullptr;
}

QString Text1() {
  frmMain* window = TheWindow();
  return window == nullptr ? QString() : window->findChild<QPlainTextEdit*>("Text1")->toPlainText();
}

// What the user saw of one message box.
struct Box {
  QString text;
  bool window_shown;  // the main window was on screen behind it
  QString text1;      // what Text1 showed meanwhile
};

// The user: answers every box with OK, and once Text1 shows a report notes
// what the window shows and presses Exit. Gives up (closes the window) after
// ten seconds so that a run that never ends fails instead of hanging.
class User : public QObject {
 public:
  User() {
    connect(&poll_, &QTimer::timeout, this, [this] { Look(); });
    poll_.start(10);
    give_up_.start();
  }

  MessageBoxSink::Answerer Answerer() {
    return [this](QMessageBox& box) {
      frmMain* window = TheWindow();
      boxes.push_back(Box{box.text(), window != nullptr && window->isVisible(), Text1()});
    };
  }

  std::vector<QString> BoxTexts() const {
    std::vector<QString> texts;
    for (const Box& box : boxes) texts.push_back(box.text);
    return texts;
  }

  std::vector<Box> boxes;
  std::optional<QString> path;    // lblDatabase when the report was shown
  std::optional<QString> report;  // Text1 when it was shown
  std::optional<QString> focus;   // the name of the focused widget then (the window is gone later)
  bool gave_up = false;

 private:
  void Look() {
    frmMain* window = TheWindow();
    if (window == nullptr || !window->isVisible()) return;
    if (give_up_.hasExpired(10000)) {
      gave_up = true;
      window->close();
      return;
    }
    const QString text = Text1();
    if (text.isEmpty() || report.has_value()) return;
    report = text;
    path = window->findChild<QLabel*>("lblDatabase")->text();
    const QWidget* focused = window->focusWidget();
    focus = focused != nullptr ? focused->objectName() : QString("<no focus>");
    QTest::mouseClick(window->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
  }

  QTimer poll_;
  QElapsedTimer give_up_;
};

// An installation: the program's folder, two levels down in a fresh folder
// so that the folder above it is the test's own.
class Installation {
 public:
  Installation() : program_folder_(root_.path() / "install" / "bin") { fs::create_directories(program_folder_); }

  const fs::path& program_folder() const { return program_folder_; }
  fs::path Beside() const { return program_folder_ / "property.mdb"; }
  fs::path Elsewhere(const std::string& name) const { return root_.path() / name; }

  // A registry export with the given value lines under the settings key.
  std::unique_ptr<SettingsStore> Settings(const std::string& values) const {
    const fs::path file = root_.path() / "settings.reg";
    std::ofstream(file, std::ios::binary) << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\r\n"
                                          << values;
    auto store = std::make_unique<FileSettingsStore>(LoadSettingsFile(SettingsFileLocation{file, std::nullopt}));
    if (store->damage().has_value()) qFatal("settings file damaged: %s", store->damage()->message.c_str());
    return store;
  }

  int Run(User& user, std::unique_ptr<SettingsStore> settings = nullptr,
          std::optional<fs::path> program_folder = std::nullopt) const {
    if (settings == nullptr) settings = std::make_unique<FileSettingsStore>();
    return RunWindow(
        ProgramSetting{clock_, program_folder.value_or(program_folder_), std::move(settings), user.Answerer()});
  }

 private:
  TempFolder root_;
  fs::path program_folder_;
  test_support::ListClock clock_{{test_support::LocalInstant(2024, 6, 3, 9, 30, 0)}};
};

PropertyDatabase Agreeing() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("SVC", true);
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0").Receipt("T1", "RENT", "100");
  db.Tenancy("T2").Period("T2", Day(0), "80", "20", "80", "20").Receipt("T2", "RENT", "80").Receipt("T2", "SVC", "20");
  return db;
}

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void AgreeingDatabaseShowsItsPathAndNoVariances() {
    Installation install;
    Agreeing().Write(install.Beside());
    User user;
    QCOMPARE(install.Run(user), kExitNormal);
    QVERIFY(!user.gave_up);
    QCOMPARE(user.path, Q(install.Beside()));
    QCOMPARE(user.report.value_or("<none>"), kNoVariances);
    QVERIFY(user.boxes.empty());
    QCOMPARE(user.focus.value_or("<none>"), QString("cmdExit"));
  }

  void VariancesAreListedOnePerLine() {
    Installation install;
    PropertyDatabase db = Agreeing();
    db.Tenancy("T3").Period("T3", Day(0), "120", "0", "0", "0").Receipt("T3", "RENT", "24.5");
    db.Tenancy("T4", true).Period("T4", Day(0), "999", "0", "0", "0");  // closed: not checked
    db.Write(install.Beside());
    User user;
    QCOMPARE(install.Run(user), kExitNormal);
    QCOMPARE(user.report.value_or("<none>"), QString("T3 will change from 120 owing to 95.5 owing.\n"));
  }

  void DemoDatabaseShowsItsReport() {
    // The demo sits beside the built programs: the stand-alone layout.
    const fs::path demo = ARREVANCE_DEMO_DATABASE;
    const std::optional<std::string> expected = test_support::ReadFile(ARREVANCE_DEMO_EXPECTED);
    QVERIFY(expected.has_value());
    Installation install;
    User user;
    QCOMPARE(install.Run(user, nullptr, demo.parent_path()), kExitNormal);
    QCOMPARE(user.path, Q(demo));
    QCOMPARE(user.report.value_or("<none>"), ScreenText(*expected));
    QVERIFY(user.boxes.empty());
  }

  void MissingDatabaseEndsAfterItsMessagesWithoutAReport() {
    Installation install;
    const fs::path app_folder = install.Elsewhere("ostrelle");
    User user;
    QCOMPARE(install.Run(user, install.Settings("\"APPPath\"=\"" + app_folder.string() + "\"\r\n")), kExitNotChecked);
    QVERIFY(!user.gave_up);
    QCOMPARE(user.boxes.size(), std::size_t{4});
    QCOMPARE(user.boxes[0].text, kFileNotFound);
    QVERIFY2(user.boxes[1].text.startsWith("General Errors...\n\n3024 - "), qPrintable(user.boxes[1].text));
    QVERIFY(user.boxes[1].text.contains(Q(app_folder / "property.mdb")));
    QCOMPARE(user.boxes[2].text, kUnableToStart);
    // The last box: where the database was looked for, and how to name one.
    QCOMPARE(user.boxes[3].text, "property.mdb was looked for beside the program (" + Q(install.program_folder()) +
                                     "), in the folder above it (" + Q(install.program_folder().parent_path()) +
                                     ") and in the Ostrelle folder that the setting \"APPPath\" names (" +
                                     Q(app_folder / "property.mdb") + ").\n" +
                                     QString::fromStdString(NameADatabaseAdvice(FileSettingsStore())));
    for (const Box& box : user.boxes) {
      QVERIFY(box.window_shown);
      QCOMPARE(box.text1, QString());
    }
    QVERIFY(!user.report.has_value());
    // The error report was logged beside the program as well.
    const std::vector<std::string> files = test_support::FileNames(install.program_folder());
    QCOMPARE(files.size(), std::size_t{1});
    QVERIFY(QString::fromStdString(files[0]).startsWith("err"));
  }

  // arrevance DATABASE: the window opens that file as it is named; the
  // settings, which would choose another and warn, are not read.
  void NamedDatabaseIsOpenedWithoutTheSettings() {
    Installation install;
    const fs::path named = install.Elsewhere("named.mdb");
    PropertyDatabase db = Agreeing();
    db.Tenancy("T3").Period("T3", Day(0), "120", "0", "0", "0").Receipt("T3", "RENT", "24.5");
    db.Write(named);
    Agreeing().Write(install.Beside());
    User user;
    auto settings =
        install.Settings("\"Networkable\"=dword:00000001\r\n\"DatabaseLocation\"=\"/nowhere/property.mdb\"\r\n");
    const test_support::ListClock clock{{test_support::LocalInstant(2024, 6, 3, 9, 30, 0)}};
    QCOMPARE(RunWindow(
                 ProgramSetting{clock, install.program_folder(), std::move(settings), user.Answerer(), named.string()}),
             kExitNormal);
    QCOMPARE(user.path, Q(named));
    QCOMPARE(user.report.value_or("<none>"), QString("T3 will change from 120 owing to 95.5 owing.\n"));
    QVERIFY(user.boxes.empty());
  }

  // A named database that cannot be started: the messages, then how to name
  // one, without a word of where the settings would have looked.
  void NamedDatabaseThatIsMissingSaysHowToNameOne() {
    Installation install;
    const fs::path named = install.Elsewhere("missing.mdb");
    User user;
    const test_support::ListClock clock{{test_support::LocalInstant(2024, 6, 3, 9, 30, 0)}};
    QCOMPARE(RunWindow(ProgramSetting{clock, install.program_folder(), std::make_unique<FileSettingsStore>(),
                                      user.Answerer(), named.string()}),
             kExitNotChecked);
    QCOMPARE(user.boxes.size(), std::size_t{4});
    QCOMPARE(user.boxes[0].text, kFileNotFound);
    QVERIFY(user.boxes[1].text.contains(Q(named)));
    QCOMPARE(user.boxes[2].text, kUnableToStart);
    QCOMPARE(user.boxes[3].text, QString::fromStdString(NameADatabaseAdvice(FileSettingsStore())));
  }

  void UnreachableNetworkDatabaseIsWarnedOfBeforeTheWindowShows() {
    Installation install;
    Agreeing().Write(install.Beside());
    const fs::path unreachable = install.Elsewhere("server") / "property.mdb";
    User user;
    QCOMPARE(install.Run(user, install.Settings("\"Networkable\"=dword:00000001\r\n\"DatabaseLocation\"=\"" +
                                                unreachable.string() + "\"\r\n")),
             kExitNormal);
    QCOMPARE(user.boxes.size(), std::size_t{1});
    QCOMPARE(user.boxes[0].text,
             "Unable to access \n" + Q(unreachable) + "\nReverting back to \n" + Q(install.Beside()));
    QVERIFY(!user.boxes[0].window_shown);
    QCOMPARE(user.path, Q(install.Beside()));
    QCOMPARE(user.report.value_or("<none>"), kNoVariances);
  }

  void UnconvertibleAmountIsShownByNumberAndDescriptionAndEnds() {
    Installation install;
    PropertyDatabase db = Agreeing();
    db.PeriodWithTextRentDue("T1", "ten");
    db.Write(install.Beside());
    User user;
    QCOMPARE(install.Run(user), kExitUnhandledError);
    QCOMPARE(user.BoxTexts(), std::vector<QString>{"13 - Type mismatch\nWhile checking tenancy T1."});
    QVERIFY(!user.report.has_value());
  }
};

}  // namespace arrevance

QTEST_MAIN(arrevance::ProgramTest)
#include "program_test.moc"
