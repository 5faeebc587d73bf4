// The window's habits that differ by system, tested on both (on Windows
// under Wine, on the offscreen platform): a path chosen by Open… or by a
// drop is shown, started and named in the system's own spelling; a dropped
// file that is no Access database is refused on the status line and the
// report stays; Tab goes round the controls in the order the window reads;
// the window at its smallest holds every button the build offers, with no
// gap where one it does not offer would be.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "app/window/main_window.h"
#include "platform/system.h"
#include "tests/app/fake_run_steps.h"
#include "tests/errors/log_test_support.h"

namespace arrevance {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// Runs the event loop until done() holds or five seconds have passed.
template <typename Done>
bool WaitFor(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct Window {
  explicit Window(Script script)
      : journal(std::make_shared<QStringList>()), window(std::make_unique<FakeRunSteps>(std::move(script), journal)) {}

  QString path() const { return window.findChild<QLabel*>("lblDatabase")->text(); }
  QString status() const { return window.findChild<QLabel*>("lblStatus")->toolTip(); }
  QString text1() const { return window.findChild<QPlainTextEdit*>("Text1")->toPlainText(); }
  QPushButton* button(const char* name) const { return window.findChild<QPushButton*>(name); }

  bool Start() {
    window.Load();
    window.show();
    window.activateWindow();
    return WaitFor([this] { return button("cmdOpen")->isEnabled(); });
  }

  void Drop(const QString& file) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QApplication::processEvents();
  }

  std::shared_ptr<QStringList> journal;
  frmMain window;
};

Script WithVariance() {
  Script script;
  script.report = "T1 will change from 120 owing to 95.5 owing.\r\n";
  script.variances = {{"T1", Money::FromInteger(120), Money::FromText("95.5", '.')}};
  return script;
}

// The folder's path with forward slashes, as Qt's file dialog and a drop's
// URL give it on Windows.
QString Forward(const fs::path& path) {
  return QDir::fromNativeSeparators(QString::fromStdString(platform::Utf8FromPath(path)));
}

TEST(WindowConventionsTest, OpenedAndDroppedPathsAreShownInTheSystemsSpelling) {
  TempFolder folder;
  const fs::path chosen = folder.path() / u8"Ünïcode folder" / "chosen.mdb";
  const fs::path dropped = folder.path() / u8"Ünïcode folder" / "dropped.accdb";
  fs::create_directories(chosen.parent_path());
  std::ofstream(chosen) << "x";
  std::ofstream(dropped) << "x";
  Window w{Script{}};
  ASSERT_TRUE(w.Start());

  w.window.SetOpenFileChooserForTesting([&](QWidget*, const QString&) { return Forward(chosen); });
  w.button("cmdOpen")->click();
  const QString chosen_shown = QDir::toNativeSeparators(Forward(chosen));
  EXPECT_EQ(w.path(), chosen_shown);
  EXPECT_EQ(w.status(), "Checked " + chosen_shown);
  EXPECT_TRUE(w.journal->contains("start " + chosen_shown));
  if (platform::IsWindows()) {
    EXPECT_FALSE(w.path().contains('/')) << w.path().toStdString();
    EXPECT_TRUE(w.path().contains('\\')) << w.path().toStdString();
  }

  w.Drop(Forward(dropped));
  const QString dropped_shown = QDir::toNativeSeparators(Forward(dropped));
  ASSERT_TRUE(WaitFor([&] { return w.path() == dropped_shown; })) << w.path().toStdString();
  EXPECT_EQ(w.status(), "Checked " + dropped_shown);
  EXPECT_TRUE(w.journal->contains("start " + dropped_shown));
}

TEST(WindowConventionsTest, DroppedFileThatIsNoDatabaseIsRefusedAndTheReportStays) {
  TempFolder folder;
  const fs::path text = folder.path() / "notes.txt";
  std::ofstream(text) << "not a database";
  Window w{WithVariance()};
  ASSERT_TRUE(w.Start());
  const QString report = w.text1();
  const QString path = w.path();
  ASSERT_FALSE(report.isEmpty());

  w.Drop(Forward(text));
  EXPECT_EQ(w.status(),
            "Not opened: " + QDir::toNativeSeparators(Forward(text)) + " is not an Access database (.mdb or .accdb).");
  EXPECT_EQ(w.text1(), report);
  EXPECT_EQ(w.path(), path);
  EXPECT_EQ(w.journal->count("check"), 1);
}

// Tab from each control reaches the next one as the window reads: the rows
// from the top, each from the left; Exit has the focus first.
TEST(WindowConventionsTest, TabFollowsTheVisualOrder) {
  Script script = WithVariance();
  Window w{script};
  ASSERT_TRUE(w.Start());
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
  EXPECT_EQ(QApplication::focusWidget(), w.button("cmdExit"));

  std::vector<QWidget*> expected;
  for (QWidget* child : w.window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if ((child->focusPolicy() & Qt::TabFocus) != 0 && child->isEnabled() && child->isVisible()) {
      expected.push_back(child);
    }
  }
  ASSERT_GE(expected.size(), 5u);
  std::sort(expected.begin(), expected.end(), [](QWidget* a, QWidget* b) {
    const int row_a = a->y() + a->height() / 2;
    const int row_b = b->y() + b->height() / 2;
    if (std::abs(row_a - row_b) > std::min(a->height(), b->height()) / 2) return row_a < row_b;
    return a->x() < b->x();
  });
  EXPECT_EQ(expected.front()->objectName(), "Text1");

  const auto exit_at = std::find(expected.begin(), expected.end(), w.button("cmdExit"));
  ASSERT_NE(exit_at, expected.end());
  std::size_t at = static_cast<std::size_t>(exit_at - expected.begin());
  for (std::size_t step = 0; step < expected.size(); ++step) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    at = (at + 1) % expected.size();
    ASSERT_EQ(QApplication::focusWidget(), expected[at])
        << "after " << step + 1 << " Tab: " << QApplication::focusWidget()->objectName().toStdString() << " instead of "
        << expected[at]->objectName().toStdString();
  }
}

