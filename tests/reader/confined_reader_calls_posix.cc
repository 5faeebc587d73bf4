#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/reader/confined_reader_calls.h"

extern char** environ;

namespace arrevance::test_support {
namespace {

[[noreturn]] void End(bool made) { std::_Exit(made ? kCallMade : kCallRefused); }

}  // namespace

//   open     opens /etc/hostname (refused: EACCES)
//   thread   starts a thread and joins it (the decoding threads' way)
//   socket   makes a socket
//   execve   runs /bin/true in its place
//   fork     starts a copy of itself
//   spawn    starts /bin/true beside itself (posix_spawn)
//   ptrace   asks to be traced
//   kill     sends its parent signal 0
//   wait     waits for ever (for a test that ends its parent)
void MakeCall(std::string_view name) {
  if (name == "wait") {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (name == "open") {
    const int fd = ::open("/etc/hostname", O_RDONLY | O_CLOEXEC);
    End(fd >= 0 || errno != EACCES);
  }
  if (name == "thread") {
    bool ran = false;
    std::thread thread([&] { ran = true; });
    thread.join();
    End(ran);
  }
  if (name == "socket") End(::socket(AF_UNIX, SOCK_STREAM, 0) >= 0);
  if (name == "execve") {
    char* const argv[] = {const_cast<char*>("true"), nullptr};
    ::execve("/bin/true", argv, environ);
    End(false);
  }
  if (name == "fork") {
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    End(child > 0);
  }
  if (name == "spawn") {
    char* const argv[] = {const_cast<char*>("true"), nullptr};
    pid_t child = -1;
    End(::posix_spawn(&child, "/bin/true", nullptr, nullptr, argv, environ) == 0);
  }
  if (name == "ptrace") End(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0);
  if (name == "kill") End(::kill(::getppid(), 0) == 0);
  std::_Exit(kCallBadRequest);
}

}  // namespace arrevance::test_support
