/*
 * Starts a helper with posix_spawn and drives it from the parent's side. Start makes two pipes and
 * a socket pair, gives the child its ends as descriptors 0 to 2 with the file as 3, and keeps the
 * other ends in a PosixChild. Its owner writes requests, polls, reads what is there and reaps the
 * child. Reap stores the end in end_; once that is set, no signal, wait or memory query uses the
 * process id again, since the system may have given it to another process.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/argument_vector.h"
#include "platform/sandbox.h"

extern char** environ;

namespace arrevance::platform {
namespace {

// The pipe's size asked for: a larger pipe means fewer wake-ups.
constexpr int kPipeBytes = 1 << 20;
// Descriptors handed to the child are first moved at or above this, so
// that none of them sits where another is to go.
constexpr int kHighDescriptor = 10;
// Where the child finds the file.
constexpr int kChildFile = 3;

// This process's environment, with the variable that names it as the
// child's parent (platform/sandbox.h) in place of any such one.
std::vector<std::string> ChildEnvironment() {
  // With the "=" in the prefix, a variable whose longer name merely begins with the same text is
  // kept.
  const std::string prefix = std::string(kParentProcessVariable) + "=";
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) result.emplace_back(*entry);
  }
  result.push_back(prefix + std::to_string(::getpid()));
  return result;
}

// Gives the lowest free descriptor from kHighDescriptor up, or -1, which Start checks for all four
// copies together. The copy is close-on-exec too; the dup2 targets in the child are not.
int DupHigh(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, kHighDescriptor); }

// Leaves -1 behind, which PosixChild takes to mean closed, so a second call does nothing.
void CloseIf(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

class PosixChild final : public ChildProcess {
 public:
  // Takes over the process id and the three descriptors: nobody else may close them or wait for
  // this child.
  PosixChild(pid_t pid, int in_fd, int out_fd, int err_fd)
      : pid_(pid), in_fd_(in_fd), out_fd_(out_fd), err_fd_(err_fd) {}
  ~PosixChild() override {
    // The kill has to come before the blocking Reap: the input is still open here, so a child
    // waiting for requests would not end by itself.
    Kill();
    Reap(true);
    CloseIf(in_fd_);
    CloseIf(out_fd_);
    CloseIf(err_fd_);
  }

  bool WriteInput(const char* data, std::size_t size) override {
    // A send may take only part of the data, so the loop goes on from where it stopped. This end
    // stays blocking, so the call can wait until the child reads. On false, some of the data may
    // already have been sent.
    while (size > 0 && in_fd_ >= 0) {
      // A socket, so that a child gone away is an error here, not SIGPIPE.
      const ssize_t n = ::send(in_fd_, data, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return size == 0;
  }

  void CloseInput() override { CloseIf(in_fd_); }

  Readiness Wait(std::chrono::milliseconds timeout) override {
    Readiness result;
    // A closed pipe is -1 here, which poll skips; with both closed the call just sleeps for the
    // timeout.
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
    if (ready < 0) {
      // A wait cut short by a signal counts as nothing ready, not as a failure, so it can return
      // before the timeout.
      result.failed = errno != EINTR;
      return result;
    }
    // POLLHUP counts as ready because a pipe whose writer has gone may report only that. The read
    // that follows then finds the end and closes the descriptor, which stops later polls from
    // returning at once for it.
    constexpr short kReady = POLLIN | POLLHUP | POLLERR;
    result.output = out_fd_ >= 0 && (fds[0].revents & kReady) != 0;
    result.errors = err_fd_ >= 0 && (fds[1].revents & kReady) != 0;
    return result;
  }

  long ReadOutput(unsigned char* out, std::size_t size) override { return ReadFrom(out_fd_, out, size); }
  long ReadErrors(unsigned char* out, std::size_t size) override { return ReadFrom(err_fd_, out, size); }
  bool errors_open() const override { return err_fd_ >= 0; }

  std::optional<std::uint64_t> ResidentBytes() const override {
    if (end_) return std::nullopt;
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(pid_));
    std::FILE* statm = std::fopen(name, "re");
    if (statm == nullptr) return std::nullopt;
    unsigned long size = 0;
    unsigned long resident = 0;
    // The first two fields of statm are the total and the resident size in pages: 2560 resident
    // pages of 4096 bytes give 10485760 bytes.
    const int got = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    if (got != 2) return std::nullopt;
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return static_cast<std::uint64_t>(resident) * page;
  }

  void Kill() override {
    // Until it is reaped, a child that has exited keeps its process id, so the signal cannot reach
    // another process.
    if (!end_) ::kill(pid_, SIGKILL);
  }

  std::optional<ChildEnd> Reap(bool block) override {
    if (end_) return end_;
    int status = 0;
    for (;;) {
      const pid_t got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
      if (got == pid_) break;
      if (got == 0) return std::nullopt;
      if (errno != EINTR) {
        // The wait cannot succeed any more, for instance because there is no such child. Storing
        // an end with exited false keeps later calls from waiting again.
        end_ = ChildEnd{};
        return end_;
      }
    }
    ChildEnd end;
    // A child ended by a signal keeps the defaults, exited false and status 0.
    if (WIFEXITED(status)) {
      end.exited = true;
      end.status = static_cast<std::uint32_t>(WEXITSTATUS(status));
    }
    end_ = end;
    return end_;
  }

  long id() const override { return static_cast<long>(pid_); }

  const std::string& confinement_gaps() const override { return gaps_; }

 private:
  // Takes the member by reference so that closing at the end marks it closed; later reads then
  // return 0 again. The size must be above 0, because an empty read also returns 0 and would be
  // taken for the end.
  static long ReadFrom(int& fd, unsigned char* out, std::size_t size) {
    if (fd < 0) return 0;
    const ssize_t n = ::read(fd, out, size);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) {
      CloseIf(fd);
      return 0;
    }
    return errno == EAGAIN || errno == EINTR ? -1 : -2;
  }

  pid_t pid_;
  const std::string gaps_;
  int in_fd_;
  int out_fd_;
  int err_fd_;
  std::optional<ChildEnd> end_;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::filesystem::path& program, const ReadOnlyFile& file,
                                                  const std::vector<std::string>& arguments,
                                                  const ChildLimits& /*limits*/, StartError& error) {
  error = StartError::kNone;
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  int in_pair[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    error = StartError::kNoResources;
    return nullptr;
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    error = StartError::kNoResources;
    return nullptr;
  }
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in_pair) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[0]);
    ::close(err_pipe[1]);
    error = StartError::kNoResources;
    return nullptr;
  }
  // The child only reads its standard input; this side only writes it.
  (void)::shutdown(in_pair[0], SHUT_RD);
  (void)::shutdown(in_pair[1], SHUT_WR);
  // The system may refuse the larger pipe, which is fine.
  (void)::fcntl(out_pipe[1], F_SETPIPE_SZ, kPipeBytes);
  int child_in = DupHigh(in_pair[1]);
  int child_out = DupHigh(out_pipe[1]);
  int child_err = DupHigh(err_pipe[1]);
  int child_file = DupHigh(static_cast<int>(file.native()));
  ::close(in_pair[1]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  int in_fd = in_pair[0];
  int out_fd = out_pipe[0];
  int err_fd = err_pipe[0];

  // The child sees the program, then "3", then the caller's arguments. argv and envp point into
  // argv_text and env_text, so both must stay unchanged until the spawn is done.
  std::vector<std::string> argv_text{program.string(), std::to_string(kChildFile)};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = ArgumentVector(argv_text);
  std::vector<std::string> env_text = ChildEnvironment();
  std::vector<char*> envp = ArgumentVector(env_text);

  pid_t pid = -1;
  // Stays in place when a descriptor could not be copied, so the failure branch below cleans up
  // without a spawn having been tried.
  int spawn_error = EBADF;
  if (child_in >= 0 && child_out >= 0 && child_err >= 0 && child_file >= 0) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The actions run in the order added. Were the error pipe's end itself descriptor 1, this dup2
    // would overwrite it before the next one copied it; the high copies rule that out.
    posix_spawn_file_actions_adddup2(&actions, child_out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, child_err, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, child_file, kChildFile);
    posix_spawn_file_actions_adddup2(&actions, child_in, STDIN_FILENO);
    // Has to come last: it closes everything from 4 up, the sources of the dup2 calls included.
    posix_spawn_file_actions_addclosefrom_np(&actions, kChildFile + 1);
    // The child starts with every signal at its default and none blocked,
    // whatever this program does with them (a closed pipe must end it).
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the two signal sets above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    spawn_error = posix_spawn(&pid, argv_text[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  // A pipe ends only when its last write end is closed, so a copy kept here would hide the end of
  // the child's output from ReadFrom.
  CloseIf(child_in);
  CloseIf(child_out);
  CloseIf(child_err);
  CloseIf(child_file);
  if (spawn_error != 0) {
    error = spawn_error == EAGAIN || spawn_error == ENOMEM || spawn_error == EMFILE || spawn_error == ENFILE
                ? StartError::kNoResources
                : StartError::kCannotStart;
    CloseIf(in_fd);
    CloseIf(out_fd);
    CloseIf(err_fd);
    return nullptr;
  }
  ::fcntl(out_fd, F_SETFL, ::fcntl(out_fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(err_fd, F_SETFL, ::fcntl(err_fd, F_GETFL) | O_NONBLOCK);
  return std::make_unique<PosixChild>(pid, in_fd, out_fd, err_fd);
}

}  // namespace arrevance::platform
