// A failure that nothing below the window handles ends the program. Before it
// does, the user is shown the failure's number and description, in the form
// the error report uses for numbers: "13 - Type mismatch".
#ifndef ARREVANCE_APP_WINDOW_TOP_LEVEL_ERROR_H_
#define ARREVANCE_APP_WINDOW_TOP_LEVEL_ERROR_H_

#include <string>

#include "errors/program_error.h"

namespace arrevance {

// The failure now being handled, as a ProgramError: a ProgramError as it is,
// std::bad_alloc as 7 "Out of memory", any other exception as 51 "Internal
// error" with its own text.
// REQUIRES: called inside a catch block.
ProgramError CurrentFailure();

// number, " - ", description, and the tenancy being checked when known
// (ProgramErrorText, headless.h).
std::string ProgramErrorMessage(const ProgramError& error);

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_TOP_LEVEL_ERROR_H_
