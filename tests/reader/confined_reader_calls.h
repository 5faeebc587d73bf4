// The calls the reader built for the tests makes on request once it is
// confined, to show what the confinement lets through and what it stops.
// Each ends the process: with kCallMade when the call got through, with
// kCallRefused when the system answered it with a refusal, or not at all
// when the system ended the process for it.
#ifndef ARREVANCE_TESTS_READER_CONFINED_READER_CALLS_H_
#define ARREVANCE_TESTS_READER_CONFINED_READER_CALLS_H_

#include <string_view>

namespace arrevance::test_support {

inline constexpr int kCallMade = 71;
inline constexpr int kCallRefused = 72;
inline constexpr int kCallBadRequest = 73;
// The system would not say what was asked of it (the job's limits, ...).
inline constexpr int kCallUnanswered = 74;

// The calls by name (the system's side says which it knows); an unknown
// name ends the process with kCallBadRequest.
[[noreturn]] void MakeCall(std::string_view name);

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_READER_CONFINED_READER_CALLS_H_
