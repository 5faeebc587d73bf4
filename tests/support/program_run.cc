#include "tests/support/program_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/system.h"

namespace arrevance::test_support {
namespace {

// Puts the built file at target: a hard link where the file system allows
// (the Debug programs are large and every test installs them anew), a copy
// where it does not.
void LinkOrCopy(const std::filesystem::path& built, const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::create_hard_link(built, target, error);
  if (error) std::filesystem::copy_file(built, target);
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

InstalledProgram::InstalledProgram(const std::filesystem::path& folder)
    : folder_(folder), program_(folder / platform::ProgramFileName("arrevance")) {
  LinkOrCopy(ARREVANCE_PROGRAM, program_);
  LinkOrCopy(ARREVANCE_JET_READER, folder / platform::ProgramFileName("arrevance-jet-reader"));
  // The DLLs the Windows program loads from its own folder (Qt's and the
  // C++ runtime's) come along; there are none beside the Linux program.
  const std::filesystem::path built_folder = std::filesystem::path(ARREVANCE_PROGRAM).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(built_folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".dll") continue;
    LinkOrCopy(entry.path(), folder / entry.path().filename());
  }
}

ProgramRun InstalledProgram::Run(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& prefix) const {
  return Spawn(arguments, prefix, folder_ / "none.reg");
}

ProgramRun InstalledProgram::RunInLocale(const std::vector<std::string>& arguments, const std::string& locale,
                                         const std::vector<std::string>& prefix) const {
  return Spawn(arguments, prefix, folder_ / "none.reg", locale);
}

ProgramRun InstalledProgram::RunWithSettings(const std::vector<std::string>& arguments,
                                             const std::filesystem::path& registry) const {
  return Spawn(arguments, {}, registry);
}

ProgramRun InstalledProgram::Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& prefix,
                                   const std::filesystem::path& registry, const std::string& locale) const {
  // A name of each run's own: Wine may let go of a finished program's
  // handles a moment after it has ended.
  static int runs = 0;
  ++runs;
  const std::filesystem::path out = folder_ / ("run-out-" + std::to_string(runs) + ".txt");
  const std::filesystem::path err = folder_ / ("run-err-" + std::to_string(runs) + ".txt");
  std::vector<std::string> argv_text = prefix;
  argv_text.push_back(program_.string());
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  const std::filesystem::path program = argv_text.front();
  argv_text.erase(argv_text.begin());

  // The state folder (the log's fallback) of each system inside the folder.
  std::vector<std::string> env_text = {"ARREVANCE_REGISTRY=" + registry.string(),
                                       "WINEPREFIX=" + (folder_ / "no-wine").string(),
                                       "LC_ALL=" + locale,
                                       "HOME=" + folder_.string(),
                                       "XDG_STATE_HOME=" + (folder_ / "state").string(),
                                       "LOCALAPPDATA=" + (folder_ / "state").string(),
                                       "PATH=/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const std::optional<std::string> value = platform::GetEnvironment(name)) {
      env_text.push_back(std::string(name) + "=" + *value);
    }
  }

  ProgramRun run;
  run.status = platform::RunProgram(program, argv_text, env_text, out, err);
  run.out = Slurp(out);
  run.err = Slurp(err);
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  std::filesystem::remove(err, ignored);
  // Under Wine a removed file can stay listed for a moment while the ended
  // program's handles are let go; the folder's removal (remove_tree.h) takes
  // that in its stride.
  return run;
}

bool NobodyIds(unsigned* uid, unsigned* gid) {
  const std::optional<std::pair<unsigned, unsigned>> ids = platform::AccountIds("nobody");
  if (!ids) return false;
  *uid = ids->first;
  *gid = ids->second;
  return true;
}

std::filesystem::path FindOnPath(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    std::error_code error;
    const auto status = std::filesystem::status(candidate, error);
    constexpr auto kRunnable =
        std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec;
    if (!error && std::filesystem::is_regular_file(status) &&
        (status.permissions() & kRunnable) != std::filesystem::perms::none) {
      return candidate;
    }
  }
  return {};
}

}  // namespace arrevance::test_support
