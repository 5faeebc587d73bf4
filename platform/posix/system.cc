/*
 * Answers the program's questions about its system on Linux, mostly by thin wrappers that turn a
 * failed call into false, an empty path, nullopt or -1. The functions keep no state of their own,
 * but the environment and the resource limits they change belong to the whole process. The
 * per-user folders are worked out from the environment through GetEnvironment, so an earlier
 * SetEnvironment changes them. Steps that only Windows needs have empty bodies here.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/posix/argument_vector.h"

extern char** environ;

namespace arrevance::platform {
namespace {

// Soft and hard limit get the same value, so an unprivileged process cannot raise it again later.
// A refusal is ignored and leaves the former limit in force.
void Limit(int resource, std::uint64_t value) {
  rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  (void)::setrlimit(resource, &limit);
}

}  // namespace

bool IsWindows() { return false; }

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process 0 means the caller itself. The call fails where the kernel's mask does not fit in
  // cpu_set_t; one processor is then assumed.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1u;
}

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  // The kernel keeps this link to the running executable, so the answer depends neither on argv[0]
  // nor on the working folder.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable.parent_path();
}

std::filesystem::path ProgramFileName(std::string_view name) { return std::filesystem::path(name); }

std::string ProgramNameOf(const std::filesystem::path& started_as) { return started_as.filename().string(); }

FileSearch SearchFile(std::string_view utf8_path) {
  std::error_code ec;
  // status follows links, so a link to a regular file counts as found. For a missing name ec may
  // be set too, which is why the type is tested before ec.
  const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(utf8_path), ec);
  // A missing name, or a name on the way that is not a folder, is not found;
  // any other error is a search that could not be made.
  if (status.type() == std::filesystem::file_type::not_found) return FileSearch::kNotFound;
  if (ec) return FileSearch::kSearchFailed;
  return status.type() == std::filesystem::file_type::regular ? FileSearch::kFound : FileSearch::kNotFound;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) { return std::filesystem::path(utf8); }

// A path here holds plain bytes already, so they pass through unconverted and unchecked in both
// directions.
std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

std::tm LocalTime(std::time_t t) {
  std::tm result{};
  // localtime_r fills the caller's own struct; localtime would share one buffer between threads.
  localtime_r(&t, &result);
  return result;
}

std::FILE* OpenForAppend(const std::filesystem::path& path) {
  // The last name is not followed as a link, and a FIFO does not stall the
  // open: what is there must be a regular file before a byte goes to it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  // The open descriptor is examined, not the path, so the file checked is the very one written to.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Only the open needed O_NONBLOCK; it is cleared before the stream is handed over.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "ab");
  // Once fdopen succeeds the stream owns fd and fclose closes it; after a failure fd is still ours
  // to close.
  if (file == nullptr) ::close(fd);
  return file;
}

std::optional<std::string> GetEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied at once, since a later setenv or unsetenv may invalidate getenv's pointer.
  return std::string(value);
}

bool SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  // An empty string sets the variable to nothing, while nullopt removes it. The 1 lets setenv
  // replace an existing value.
  return (value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str())) == 0;
}

std::filesystem::path SystemFontFolder() { return {}; }

std::filesystem::path UserStateFolder(std::string_view posix_name, std::string_view /*windows_name*/) {
  if (std::optional<std::string> state_home = GetEnvironment("XDG_STATE_HOME"); state_home && !state_home->empty()) {
    std::filesystem::path folder(*state_home);
    // A relative value falls through to HOME. With HOME=/home/u and the name app the result is
    // /home/u/.local/state/app; nothing is created here.
    if (folder.is_absolute()) return folder / posix_name;
  }
  const std::optional<std::string> home = GetEnvironment("HOME");
  if (!home || home->empty()) return {};
  return std::filesystem::path(*home) / ".local" / "state" / posix_name;
}

std::filesystem::path UserDataFolder(std::string_view posix_name, std::string_view /*windows_name*/) {
  if (std::optional<std::string> data_home = GetEnvironment("XDG_DATA_HOME"); data_home && !data_home->empty()) {
    std::filesystem::path folder(*data_home);
    if (folder.is_absolute()) return folder / posix_name;
  }
  const std::optional<std::string> home = GetEnvironment("HOME");
  if (!home || home->empty()) return {};
  return std::filesystem::path(*home) / ".local" / "share" / posix_name;
}

