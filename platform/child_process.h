// ChildProcess: a helper program run with an open file handed to it, its
// standard input, output and error each on a pipe to or from this process
// (what this side writes is all the child reads: its requests). Nothing
// else of this process is inherited. The child is
// watched from here (its output, its resident memory, its end) and killed
// from here; on Windows it belongs to a job that ends it when this process
// ends, is handed a handle to this process to watch as well (a job's end is
// not enforced everywhere: EndWithParent in platform/sandbox.h), starts
// detached from any console, and a crash of it never shows a dialog.
//
// The child is confined (platform/sandbox.h): on POSIX it confines itself;
// on Windows it runs under a restricted token (no privileges, low
// integrity) in a job that holds one process and keeps it off the desktop,
// each where the system allows it (confinement_gaps says what it did not).
#ifndef ARREVANCE_PLATFORM_CHILD_PROCESS_H_
#define ARREVANCE_PLATFORM_CHILD_PROCESS_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/read_only_file.h"

namespace arrevance::platform {

enum class StartError {
  kNone,
  kCannotStart,  // no such program, or not one that can be run
  kNoResources,  // no pipe, process or handle could be had
};

// Limits the system itself enforces on the child, where it can (a Windows
// job: Wine does not enforce them). 0 means none. The POSIX child sets its
// own (LimitThisProcess).
struct ChildLimits {
  std::uint64_t address_space_bytes = 0;
  std::uint64_t cpu_seconds = 0;
};

// How a child ended.
struct ChildEnd {
  // True when it exited by itself; status is then its exit status.
  // False when it was ended by a signal, a crash or a kill.
  bool exited = false;
  std::uint32_t status = 0;
};

// What a wait found.
struct Readiness {
  bool output = false;  // the output pipe has bytes, or has ended
  bool errors = false;  // the same for the error pipe
  bool failed = false;  // the wait itself failed
};

class ChildProcess {
 public:
  // Starts program. Its command line is the program, then the text that
  // names file in the child (ReadOnlyFile::FromChildArgument), then
  // arguments. Never throws; on failure the result is not started() and
  // error says why.
  static std::unique_ptr<ChildProcess> Start(const std::filesystem::path& program, const ReadOnlyFile& file,
                                             const std::vector<std::string>& arguments, const ChildLimits& limits,
                                             StartError& error);

  virtual ~ChildProcess() = default;

  // Writes all of data to the child's standard input; false when the child
  // is gone or its input is closed. Never raises a signal.
  virtual bool WriteInput(const char* data, std::size_t size) = 0;
  // Closes the child's standard input: it reads its end.
  virtual void CloseInput() = 0;

  // Waits at most timeout for either pipe (one still open) to be ready.
  virtual Readiness Wait(std::chrono::milliseconds timeout) = 0;

  // Reads what the output pipe (errors: the error pipe) holds, without
  // blocking: the number of bytes, 0 at its end, -1 when nothing is there
  // yet, -2 on failure. After its end a pipe is closed.
  virtual long ReadOutput(unsigned char* out, std::size_t size) = 0;
  virtual long ReadErrors(unsigned char* out, std::size_t size) = 0;
  virtual bool errors_open() const = 0;

  // The child's resident size in bytes; nullopt when it cannot be had.
  virtual std::optional<std::uint64_t> ResidentBytes() const = 0;

  // Kills the child now (nothing once it has ended).
  virtual void Kill() = 0;

  // The child's end: waits for it when block, else nullopt while it runs.
  // Once it has been returned, every later call returns it again.
  virtual std::optional<ChildEnd> Reap(bool block) = 0;

  // The child's process id.
  virtual long id() const = 0;

  // What this side could not restrict of the child, and why; empty when
  // nothing is missing (on POSIX, where the child restricts itself).
  virtual const std::string& confinement_gaps() const = 0;
};

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_CHILD_PROCESS_H_
