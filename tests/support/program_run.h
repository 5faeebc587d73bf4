// The built program installed stand-alone in a temporary folder (with the
// reader program beside it), run as a user would run it, its output and
// status captured.
#ifndef ARREVANCE_TESTS_SUPPORT_PROGRAM_RUN_H_
#define ARREVANCE_TESTS_SUPPORT_PROGRAM_RUN_H_

#include <filesystem>
#include <string>
#include <vector>

namespace arrevance::test_support {

struct ProgramRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

class InstalledProgram {
 public:
  // Copies the program and the reader into folder (which must exist).
  explicit InstalledProgram(const std::filesystem::path& folder);

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& program() const { return program_; }

  // Runs the program with arguments, without settings (a stand-alone
  // installation), in the C locale. prefix comes before the program on the
  // command line (a program that runs it as another user, say).
  ProgramRun Run(const std::vector<std::string>& arguments, const std::vector<std::string>& prefix = {}) const;
  // Runs the program as Run does, in locale (LC_ALL) instead of C.
  ProgramRun RunInLocale(const std::vector<std::string>& arguments, const std::string& locale,
                         const std::vector<std::string>& prefix = {}) const;
  // Runs the program as Run does, with the settings the registry file
  // (REGEDIT4 text) holds.
  ProgramRun RunWithSettings(const std::vector<std::string>& arguments, const std::filesystem::path& registry) const;

 private:
  ProgramRun Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& prefix,
                   const std::filesystem::path& registry, const std::string& locale = "C") const;

  std::filesystem::path folder_;
  std::filesystem::path program_;
};

// The user nobody's ids, or false when there is none.
bool NobodyIds(unsigned* uid, unsigned* gid);

// A program on PATH, or empty.
std::filesystem::path FindOnPath(const std::string& name);

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_PROGRAM_RUN_H_