std::int64_t UnixSecondsOfFileTime(std::int64_t modified) {
  // Nanoseconds since 1970.
  constexpr std::int64_t kPerSecond = 1000000000;
  // Division truncates toward zero, so times before 1970 need their magnitude rounded up: -1 gives
  // -1, -1000000000 gives -1 and -1500000000 gives -2.
  return modified >= 0 ? modified / kPerSecond : -((-modified + kPerSecond - 1) / kPerSecond);
}

bool MakePrivateFolders(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  // mkdir makes one level, so parents come first. The recursion stops at an existing folder, at a
  // single relative name, or at the root, which is its own parent.
  if (folder.has_parent_path() && folder.parent_path() != folder && !MakePrivateFolders(folder.parent_path())) {
    return false;
  }
  // EEXIST is accepted because another process may have made the folder meanwhile; the last check
  // tells a folder from some other file of that name.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return std::filesystem::is_directory(folder, error);
}

bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The kernel tests for to and renames in one step, so no file can appear in between and be lost.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Where the file system has no such rename: a second name, which cannot
  // replace anything, then the first taken away.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  // For a moment the file has both names. If the old one cannot be removed, the new one is taken
  // back, so that false means not renamed.
  if (::unlink(from.c_str()) != 0) {
    (void)::unlink(to.c_str());
    return false;
  }
  return true;
}

bool MakePrivateFile(const std::filesystem::path& path) {
  // O_EXCL joins the test and the creation in one step, and the mode applies from the start, so
  // the file is never briefly open to others.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == EEXIST;
}

bool IsSystemProgramFolder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return false;
  // Resolves ".." by text alone, without following links: /usr/../home/x becomes /home/x.
  const std::filesystem::path normal = folder.lexically_normal();
  auto part = normal.begin();
  // The first part is the root, so the second decides. Whole parts are compared: /usr/share
  // matches, /usrlocal does not.
  if (part == normal.end() || ++part == normal.end()) return false;  // the root alone
  for (const char* system : {"usr", "bin", "sbin", "lib", "lib64", "opt"}) {
    if (*part == system) return true;
  }
  return false;
}

void LimitThisProcess(std::uint64_t address_space_bytes, std::uint64_t cpu_seconds, bool cap_address_space) {
  // For these two, 0 is a real limit of nothing; for the two below, 0 means no cap and skips the
  // call.
  Limit(RLIMIT_CORE, 0);
  Limit(RLIMIT_FSIZE, 0);
  if (cpu_seconds > 0) Limit(RLIMIT_CPU, cpu_seconds);
  if (cap_address_space && address_space_bytes > 0) Limit(RLIMIT_AS, address_space_bytes);
}

void UseBinaryStandardStreams() {}

long ReadFromDescriptor(int fd, char* out, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, out, size);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
}

bool WriteToDescriptor(int fd, const char* data, std::size_t size) {
  // write may take only part: if 4 of 10 bytes go, the next round offers the remaining 6. Size 0
  // succeeds without a call.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::filesystem::path& out,
               const std::filesystem::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens happen in the child, in this order, before the program starts; this process's own
  // streams stay as they are.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = ArgumentVector(argv_text);
  std::vector<std::string> env_text = environment;
  std::vector<char*> envp = ArgumentVector(env_text);
  int result = -1;
  pid_t pid = -1;
  // program is taken as a path, without a search of PATH. posix_spawn returns its error instead of
  // setting errno.
  if (posix_spawn(&pid, argv_text[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
    result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

std::optional<std::pair<unsigned, unsigned>> AccountIds(const std::string& name) {
  // The entry lies in storage that a later lookup may overwrite, so the ids are copied out. Null
  // covers both an unknown account and a failed lookup.
  const passwd* entry = ::getpwnam(name.c_str());
  if (entry == nullptr) return std::nullopt;
  return std::pair<unsigned, unsigned>{entry->pw_uid, entry->pw_gid};
}

void PrepareConsole() {}

void AnnounceRunningProgram() {}

}  // namespace arrevance::platform
