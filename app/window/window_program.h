// The program as a window: the Qt application, the main window on the
// program's real steps (settings of this process, the folder of the running
// program, the machine's clock), and the event loop until the window ends
// the program.
#ifndef ARREVANCE_APP_WINDOW_WINDOW_PROGRAM_H_
#define ARREVANCE_APP_WINDOW_WINDOW_PROGRAM_H_

namespace arrevance {

// Runs the window and returns the program's exit status (command_line.h):
// 0 after Exit or the close box, kExitNotChecked when the database could not
// be opened, kExitUnhandledError after a failure nothing handled.
// REQUIRES: HasDisplay() (display.h); argc and argv as given to main.
int RunWindowProgram(int& argc, char** argv);

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_WINDOW_PROGRAM_H_
