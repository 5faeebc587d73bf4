// arrevance-jet-reader: reads a Jet file for the program that
// started it (reader_process.h) and sends the result on standard output
// (reader_stream.h). The file comes already open, named by FILE (a
// descriptor on POSIX, a handle on Windows: platform/child_process.h).
//
//   arrevance-jet-reader FILE ADDRESS_SPACE CPU_SECONDS PATH catalog
//   arrevance-jet-reader FILE ADDRESS_SPACE CPU_SECONDS PATH rows TABLE COLUMN...
//
// ADDRESS_SPACE (bytes, 0 for none) and CPU_SECONDS cap this process; PATH
// names the file in messages. Before it reads a byte of the file it
// confines itself (platform/sandbox.h): from then on it can only read the
// file, allocate memory, run its decoding threads and write its output. It
// exits 0 after the end message, 1 after an error message, 64 for a bad
// command line, 65 when it cannot confine itself and 66 when its parent has
// ended.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "platform/read_only_file.h"
#include "platform/sandbox.h"
#include "platform/system.h"
#include "reader/reader_hooks.h"
#include "reader/reader_stream.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARREVANCE_READER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ARREVANCE_READER_ASAN 1
#endif

namespace {

using namespace arrevance;
using namespace arrevance::jet;

constexpr int kUsage = 64;
constexpr int kNotConfined = 65;
constexpr int kParentGone = 66;

bool ParseNumber(std::string_view text, std::uint64_t* out) {
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && p == end && !text.empty();
}

// AddressSanitizer reserves its shadow memory up front; a cap on the
// address space would break it, so there the caller's watch must do.
#if defined(ARREVANCE_READER_ASAN)
constexpr bool kCapAddressSpace = false;
#else
constexpr bool kCapAddressSpace = true;
#endif

}  // namespace

#if defined(ARREVANCE_READER_ASAN)
// LeakSanitizer stops the threads with ptrace to look for leaks at exit,
// which the confined reader may not do: its leaks are not looked for.
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off() { return 1; }
#endif

namespace {

int Read(const platform::ReadOnlyFile& handed, const std::string& path, std::string_view verb,
         const std::vector<std::uint64_t>& args, stream::Writer& out) {
  std::unique_ptr<JetFile> file = JetFile::OpenDescriptor(handed, path);
  if (verb == "catalog") {
    if (!args.empty()) return kUsage;
    out.WriteCatalog(file->tables());
    out.WriteEnd(0);
    return 0;
  }
  if (verb != "rows" || args.empty() || args[0] >= file->tables().size()) return kUsage;
  const TableInfo& table = file->tables()[args[0]];
  std::vector<std::size_t> columns;
  std::vector<ColumnKind> kinds;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] >= table.columns.size()) return kUsage;
    columns.push_back(static_cast<std::size_t>(args[i]));
    kinds.push_back(table.columns[args[i]].kind);
  }
  out.WriteTable(table);
  out.BeginRows(std::move(kinds));
  file->ReadRows(static_cast<std::size_t>(args[0]), columns, out);  // rows sent as decoded
  out.WriteEnd(out.rows_written());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments after the program's name, as UTF-8 on every system.
  const std::vector<std::string> a = platform::CommandLineArguments(argc, argv);
  std::uint64_t address_space = 0;
  std::uint64_t cpu_seconds = 0;
  if (a.size() < 5 || !ParseNumber(a[1], &address_space) || !ParseNumber(a[2], &cpu_seconds)) {
    return kUsage;
  }
  // The reader never writes a file, never leaves a core dump or shows a
  // crash dialog, and stays within the memory and processor time it was
  // given.
  platform::LimitThisProcess(address_space, cpu_seconds, kCapAddressSpace);
  platform::UseBinaryStandardStreams();
  const platform::ReadOnlyFile handed = platform::ReadOnlyFile::FromChildArgument(a[0]);
  if (!handed.valid()) return kUsage;
  if (!platform::EndWithParent()) return kParentGone;
  if (const std::optional<std::string> why = platform::ConfineThisProcess()) {
    const std::string line = "arrevance-jet-reader: cannot confine itself: " + *why + "\n";
    (void)platform::WriteToDescriptor(2, line.data(), line.size());
    return kNotConfined;
  }
  AfterReaderConfined();
  const std::string& path = a[3];
  const std::string_view verb = a[4];
  std::vector<std::uint64_t> args;
  for (std::size_t i = 5; i < a.size(); ++i) {
    std::uint64_t n = 0;
    if (!ParseNumber(a[i], &n)) return kUsage;
    args.push_back(n);
  }
  stream::Writer out(platform::kStandardOutput);
  DataError error;
  try {
    const int status = Read(handed, path, verb, args, out);
    out.Flush();
    return status;
  } catch (const EngineFailure& failure) {
    error = failure.error();
  } catch (const std::bad_alloc&) {
    error = MakeEngineError(EngineErrorCode::kOutOfMemory);
  } catch (const std::exception&) {
    error = MakeEngineError(EngineErrorCode::kDamagedFile, {path});
  }
  out.WriteError(error);
  out.Flush();
  return 1;
}
