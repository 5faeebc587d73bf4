// The window is tried only where a display or a Qt platform is named (an
// empty variable names nothing) and can be reached.
#include <QTest>
#include <map>
#include <string>

#include "app/window/display.h"

namespace arrevance {

class DisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void DisplayIsNamedByTheEnvironment_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("has_display");
    // "-" leaves the variable unset.
    QTest::newRow("nothing set") << "-"
                                 << "-"
                                 << "-" << false;
    QTest::newRow("all empty") << ""
                               << ""
                               << "" << false;
    QTest::newRow("X11") << ":0"
                         << "-"
                         << "-" << true;
    QTest::newRow("Wayland") << "-"
                             << "wayland-0"
                             << "-" << true;
    QTest::newRow("platform chosen") << "-"
                                     << "-"
                                     << "offscreen" << true;
    QTest::newRow("empty X11, Wayland") << ""
                                        << "wayland-1"
                                        << "-" << true;
  }
  void DisplayIsNamedByTheEnvironment() {
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    QFETCH(bool, has_display);
    std::map<std::string, std::string> environment;
    if (display != "-") environment["DISPLAY"] = display.toStdString();
    if (wayland != "-") environment["WAYLAND_DISPLAY"] = wayland.toStdString();
    if (platform != "-") environment["QT_QPA_PLATFORM"] = platform.toStdString();
    const auto getenv = [&](const char* name) -> const char* {
      const auto found = environment.find(name);
      return found == environment.end() ? nullptr : found->second.c_str();
    };
    QCOMPARE(HasDisplay(getenv), has_display);
    // What a message names is what is set, and nothing when nothing is.
    QCOMPARE(NamedDisplay(getenv).empty(), !has_display);
  }

  void NamedDisplayListsWhatIsSet() {
    const std::map<std::string, std::string> environment = {
        {"DISPLAY", ":7"}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};
    const auto getenv = [&](const char* name) -> const char* {
      const auto found = environment.find(name);
      return found == environment.end() ? nullptr : found->second.c_str();
    };
    QCOMPARE(QString::fromStdString(NamedDisplay(getenv)), QString("DISPLAY=:7, QT_QPA_PLATFORM=xcb"));
  }

  // The offscreen platform always starts; in the child, so nothing of it
  // stays in this process.
  void OffscreenPlatformIsReached() {
    char name[] = "display_test";
    char* argv[] = {name, nullptr};
    QVERIFY(CanReachDisplay(1, argv));
  }
};

}  // namespace arrevance

QTEST_APPLESS_MAIN(arrevance::DisplayTest)
#include "display_test.moc"
