#include "reader/reader_process.h"

#include <algorithm>
#include <cassert>
#include <system_error>

#include "base/program_folder.h"
#include "platform/system.h"

namespace arrevance::jet {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkBytes = 1u << 20;
constexpr std::size_t kStderrTailBytes = 16u << 10;
constexpr auto kMemoryCheckEvery = std::chrono::milliseconds(100);
// After the reader closes its output it has this long to exit.
constexpr auto kExitGrace = std::chrono::seconds(10);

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

ReaderProcess::ReaderProcess(const std::filesystem::path& program, const std::string& path,
                             const platform::ReadOnlyFile& file, std::uint64_t file_bytes, const ReaderLimits& limits)
    : limits_(limits) {
  const double gib = static_cast<double>(file_bytes) / static_cast<double>(std::uint64_t{1} << 30);
  run_time_ = limits_.run_time + std::chrono::duration_cast<std::chrono::milliseconds>(limits_.run_time_per_gib * gib);
  max_output_ = limits_.output_allowance_bytes + (file_bytes > (UINT64_MAX >> 4) ? UINT64_MAX >> 1 : file_bytes * 8);

  // The system's cap on processor time is the process's: the requests it
  // may serve, each its run time's worth.
  const auto requests = static_cast<std::uint64_t>(std::max(1, limits_.requests_per_reader));
  const auto cpu_seconds =
      requests * static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(run_time_).count() + 1);
  const std::vector<std::string> child_arguments{std::to_string(limits_.max_address_space_bytes),
                                                 std::to_string(cpu_seconds), path};
  platform::StartError error = platform::StartError::kNone;
  child_ = platform::ChildProcess::Start(program, file, child_arguments,
                                         platform::ChildLimits{limits_.max_address_space_bytes, cpu_seconds}, error);
  if (!child_) {
    fault_ = error == platform::StartError::kNoResources ? ReaderFault::kNoResources : ReaderFault::kCannotStart;
    done_ = true;
    return;
  }
}

bool ReaderProcess::ready() {
  if (done_ || answering_ || fault_ != ReaderFault::kNone || splitter_.pending() > 0) return false;
  // One that has ended by itself since its last answer takes no more.
  if (child_->Reap(false)) {
    Reap(false);
    done_ = true;
    return false;
  }
  return true;
}

void ReaderProcess::Send(const stream::Request& request) {
  assert(!done_ && !answering_);
  ++requests_;
  const Clock::time_point now = Clock::now();
  deadline_ = now + run_time_;
  last_heard_ = now;
  output_ = 0;
  answering_ = true;
  const std::string message = stream::EncodeRequest(request);
  // A reader gone already has closed its output too, or soon will: how it
  // ended is what Next reports.
  (void)child_->WriteInput(message.data(), message.size());
}

ReaderProcess::~ReaderProcess() {
  if (child_) child_->CloseInput();
  Reap(true);
}

void ReaderProcess::Stop() {
  Reap(true);
  done_ = true;
  answering_ = false;
}

void ReaderProcess::Fail(ReaderFault fault) {
  if (fault_ == ReaderFault::kNone) fault_ = fault;
  Stop();
}

void ReaderProcess::Reap(bool kill_first) {
  if (!child_ || reaped_) return;
  if (kill_first) child_->Kill();
  const Clock::time_point give_up = Clock::now() + kExitGrace;
  std::optional<platform::ChildEnd> end;
  for (;;) {
    end = child_->Reap(kill_first);
    if (end) break;
    if (Clock::now() >= give_up) {
      child_->Kill();
      kill_first = true;
      continue;
    }
    DrainStderr();
    (void)child_->Wait(std::chrono::milliseconds(2));
  }
  reaped_ = true;
  // The process has ended, but what it wrote last may still be on its way
  // through the error pipe (on Windows a pump thread delivers it): it is
  // read to the pipe's end, for a bounded time.
  const Clock::time_point drained_by = Clock::now() + kExitGrace;
  DrainStderr();
  while (child_->errors_open() && Clock::now() < drained_by) {
    (void)child_->Wait(std::chrono::milliseconds(2));
    DrainStderr();
  }
  if (end->exited) {
    exit_status_ = static_cast<int>(end->status);
    if (end->status != 0 && end->status != 1 && fault_ == ReaderFault::kNone) {
      fault_ = ReaderFault::kCrashed;
    }
  } else if (fault_ == ReaderFault::kNone) {
    fault_ = ReaderFault::kCrashed;
  }
}

void ReaderProcess::DrainStderr() {
  if (!child_) return;
  unsigned char buffer[4096];
  while (child_->errors_open()) {
    const long n = child_->ReadErrors(buffer, sizeof buffer);
    if (n <= 0) return;
    stderr_tail_.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    if (stderr_tail_.size() > 2 * kStderrTailBytes) {
      stderr_tail_.erase(0, stderr_tail_.size() - kStderrTailBytes);
    }
  }
}

bool ReaderProcess::ResidentTooLarge() const {
  const std::optional<std::uint64_t> resident = child_->ResidentBytes();
  return resident && *resident > limits_.max_resident_bytes;
}

std::optional<stream::MessageSplitter::Message> ReaderProcess::Next() {
  Clock::time_point next_memory_check = Clock::now();
  for (;;) {
    if (done_ || !answering_) return std::nullopt;
    if (std::optional<stream::MessageSplitter::Message> message = splitter_.Next()) {
      // An error or end message closes the answer.
      if (message->kind == stream::Kind::kError || message->kind == stream::Kind::kEnd) answering_ = false;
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
    const auto until = std::min({deadline_, last_heard_ + limits_.idle_timeout, next_memory_check});
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    const platform::Readiness ready = child_->Wait(std::max(wait, std::chrono::milliseconds(1)));
    if (ready.failed) {
      Fail(ReaderFault::kNoResources);
      return std::nullopt;
    }
    if (ready.errors) DrainStderr();
    if (!ready.output) continue;
    // Read straight into the stream's buffer: every byte of every table
    // passes here.
    const std::span<std::uint8_t> room = splitter_.Room(kChunkBytes);
    const long n = child_->ReadOutput(room.data(), room.size());
    if (n == -1) continue;
    if (n < 0) {
      Fail(ReaderFault::kBrokenStream);
      return std::nullopt;
    }
    if (n == 0) {
      // The reader closed its output: it has finished, one way or another.
      DrainStderr();
      Reap(false);
      if (splitter_.pending() > 0 && fault_ == ReaderFault::kNone) {
        fault_ = ReaderFault::kBrokenStream;
      }
      done_ = true;
      answering_ = false;
      // Whole messages may still wait in the splitter only if pending() was
      // zero, which means there are none: the run is over.
      return std::nullopt;
    }
    output_ += static_cast<std::uint64_t>(n);
    if (output_ > max_output_) {
      Fail(ReaderFault::kTooMuch);
      return std::nullopt;
    }
    last_heard_ = Clock::now();
    splitter_.Commit(static_cast<std::size_t>(n));
  }
}

std::filesystem::path DefaultReaderProgram() {
  const std::filesystem::path folder = ProgramFolder();
  std::filesystem::path name = platform::ProgramFileName(kReaderProgramName);
  if (folder.empty()) return name;
  std::error_code ec;
  std::filesystem::path beside = folder / name;
  if (std::filesystem::exists(beside, ec)) return beside;
  std::filesystem::path libexec = folder.parent_path() / "libexec" / "arrevance" / name;
  if (std::filesystem::exists(libexec, ec)) return libexec;
  return beside;
}

}  // namespace arrevance::jet