// At its smallest the window fits half a full-HD screen: every button whole
// inside it, none over another, and each row's buttons evenly spaced, so
// that no gap is left where a button the build does not offer (Print, on
// Windows) would be.
TEST(WindowConventionsTest, NarrowWindowHoldsEveryButtonWithoutGaps) {
  Script script = WithVariance();
  Window w{script};
  ASSERT_TRUE(w.Start());
  EXPECT_LE(w.window.minimumSizeHint().width(), 800);
  EXPECT_EQ(w.window.width(), w.window.minimumSizeHint().width());

  std::vector<QPushButton*> buttons;
  for (QPushButton* button : w.window.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    if (button->isVisible()) buttons.push_back(button);
  }
  ASSERT_GE(buttons.size(), 8u);
  for (const QPushButton* button : buttons) {
    EXPECT_TRUE(w.window.rect().contains(button->geometry())) << button->objectName().toStdString();
    EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
    for (const QPushButton* other : buttons) {
      if (other != button) {
        EXPECT_FALSE(button->geometry().intersects(other->geometry()))
            << button->objectName().toStdString() << " and " << other->objectName().toStdString();
      }
    }
  }
  // The buttons of each row left to right, Exit (which ends the lower row at
  // the right) aside.
  std::map<int, std::vector<QPushButton*>> rows;
  for (QPushButton* button : buttons) {
    if (button != w.button("cmdExit")) rows[button->y()].push_back(button);
  }
  EXPECT_EQ(rows.size(), 2u);
  for (auto& [top, row] : rows) {
    std::sort(row.begin(), row.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    EXPECT_EQ(row.front()->x(), w.window.findChild<QWidget*>("Text1")->x()) << "the row at " << top;
    for (std::size_t i = 2; i < row.size(); ++i) {
      EXPECT_EQ(row[i]->x() - row[i - 1]->x(), row[1]->x() - row[0]->x())
          << row[i]->objectName().toStdString() << " in the row at " << top;
    }
  }
}

}  // namespace
}  // namespace arrevance

int main(int argc, char** argv) {
  // No display is needed: the offscreen platform, as in every window test.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
