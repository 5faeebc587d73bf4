/*
 * Turns the exception being handled into a ProgramError, that into text, and hands the text to the
 * message sink.
 */
#include "app/top_level_error.h"

#include <cassert>
#include <exception>
#include <new>
#include <string>

#include "errors/engine_error.h"

namespace arrevance {

ProgramError CurrentFailure() {
  const std::exception_ptr failure = std::current_exception();
  assert(failure != nullptr);
  try {
    // Throwing it again lets the handlers below sort it by type. std::bad_alloc must come before
    // std::exception, its base, or running out of memory would be reported as an internal error.
    std::rethrow_exception(failure);
  } catch (const ProgramError& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return MakeProgramError(EngineErrorCode::kProgramOutOfMemory);
  } catch (const std::exception& error) {
    return MakeProgramError(EngineErrorCode::kInternalError, {std::string(": ") + error.what()});
  } catch (...) {
    return MakeProgramError(EngineErrorCode::kInternalError);
  }
}

std::string ProgramErrorText(const ProgramError& error) {
  std::string text = std::to_string(error.number()) + " - " + error.description();
  if (!error.tenancy().empty()) text += "\r\nWhile checking tenancy " + error.tenancy() + ".";
  return text;
}

void ShowCurrentFailure(MessageSink& messages) { messages.ShowMessage(ProgramErrorText(CurrentFailure())); }

}  // namespace arrevance
