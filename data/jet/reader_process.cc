/*
 * Runs a reader program as a child process and hands its standard output to the caller as whole
 * messages. The constructor fixes the limits, makes the pipes and spawns the child; Next() then
 * polls both pipes, feeds the splitter and returns messages until done_ is set. The first fault
 * recorded is kept, and a failed start also sets done_, so Next() gives nothing at once. Ending a
 * run goes through Reap(), which collects the child's exit status.
 */
#include "data/jet/reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "errors/error_report.h"

extern char** environ;

namespace arrevance::jet {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkBytes = 1u << 20;
constexpr std::size_t kStderrTailBytes = 16u << 10;
constexpr auto kMemoryCheckEvery = std::chrono::milliseconds(100);
// After the reader closes its output it has this long to exit.
constexpr auto kExitGrace = std::chrono::seconds(10);
// Descriptors handed to the reader are first moved at or above this, so
// that none of them sits where another is to go.
constexpr int kHighDescriptor = 10;

// The copy is close-on-exec; the dup2 actions in the child make the inheritable ones. Gives -1 on
// failure, which the constructor checks before it spawns.
int DupHigh(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, kHighDescriptor); }

// Leaves -1 behind, so closing the same member again does nothing.
void CloseIf(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

const char* ReaderFaultName(ReaderFault fault) {
  switch (fault) {
    case ReaderFault::kNone: return "none";
    case ReaderFault::kCannotStart: return "cannot start";
    case ReaderFault::kNoResources: return "no resources";
    case ReaderFault::kTimeout: return "timeout";
    case ReaderFault::kMemory: return "memory";
    case ReaderFault::kTooMuch: return "too much output";
    case ReaderFault::kBrokenStream: return "broken stream";
    case ReaderFault::kCrashed: return "crashed";
  }
  return "unknown";
}

ReaderProcess::ReaderProcess(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments, int file_fd,
                             std::uint64_t file_bytes, const ReaderLimits& limits)
    : limits_(limits) {
  const double gib = static_cast<double>(file_bytes) / static_cast<double>(std::uint64_t{1} << 30);
  // The time allowed grows with the file: with 60 s base and 30 s per GiB, a 2 GiB file gets 120
  // s.
  const auto run_time =
      limits_.run_time + std::chrono::duration_cast<std::chrono::milliseconds>(
                             limits_.run_time_per_gib * gib);
  const Clock::time_point now = Clock::now();
  deadline_ = now + run_time;
  last_heard_ = now;
  // Eight bytes of output per byte of file, plus the allowance. For huge sizes the product is
  // replaced by a fixed bound, as it could wrap round to a small limit.
  max_output_ = limits_.output_allowance_bytes +
                (file_bytes > (UINT64_MAX >> 4) ? UINT64_MAX >> 1 : file_bytes * 8);

  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    fault_ = ReaderFault::kNoResources;
    done_ = true;
    return;
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    fault_ = ReaderFault::kNoResources;
    done_ = true;
    return;
  }
  // A larger pipe means fewer wake-ups; the system may refuse, which is fine.
  (void)::fcntl(out_pipe[1], F_SETPIPE_SZ, static_cast<int>(kChunkBytes));
  // These copies are closed again after the spawn: while this process held a write end, the read
  // end would never report end of file. The caller's file_fd itself stays open.
  int child_out = DupHigh(out_pipe[1]);
  int child_err = DupHigh(err_pipe[1]);
  int child_file = DupHigh(file_fd);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];

  // Whole seconds rounded down, plus one: 1500 ms gives 2, and a run time under a second still
  // gives 1.
  const std::string cpu_seconds =
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(run_time).count() + 1);
  std::vector<std::string> argv_text{program.string(),
                                     std::to_string(limits_.max_address_space_bytes),
                                     cpu_seconds};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  // Points into argv_text, which must stay unchanged until posix_spawn returns.
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Stands when one of the copies could not be made: the spawn is skipped and the fault becomes
  // kCannotStart.
  int spawn_error = EBADF;
  if (child_out >= 0 && child_err >= 0 && child_file >= 0) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, child_out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, child_err, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, child_file, 3);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Must come last, since it also closes the high copies that the dup2 actions read from.
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    // The reader starts with every signal at its default and none blocked,
    // whatever this program does with them (a closed pipe must end it).
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    spawn_error = posix_spawn(&pid_, argv_text[0].c_str(), &actions, &attributes, argv.data(),
                              environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  CloseIf(child_out);
  CloseIf(child_err);
  CloseIf(child_file);
  if (spawn_error != 0) {
    pid_ = -1;
    fault_ = spawn_error == EAGAIN || spawn_error == ENOMEM || spawn_error == EMFILE ||
                     spawn_error == ENFILE
                 ? ReaderFault::kNoResources
                 : ReaderFault::kCannotStart;
    done_ = true;
    CloseIf(out_fd_);
    CloseIf(err_fd_);
    return;
  }
  ::fcntl(out_fd_, F_SETFL, ::fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
  ::fcntl(err_fd_, F_SETFL, ::fcntl(err_fd_, F_GETFL) | O_NONBLOCK);
  chunk_.resize(kChunkBytes);
}

ReaderProcess::~ReaderProcess() {
  Reap(true);
  CloseIf(out_fd_);
  CloseIf(err_fd_);
}

void ReaderProcess::Stop() {
  Reap(true);
  done_ = true;
  CloseIf(out_fd_);
  CloseIf(err_fd_);
}

// The fault is set before Stop(), because Reap() would otherwise record the reader killed here as
// kCrashed.
void ReaderProcess::Fail(ReaderFault fault) {
  if (fault_ == ReaderFault::kNone) fault_ = fault;
  Stop();
}

// With kill_first, kills the child and blocks until it is collected. Without it, polls every 2 ms
// for up to kExitGrace, then kills and blocks too. Clearing pid_ makes later calls do nothing, so
// a process number the system has reused is never signalled.
void ReaderProcess::Reap(bool kill_first) {
  if (pid_ <= 0) return;
  if (kill_first) ::kill(pid_, SIGKILL);
  const Clock::time_point give_up = Clock::now() + kExitGrace;
  int status = 0;
  for (;;) {
    const pid_t got = ::waitpid(pid_, &status, kill_first ? 0 : WNOHANG);
    if (got == pid_) break;
    if (got < 0 && errno != EINTR) {
      // The child could not be waited for, so its exit is unknown and counts as a crash unless a
      // fault is already set.
      status = -1;
      break;
    }
    if (got == 0) {
      if (Clock::now() >= give_up) {
        ::kill(pid_, SIGKILL);
        kill_first = true;
        continue;
      }
      // A reader blocked on a full stderr pipe could not exit, so the pipe is emptied while
      // waiting.
      DrainStderr();
      ::usleep(2000);
    }
  }
  pid_ = -1;
  if (status >= 0 && WIFEXITED(status)) {
    exit_status_ = WEXITSTATUS(status);
    // Statuses 0 and 1 are no fault here; the caller can tell them apart by exit_status_. Other
    // statuses, and death by a signal, are crashes.
    if (exit_status_ != 0 && exit_status_ != 1 && fault_ == ReaderFault::kNone) {
      fault_ = ReaderFault::kCrashed;
    }
  } else if (fault_ == ReaderFault::kNone) {
    fault_ = ReaderFault::kCrashed;
  }
}

// Relies on the descriptor being non-blocking: the loop ends when the pipe is empty for now, and
// closes it at end of file.
void ReaderProcess::DrainStderr() {
  if (err_fd_ < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(err_fd_, buffer, sizeof buffer);
    if (n <= 0) {
      if (n == 0) CloseIf(err_fd_);
      return;
    }
    stderr_tail_.append(buffer, static_cast<std::size_t>(n));
    // Trimmed only past 32 KiB, back to the last 16 KiB, so the text is not shifted on every read.
    if (stderr_tail_.size() > 2 * kStderrTailBytes) {
      stderr_tail_.erase(0, stderr_tail_.size() - kStderrTailBytes);
    }
  }
}

// The second number in statm is the resident size in pages: 25600 pages of 4096 bytes are 100 MiB.
// If it cannot be read the answer is false, and the run goes on.
bool ReaderProcess::ResidentTooLarge() const {
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(pid_));
  std::FILE* statm = std::fopen(name, "re");
  if (statm == nullptr) return false;
  unsigned long size = 0;
  unsigned long resident = 0;
  const int got = std::fscanf(statm, "%lu %lu", &size, &resident);
  std::fclose(statm);
  if (got != 2) return false;
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return static_cast<std::uint64_t>(resident) * page > limits_.max_resident_bytes;
}

