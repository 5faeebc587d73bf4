// ReaderProcess is one run of the reader program (reader_main.cc): a child
// process that opens the Jet file and serves requests for it (the catalog,
// the rows of a table), one after the other, each answer sent back over a
// pipe (reader_stream.h). The reader checks what it reads, but it parses
// whatever file a user opens, damaged or hostile; should a fault in it
// still make it crash, loop or eat memory, that ends this process only, and
// the limits here make sure it ends soon. Each request has its own:
//
//   - time: the whole answer, and any stretch without a byte from the reader;
//   - output: the bytes it may send;
//
// and the process as a whole is watched for memory: its resident size,
// from here, while a request is answered, and its address space, capped by
// the reader itself where that works (not under AddressSanitizer, which
// reserves terabytes up front). Its processor time is capped by the system
// at requests_per_reader requests' worth (ReaderLimits): a caller starts a
// fresh reader after that many.
//
// A reader that breaks a limit is killed, and so is one that ends or breaks
// its stream in the middle of an answer; the request fails with the fault,
// and the process serves no more. The reader gets the file as an already
// open, read-only handle, its requests on its standard input, may not
// create or grow any file, and leaves no core dump (platform/child_process.h).
//
// Thread-safety: none; one thread uses a ReaderProcess.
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
  // Requests one reader serves before a fresh one is started (its
  // processor time is capped at this many requests' run time).
  int requests_per_reader = 16;
};

// Why a run failed.
enum class ReaderFault {
  kNone,
  kCannotStart,   // the program could not be started
  kNoResources,   // no pipe or process could be had
  kTimeout,       // too long, or silent too long
  kMemory,        // over the memory limit
  kTooMuch,       // more output than the file can hold
  kBrokenStream,  // a message that breaks the stream's rules, the stream cut off, or a request not taken
  kCrashed,       // ended by a signal or with a status other than 0 or 1
};

const char* ReaderFaultName(ReaderFault fault);

class ReaderProcess {
 public:
  // Starts program with the file and its limits:
  //   program FILE ADDRESS_SPACE CPU_SECONDS PATH
  // (FILE names the handed-over file, ReadOnlyFile::FromChildArgument; PATH
  // names it in the reader's messages). file_bytes sizes each request's
  // time and output limits. Never throws; a reader that could not start
  // says so in fault().
  ReaderProcess(const std::filesystem::path& program, const std::string& path, const platform::ReadOnlyFile& file,
                std::uint64_t file_bytes, const ReaderLimits& limits);
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // Whether the reader can take a request: it runs, has broken no limit,
  // has answered every request it was sent and has sent nothing since.
  bool ready();

  // Sends request, with a fresh time and output allowance. A reader that
  // cannot take it has ended or will be silent: Next says so.
  // REQUIRES: ready()
  void Send(const stream::Request& request);

  // The next message of the request's answer; nullopt once its error or end
  // message has been given, or when the run is over, after which fault()
  // says how it ended. The message stays valid until the next call.
  std::optional<stream::MessageSplitter::Message> Next();

  // Ends the run now (kills the reader if it still runs).
  void Stop();

  ReaderFault fault() const { return fault_; }
  // The reader's exit status once it has ended by itself, -1 before.
  int exit_status() const { return exit_status_; }
  // The end of what the reader wrote to its standard error, for diagnostics.
  const std::string& diagnostics() const { return stderr_tail_; }
  // The reader's process id, -1 when none runs.
  long pid() const { return child_ ? child_->id() : -1; }
  // The requests sent to this reader.
  int requests() const { return requests_; }

 private:
  void Fail(ReaderFault fault);
  void Reap(bool kill_first);
  void DrainStderr();
  bool ResidentTooLarge() const;

  std::unique_ptr<platform::ChildProcess> child_;
  bool reaped_ = false;
  ReaderLimits limits_;
  std::chrono::milliseconds run_time_{0};  // of one request
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point last_heard_;
  std::uint64_t max_output_ = 0;  // of one request
  std::uint64_t output_ = 0;
  stream::MessageSplitter splitter_;
  ReaderFault fault_ = ReaderFault::kNone;
  int exit_status_ = -1;
  bool done_ = false;       // the run is over
  bool answering_ = false;  // a request was sent and its answer is not whole yet
  int requests_ = 0;
  std::string stderr_tail_;
};

// The reader program that ships with this one: beside the running program,
// or in ../libexec/arrevance/ from there.
std::filesystem::path DefaultReaderProgram();

// The name of the reader program.
inline constexpr const char* kReaderProgramName = "arrevance-jet-reader";

}  // namespace arrevance::jet

#endif  // ARREVANCE_READER_READER_PROCESS_H_
