#include "app/window/window_program.h"

#include <QApplication>
#include <QEventLoop>
#include <memory>
#include <utility>

#include "app/window/main_window.h"
#include "base/clock.h"
#include "base/program_folder.h"
#include "settings/settings_file.h"

namespace arrevance {

int RunWindow(ProgramSetting setting) {
  auto steps = std::make_unique<ProgramSteps>(std::move(setting));
  MessageBoxSink& boxes = steps->message_boxes();
  frmMain window(std::move(steps));

  window.Load();
  if (window.has_ended()) return window.exit_status();
  // The window alone says when the program ends, and with what status.
  QEventLoop loop;
  QObject::connect(&window, &frmMain::ended, &loop, [&loop](int status) { loop.exit(status); });
  boxes.SetParentWindow(&window);
  window.show();
  return loop.exec();
}

int RunWindowProgram(int& argc, char** argv, std::optional<std::string> database) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // The installed desktop entry, whose icon the window system shows.
  QGuiApplication::setDesktopFileName(QStringLiteral("arrevance"));
  const SystemClock clock;
  return RunWindow(ProgramSetting{clock, ProgramFolder(), LoadSettings(), {}, std::move(database)});
}

}  // namespace arrevance