// Blocks until a message is whole or the run ends. Messages already received are given out before
// the limits are looked at, so a passed deadline does not lose them.
std::optional<stream::MessageSplitter::Message> ReaderProcess::Next() {
  Clock::time_point next_memory_check = Clock::now();
  for (;;) {
    if (done_) return std::nullopt;
    if (std::optional<stream::MessageSplitter::Message> message = splitter_.Next()) {
      return message;
    }
    if (splitter_.broken()) {
      Fail(ReaderFault::kBrokenStream);
      return std::nullopt;
    }
    Clock::time_point now = Clock::now();
    if (now >= deadline_ || now - last_heard_ >= limits_.idle_timeout) {
      Fail(ReaderFault::kTimeout);
      return std::nullopt;
    }
    if (now >= next_memory_check) {
      if (ResidentTooLarge()) {
        Fail(ReaderFault::kMemory);
        return std::nullopt;
      }
      next_memory_check = now + kMemoryCheckEvery;
    }
    // Sleeps no longer than the nearest limit. The wait is at least 1 ms, since 0.4 ms would round
    // down to 0 and make the loop spin.
    const auto until = std::min({deadline_, last_heard_ + limits_.idle_timeout, next_memory_check});
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, err_fd_ >= 0 ? 2 : 1, static_cast<int>(std::max<long>(wait, 1)));
    if (ready < 0 && errno != EINTR) {
      Fail(ReaderFault::kNoResources);
      return std::nullopt;
    }
    // A timeout or an interrupting signal goes round again, where the limits are checked.
    if (ready <= 0) continue;
    if (err_fd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) DrainStderr();
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t n = ::read(out_fd_, chunk_.data(), chunk_.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      Fail(ReaderFault::kBrokenStream);
      return std::nullopt;
    }
    if (n == 0) {
      // The reader closed its output: it has finished, one way or another.
      DrainStderr();
      Reap(false);
      // Bytes left over are a message cut short. Reap() has run first, so a crash is reported as
      // such and not as a broken stream.
      if (splitter_.pending() > 0 && fault_ == ReaderFault::kNone) {
        fault_ = ReaderFault::kBrokenStream;
      }
      done_ = true;
      CloseIf(out_fd_);
      CloseIf(err_fd_);
      // Whole messages may still wait in the splitter only if pending() was
      // zero, which means there are none: the run is over.
      return std::nullopt;
    }
    output_ += static_cast<std::uint64_t>(n);
    // Counted before the splitter is fed, so the chunk that passes the limit is not kept there.
    if (output_ > max_output_) {
      Fail(ReaderFault::kTooMuch);
      return std::nullopt;
    }
    // Only standard output counts as a sign of life; text on stderr does not put off the idle
    // timeout.
    last_heard_ = Clock::now();
    splitter_.Feed(chunk_.data(), static_cast<std::size_t>(n));
  }
}

// Looks beside this program first, then in the neighbouring libexec: for /usr/bin that is
// /usr/libexec/arrevance. If neither exists the first path is returned, and the failure shows when
// the reader is started.
std::filesystem::path DefaultReaderProgram() {
  const std::filesystem::path folder = ProgramFolder();
  if (folder.empty()) return kReaderProgramName;
  std::error_code ec;
  std::filesystem::path beside = folder / kReaderProgramName;
  if (std::filesystem::exists(beside, ec)) return beside;
  std::filesystem::path libexec = folder.parent_path() / "libexec" / "arrevance" / kReaderProgramName;
  if (std::filesystem::exists(libexec, ec)) return libexec;
  return beside;
}

}  // namespace arrevance::jet
