#include "tests/support/program_run.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

extern char** environ;

namespace arrevance::testing {
namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

InstalledProgram::InstalledProgram(const std::filesystem::path& folder)
    : folder_(folder), program_(folder / "arrevance") {
  std::filesystem::copy_file(ARREVANCE_PROGRAM, program_);
  std::filesystem::copy_file(ARREVANCE_JET_READER, folder / "arrevance-jet-reader");
}

ProgramRun InstalledProgram::Run(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& prefix) const {
  return Spawn(arguments, prefix, folder_ / "none.reg");
}

ProgramRun InstalledProgram::RunWithSettings(const std::vector<std::string>& arguments,
                                             const std::filesystem::path& registry) const {
  return Spawn(arguments, {}, registry);
}

ProgramRun InstalledProgram::Spawn(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& prefix,
                                   const std::filesystem::path& registry) const {
  const std::filesystem::path out = folder_ / "run-out.txt";
  const std::filesystem::path err = folder_ / "run-err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);

  std::vector<std::string> argv_text = prefix;
  argv_text.push_back(program_.string());
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text = {
      "ARREVANCE_REGISTRY=" + registry.string(),
      "WINEPREFIX=" + (folder_ / "no-wine").string(), "LC_ALL=C", "HOME=" + folder_.string(),
      "XDG_STATE_HOME=" + (folder_ / "state").string(), "PATH=/usr/bin:/bin"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("ASAN_") || entry.starts_with("UBSAN_") || entry.starts_with("LSAN_")) {
      env_text.emplace_back(entry);
    }
  }
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  ProgramRun run;
  pid_t pid = -1;
  if (posix_spawn(&pid, argv_text[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = Slurp(out);
  run.err = Slurp(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

bool NobodyIds(unsigned* uid, unsigned* gid) {
  const passwd* entry = ::getpwnam("nobody");
  if (entry == nullptr) return false;
  *uid = entry->pw_uid;
  *gid = entry->pw_gid;
  return true;
}

std::filesystem::path FindOnPath(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace arrevance::testing
