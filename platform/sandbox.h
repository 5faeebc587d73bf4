// Sandbox: the powers a helper program gives up before it touches what it
// was started to parse (a file that may be damaged or hostile). Once
// confined it can still read and write the descriptors it was handed,
// allocate memory and run its own threads; it can no longer open a file,
// make a connection, start a program or look into another process. What
// confines it differs by system:
//
//   - POSIX (Linux): the process puts a seccomp filter on itself, with
//     no_new_privs; a call outside the filter's list ends the process at
//     once (SIGSYS). It also ends when its parent ends.
//   - Windows: the parent starts it under a restricted token in a job of
//     one process without access to the desktop (platform/child_process.h);
//     what is left for the process to do itself is to watch its parent on
//     a thread of its own and end when the parent ends.
#ifndef ARREVANCE_PLATFORM_SANDBOX_H_
#define ARREVANCE_PLATFORM_SANDBOX_H_

#include <optional>
#include <string>

namespace arrevance::platform {

// Makes this process end when the process that started it ends. False when
// that parent has already ended (the caller should end at once).
[[nodiscard]] bool EndWithParent();

// Confines this process for good. nullopt once it is confined; otherwise
// why it could not be (the process is then as it was, and should not go
// on). Call it once all the files it needs are open.
[[nodiscard]] std::optional<std::string> ConfineThisProcess();

// The name of the environment variable through which ChildProcess tells a
// child its parent (for EndWithParent): its process id on POSIX, on Windows
// the value of an inherited handle to it that can be waited on.
inline constexpr const char* kParentProcessVariable = "ARREVANCE_PARENT_PID";

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_SANDBOX_H_
