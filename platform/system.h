// What this program asks of the system beyond files and child processes:
// where it runs from, whether a file exists, the environment, the per-user
// state folder, the limits a helper program puts on itself and how the
// standard streams carry bytes.
#ifndef ARREVANCE_PLATFORM_SYSTEM_H_
#define ARREVANCE_PLATFORM_SYSTEM_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace arrevance::platform {

// Whether this is the Windows side of the layer (for tests whose cases
// differ between the systems).
bool IsWindows();

// The processors this process may run on (its affinity, which taskset or a
// job narrows), at least 1.
unsigned UsableProcessors();

// The program's one rule for how many threads a parallel pass runs on: one
// per usable processor, less left_to_others of them where there are more
// than two (on two the pass and the others mostly take turns), and from
// least to most.
// REQUIRES: 1 <= least <= most.
inline unsigned WorkerThreads(unsigned least, unsigned most, unsigned left_to_others) {
  assert(1 <= least && least <= most);
  const unsigned cores = UsableProcessors();
  const unsigned wanted = cores > 2 && cores > left_to_others ? cores - left_to_others : cores;
  return wanted < least ? least : (wanted > most ? most : wanted);
}

// The folder holding the running program; empty when it cannot be found.
std::filesystem::path ExecutableFolder();

// The file name of the program called name ("name", or "name.exe" on
// Windows).
std::filesystem::path ProgramFileName(std::string_view name);

// The name a program goes by in its messages, from the path it was started
// by: the file's name ("arrevance"), without ".exe" on Windows.
std::string ProgramNameOf(const std::filesystem::path& started_as);

// What a directory search for exactly utf8_path finds.
enum class FileSearch {
  kFound,         // a normal file: not a folder, not hidden, not a system file
  kNotFound,      // nothing, or something else (a folder, a hidden or system file)
  kSearchFailed,  // the search itself failed (no permission on the way, ...)
};
// REQUIRES: utf8_path holds no zero byte.
FileSearch SearchFile(std::string_view utf8_path);

// A path from UTF-8 text, and a path's UTF-8 text (on Windows a
// std::filesystem::path made from a std::string reads it in the ANSI code
// page; these never do).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// The local date and time of t.
std::tm LocalTime(std::time_t t);

// Opens path for appending bytes as they are (binary), creating it when
// missing; nullptr on failure. Only a regular file is appended to: the last
// name is never followed as a link (nor, on Windows, as a reparse point),
// and a FIFO, device or folder there is refused.
std::FILE* OpenForAppend(const std::filesystem::path& path);

// The environment variable's value as UTF-8; nullopt when it is not set.
std::optional<std::string> GetEnvironment(const std::string& name);
// Sets (or, with nullopt, removes) the variable for this process and the
// children it starts afterwards. False when the system refused.
bool SetEnvironment(const std::string& name, const std::optional<std::string>& value);

// The folder where per-user state of an application lives: on POSIX
// $XDG_STATE_HOME/posix_name, or ~/.local/state/posix_name when that is
// unset, empty or relative; on Windows %LOCALAPPDATA%\windows_name. Empty
// when none can be named.
std::filesystem::path UserStateFolder(std::string_view posix_name, std::string_view windows_name);

// A file's modification time in the system's units (FileState::modified,
// read_only_file.h) as seconds since 1970-01-01 UTC, rounded down.
std::int64_t UnixSecondsOfFileTime(std::int64_t modified);

// The folder where per-user data of an application lives: on POSIX
// $XDG_DATA_HOME/posix_name, or ~/.local/share/posix_name when that is
// unset, empty or relative; on Windows %LOCALAPPDATA%\windows_name. Empty
// when none can be named.
std::filesystem::path UserDataFolder(std::string_view posix_name, std::string_view windows_name);

// Makes folder and the folders on its way where missing; on POSIX the
// folders made are the owner's alone (0700; a profile folder is that on
// Windows already). False when the folder is not there afterwards.
bool MakePrivateFolders(const std::filesystem::path& folder);

// Renames from to to unless something is at to already, which is never
// replaced; false when it was not renamed.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes an empty file at path that only its owner can read or write (0600
// on POSIX; on Windows the profile folder's own access), unless a file is
// there already, which is left as it is. False when neither holds.
bool MakePrivateFile(const std::filesystem::path& path);
// Whether folder is one of the system's own folders for installed programs,
// where a program writes none of its files however much it may: on POSIX
// under /usr, /bin, /sbin, /lib, /lib64 or /opt; on Windows under the
// Program Files folders or the Windows folder.
bool IsSystemProgramFolder(const std::filesystem::path& folder);

// The folder of the system's own font files, for a drawing library that
// reads font files itself: on Windows the Fonts folder of the Windows
// folder; empty on POSIX, where the font configuration names them.
std::filesystem::path SystemFontFolder();

// A helper program caps itself: no core dump or crash dialog, no file
// written or grown, at most cpu_seconds of processor time and
// address_space_bytes of address space (0: no cap). Where the system lets
// the parent set a cap instead (a Windows job), that is left to the parent.
// cap_address_space false leaves the address space alone (AddressSanitizer
// reserves terabytes up front).
void LimitThisProcess(std::uint64_t address_space_bytes, std::uint64_t cpu_seconds, bool cap_address_space);

// Standard input, output and error carry bytes as they are (no "\n" to
// "\r\n").
void UseBinaryStandardStreams();

// The C library's descriptors of standard input and output.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;

// Reads at most size bytes from the C library's descriptor fd, waiting for
// them: the number read, 0 at its end, -1 on failure.
long ReadFromDescriptor(int fd, char* out, std::size_t size);

// Writes all of data to the C library's descriptor fd; false when the other
// side is gone or the write failed.
bool WriteToDescriptor(int fd, const char* data, std::size_t size);

// The program's command-line arguments after its name, as UTF-8.
// argc and argv are main's; on Windows the wide command line is used instead.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Runs program with arguments, standard input empty and standard output
// and error written to the files out and err, and waits for it. Its
// environment is environment ("NAME=value" entries); on Windows the
// variables of this process that Windows programs need (SystemRoot, ...)
// are kept too, the given ones taking their place where named alike.
// Returns the exit status (128 + the signal that ended it on POSIX, the
// exception's status on Windows), or -1 when it could not be started.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::filesystem::path& out,
               const std::filesystem::path& err);

// The numeric user and group of the named account, where the system has
// such (POSIX); nullopt otherwise.
std::optional<std::pair<unsigned, unsigned>> AccountIds(const std::string& name);

// Prepares the console, where there is one, to show UTF-8 text.
void PrepareConsole();

// The name by which a running program makes itself known to its installer,
// which does not replace the programs while one runs.
inline constexpr const char* kRunningProgramMarker = "ArrevanceRunning";

// Makes this run known by kRunningProgramMarker until the process ends: on
// Windows a named mutex, in the session's namespace and in the global one
// (an installer started elevated may look in either); elsewhere nothing.
void AnnounceRunningProgram();

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_SYSTEM_H_
