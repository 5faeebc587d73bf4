#include "platform/sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace arrevance::platform {
namespace {

// The calls a confined process may make without condition:
//   reading its descriptors and learning their size ... pread64 read fstat
//       newfstatat close (a stat by path gives no content and no descriptor)
//   writing its pipes ................................. write writev
//   memory ............................................ brk mmap munmap mremap
//       mprotect madvise
//   its own threads (with clone below) ................ futex set_robust_list
//       rseq rt_sigprocmask sched_getaffinity sched_yield gettid getpid
//       clock_gettime clock_nanosleep nanosleep sigaltstack exit
//   signals to itself and the way out ................. rt_sigaction
//       rt_sigreturn restart_syscall exit_group
// A name the system does not know is passed over (rseq on an older one).
constexpr std::initializer_list<const char*> kAllowed = {
    "pread64",
    "read",
    "fstat",
    "newfstatat",
    "close",
    "write",
    "writev",
    "brk",
    "mmap",
    "munmap",
    "mremap",
    "mprotect",
    "madvise",
    "futex",
    "set_robust_list",
    "rseq",
    "rt_sigprocmask",
    "sched_getaffinity",
    "sched_yield",
    "gettid",
    "getpid",
    "clock_gettime",
    "clock_nanosleep",
    "nanosleep",
    "sigaltstack",
    "exit",
    "rt_sigaction",
    "rt_sigreturn",
    "restart_syscall",
    "exit_group",
};

// The sanitizers' run-time makes calls of its own in the process: a pipe to
// test whether memory can be read (it writes the memory into it).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ARREVANCE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ARREVANCE_SANITIZED 1
#endif
#if defined(ARREVANCE_SANITIZED)
constexpr std::initializer_list<const char*> kSanitizerCalls = {"pipe2", "pipe"};
#else
constexpr std::initializer_list<const char*> kSanitizerCalls = {};
#endif

// A new thread shares everything with this process; anything else clone
// makes (a new process) is refused.
constexpr scmp_datum_t kThreadFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM;

// A condition on argument arg (libseccomp's SCMP_A0... macros are C99
// compound literals). For SCMP_CMP_MASKED_EQ, a is the mask and b the value.
scmp_arg_cmp Argument(unsigned arg, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
  return scmp_arg_cmp{arg, op, a, b};
}

std::string Failed(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error < 0 ? -error : error);
}

class Filter {
 public:
  Filter() : context_(seccomp_init(SCMP_ACT_KILL_PROCESS)) {
    // Kernels that turn the store-bypass (SSB) mitigation on for every
    // filtered process by default would slow the reader's decoding for
    // nothing: it guards a process's memory against code running in that
    // same process, and code running in the reader could read all of its
    // memory anyway. Where the library or the kernel cannot leave it off, it
    // stays on.
    if (context_ != nullptr) (void)seccomp_attr_set(context_, SCMP_FLTATR_CTL_SSB, 1);
    // A binary tree of the calls rather than a list, the calls the reader
    // makes by the hundred thousand first.
    if (context_ != nullptr) (void)seccomp_attr_set(context_, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    for (const char* hot : {"pread64", "futex", "write"}) {
      const int number = seccomp_syscall_resolve_name(hot);
      if (context_ != nullptr && number != __NR_SCMP_ERROR) {
        (void)seccomp_syscall_priority(context_, number, 255);
      }
    }
  }
  ~Filter() {
    if (context_ != nullptr) seccomp_release(context_);
  }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  bool valid() const { return context_ != nullptr; }

  // Allows the named call under the conditions given. 0 when done (or
  // when the name is unknown here), else the library's error.
  int Allow(const char* name, std::initializer_list<scmp_arg_cmp> conditions = {}) {
    const int number = seccomp_syscall_resolve_name(name);
    if (number == __NR_SCMP_ERROR) return 0;
    return seccomp_rule_add_array(context_, SCMP_ACT_ALLOW, number, static_cast<unsigned>(conditions.size()),
                                  conditions.begin());
  }

  int Answer(const char* name, int error) {
    const int number = seccomp_syscall_resolve_name(name);
    if (number == __NR_SCMP_ERROR) return 0;
    return seccomp_rule_add(context_, SCMP_ACT_ERRNO(static_cast<std::uint32_t>(error)), number, 0);
  }

  int Load() { return seccomp_load(context_); }

 private:
  scmp_filter_ctx context_;
};

// The rules beyond the plain list; the first failure's code, or 0.
int AddConditionalRules(Filter& filter) {
  const auto self = static_cast<scmp_datum_t>(::getpid());
  for (const int rc : {
           // Threads only.
           filter.Allow("clone", {Argument(0, SCMP_CMP_MASKED_EQ, kThreadFlags, kThreadFlags)}),
           // clone3 hides its flags from the filter: the C library then
           // falls back to clone.
           filter.Answer("clone3", ENOSYS),
           // No file is opened: the C library's own look-ups (its memory
           // allocator reads /proc/sys/vm/overcommit_memory when it gives a
           // thread's heap back) are answered as denied, and it goes on.
           filter.Answer("open", EACCES),
           filter.Answer("openat", EACCES),
           // The descriptor's flags and a copy of it, nothing more.
           filter.Allow("fcntl", {Argument(1, SCMP_CMP_EQ, F_GETFD)}),
           filter.Allow("fcntl", {Argument(1, SCMP_CMP_EQ, F_GETFL)}),
           filter.Allow("fcntl", {Argument(1, SCMP_CMP_EQ, F_DUPFD_CLOEXEC)}),
           // A signal to itself (abort) only.
           filter.Allow("tgkill", {Argument(0, SCMP_CMP_EQ, self)}),
       }) {
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

bool EndWithParent() {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
  // The parent may have ended before the call: then this process already
  // has another parent, and the signal will never come.
  const char* named = std::getenv(kParentProcessVariable);
  if (named == nullptr) return ::getppid() != 1;
  long parent = 0;
  const std::string_view text(named);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parent);
  if (ec != std::errc() || end != text.data() + text.size()) return ::getppid() != 1;
  return ::getppid() == static_cast<pid_t>(parent);
}

std::optional<std::string> ConfineThisProcess() {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Failed("no_new_privs", errno);
  Filter filter;
  if (!filter.valid()) return std::string("seccomp: no filter could be made");
  for (const char* name : kSanitizerCalls) {
    if (const int rc = filter.Allow(name); rc != 0) return Failed(name, rc);
  }
  for (const char* name : kAllowed) {
    if (const int rc = filter.Allow(name); rc != 0) return Failed(name, rc);
  }
  if (const int rc = AddConditionalRules(filter); rc != 0) return Failed("seccomp rule", rc);
  if (const int rc = filter.Load(); rc != 0) return Failed("seccomp", rc);
  return std::nullopt;
}

}  // namespace arrevance::platform
