// The program as a window: the main window on the program's steps, run until
// it ends the program. RunWindowProgram is the whole program (the Qt
// application, this process's settings, the folder of the running program,
// the machine's clock); RunWindow is the same inside a running application,
// on the setting given, which is how the tests run the program.
#ifndef ARREVANCE_APP_WINDOW_WINDOW_PROGRAM_H_
#define ARREVANCE_APP_WINDOW_WINDOW_PROGRAM_H_

#include <optional>
#include <string>

#include "app/window/program_steps.h"

namespace arrevance {

// Loads the window, shows it and handles events until the window ends the
// program; returns the exit status (command_line.h): 0 after Exit or the
// close box, kExitNotChecked when the database could not be opened,
// kExitUnhandledError after a failure nothing handled.
// REQUIRES: a QApplication exists.
int RunWindow(ProgramSetting setting);

// Runs the program's window and returns the exit status as RunWindow; on
// database when one is named (the settings are then not consulted).
// REQUIRES: HasDisplay() (display.h); argc and argv as given to main.
int RunWindowProgram(int& argc, char** argv, std::optional<std::string> database = std::nullopt);

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_WINDOW_PROGRAM_H_
