// ReaderProcess is one run of the reader program (reader_main.cc): a child
// process that opens the Jet file, reads what it is asked and sends it back
// over a pipe (reader_stream.h). The reader checks what it reads, but it
// parses whatever file a user opens, damaged or hostile; should a fault in
// it still make it crash, loop or eat memory, that ends this process only,
// and the limits here make sure it ends soon:
//
//   - time: the whole run, and any stretch without a byte from the reader;
//   - memory: the reader's resident size, watched from here, and its
//     address space, capped by the reader itself where that works (not
//     under AddressSanitizer, which reserves terabytes up front);
//   - output: the bytes it may send.
//
// A reader that breaks a limit is killed. The reader gets the file as an
// already open, read-only handle, no standard input, may not create or
// grow any file, and leaves no core dump (platform/child_process.h).
#ifndef ARREVANCE_READER_READER_PROCESS_H_
#define ARREVANCE_READER_READER_PROCESS_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/read_only_file.h"
#include "reader/reader_stream.h"

namespace arrevance::jet {

struct ReaderLimits {
  // A reader silent for this long is taken as stuck.
  std::chrono::milliseconds idle_timeout{60'000};
  // One run may take this long, plus run_time_per_gib for each GiB of file.
  std::chrono::milliseconds run_time{120'000};
  std::chrono::milliseconds run_time_per_gib{600'000};
  std::uint64_t max_resident_bytes = std::uint64_t{1} << 30;
  std::uint64_t max_address_space_bytes = std::uint64_t{4} << 30;
  // The reader may send 8 bytes per byte of file plus this much.
  std::uint64_t output_allowance_bytes = std::uint64_t{64} << 20;
};

// Why a run failed.
enum class ReaderFault {
  kNone,
  kCannotStart,   // the program could not be started
  kNoResources,   // no pipe or process could be had
  kTimeout,       // too long, or silent too long
  kMemory,        // over the memory limit
  kTooMuch,       // more output than the file can hold
  kBrokenStream,  // a message that breaks the stream's rules, or the stream cut off
  kCrashed,       // ended by a signal or with a status other than 0 or 1
};

const char* ReaderFaultName(ReaderFault fault);

class ReaderProcess {
 public:
  // Starts program with the file, its limits and the arguments:
  //   program FILE ADDRESS_SPACE CPU_SECONDS ARGUMENTS...
  // (FILE names the handed-over file, ReadOnlyFile::FromChildArgument).
  // file_bytes sizes the time and output limits. Never throws; a run that
  // could not start reports its fault from Next.
  ReaderProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const platform::ReadOnlyFile& file, std::uint64_t file_bytes, const ReaderLimits& limits);
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // The next message; nullopt when the run is over, after which fault()
  // says how it ended. The message stays valid until the next call.
  std::optional<stream::MessageSplitter::Message> Next();

  // Ends the run now (kills the reader if it still runs).
  void Stop();

  ReaderFault fault() const { return fault_; }
  // The reader's exit status (0 or 1 when it ran to its end), -1 before.
  int exit_status() const { return exit_status_; }
  // The end of what the reader wrote to its standard error, for diagnostics.
  const std::string& diagnostics() const { return stderr_tail_; }
  // The reader's process id, -1 when none runs.
  long pid() const { return child_ ? child_->id() : -1; }

 private:
  void Fail(ReaderFault fault);
  void Reap(bool kill_first);
  void DrainStderr();
  bool ResidentTooLarge() const;

  std::unique_ptr<platform::ChildProcess> child_;
  bool reaped_ = false;
  ReaderLimits limits_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point last_heard_;
  std::uint64_t max_output_ = 0;
  std::uint64_t output_ = 0;
  stream::MessageSplitter splitter_;
  std::vector<std::uint8_t> chunk_;
  ReaderFault fault_ = ReaderFault::kNone;
  int exit_status_ = -1;
  bool done_ = false;
  std::string stderr_tail_;
};

// The reader program that ships with this one: beside the running program,
// or in ../libexec/arrevance/ from there.
std::filesystem::path DefaultReaderProgram();

// The name of the reader program.
inline constexpr const char* kReaderProgramName = "arrevance-jet-reader";

}  // namespace arrevance::jet

#endif  // ARREVANCE_READER_READER_PROCESS_H_
