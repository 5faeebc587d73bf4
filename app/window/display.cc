/*
 * Answers from two sources: the environment functions scan one list of variables, while
 * CanReachDisplay forks a child that really starts Qt and takes the answer from its exit status.
 * The child leaves with 0 once the application object exists and with 1 on Qt's fatal message; the
 * parent polls until it ends or the deadline passes.
 */
#include "app/window/display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QtGlobal>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace arrevance {

namespace {

constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// In the child: Qt's fatal message about a platform it cannot start ends
// the child quietly instead of aborting it (no core dump, no crash report).
void EndOnFatal(QtMsgType type, const QMessageLogContext& /*context*/, const QString& /*message*/) {
  if (type == QtFatalMsg) ::_exit(1);
}

}  // namespace

bool HasDisplay(const EnvironmentReader& getenv) {
  for (const char* name : kDisplayVariables) {
    const char* value = getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool HasDisplay() {
  return HasDisplay([](const char* name) { return std::getenv(name); });
}

std::string NamedDisplay(const EnvironmentReader& getenv) {
  std::string named;
  for (const char* name : kDisplayVariables) {
    const char* value = getenv(name);
    if (value == nullptr || *value == '\0') continue;
    if (!named.empty()) named += ", ";
    named += std::string(name) + "=" + value;
  }
  return named;
}

bool CanReachDisplay(int argc, char** argv, std::chrono::milliseconds timeout) {
  const pid_t child = ::fork();
  if (child < 0) return true;  // cannot tell: let Qt try
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    qInstallMessageHandler(EndOnFatal);
    // Qt takes argc by reference and may remove the options it knows; the child works on its own
    // copy, as it does for argv after the fork. Leaving by _exit then skips the exit handlers and
    // unflushed stream buffers inherited from the parent.
    int child_argc = argc;
    QGuiApplication application(child_argc, argv);
    ::_exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      // Reaps the killed child, so that no zombie stays behind; a wait interrupted by a signal is
      // repeated.
      while (::waitpid(child, &status, 0) < 0) {
      }
      return false;
    }
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
  // A child ended by a signal has no exit code and counts as not reached.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace arrevance
