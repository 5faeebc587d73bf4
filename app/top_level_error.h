// A failure that nothing below the program's run handles ends the program,
// in the window and without it alike. Before it does, the user is shown the
// failure's number and description, in the form the error report uses for
// numbers: "13 - Type mismatch". Here too the one message for a database
// that could not be started.
#ifndef ARREVANCE_APP_TOP_LEVEL_ERROR_H_
#define ARREVANCE_APP_TOP_LEVEL_ERROR_H_

#include <string>

#include "base/program_error.h"
#include "errors/message_sink.h"

namespace arrevance {

// The failure now being handled, as a ProgramError: a ProgramError as it is,
// std::bad_alloc as 7 "Out of memory", any other exception as 51 "Internal
// error" with its own text.
// REQUIRES: called inside a catch block.
ProgramError CurrentFailure();

// What the user is shown of a failure the program does not handle: its
// number and description ("13 - Type mismatch"), and under them, when known,
// the tenancy being checked ("While checking tenancy T1."); CR LF between.
std::string ProgramErrorText(const ProgramError& error);

// Shows ProgramErrorText(CurrentFailure()) on messages: the one handling of
// a failure at the top of a run; the caller then ends the program with
// kExitUnhandledError.
// REQUIRES: called inside a catch block.
void ShowCurrentFailure(MessageSink& messages);

// What the user is told when the database could not be started.
inline constexpr const char* kUnableToStartMessage = "Unable to start ostrelle database.";

}  // namespace arrevance

#endif  // ARREVANCE_APP_TOP_LEVEL_ERROR_H_
