#include "app/window/window_program.h"

#include <QApplication>
#include <QCoreApplication>
#include <memory>
#include <utility>

#include "app/window/main_window.h"
#include "app/window/program_steps.h"
#include "errors/clock.h"
#include "errors/error_report.h"
#include "settings/settings_file.h"

namespace arrevance {

int RunWindowProgram(int& argc, char** argv) {
  QApplication application(argc, argv);
  // The window alone says when the program ends, and with what status.
  QApplication::setQuitOnLastWindowClosed(false);

  const SystemClock clock;
  auto steps = std::make_unique<ProgramSteps>(ProgramSetting{clock, ProgramFolder(), LoadSettings(), {}});
  MessageBoxSink& boxes = steps->message_boxes();
  frmMain window(std::move(steps));

  window.Load();
  if (window.hasEnded()) return window.exitStatus();
  QObject::connect(&window, &frmMain::ended, &application, [](int status) { QCoreApplication::exit(status); });
  boxes.SetParentWindow(&window);
  window.show();
  return QApplication::exec();
}

}  // namespace arrevance
