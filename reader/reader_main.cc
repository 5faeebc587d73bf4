// arrevance-jet-reader: reads a Jet file for the program that
// started it (reader_process.h) and sends the results on standard output
// (reader_stream.h). The file comes already open, named by FILE (a
// descriptor on POSIX, a handle on Windows: platform/child_process.h).
//
//   arrevance-jet-reader FILE ADDRESS_SPACE CPU_SECONDS PATH
//
// ADDRESS_SPACE (bytes, 0 for none) and CPU_SECONDS cap this process; PATH
// names the file in messages. It then serves the requests that come on its
// standard input (the catalog, or rows of a table's columns), in order,
// each answered whole before the next is read, each from the file as it
// stands then. Before it reads a byte of the file it confines itself
// (platform/sandbox.h): from then on it can only read the file and its
// requests, allocate memory, run its decoding threads and write its
// output. It exits 0 at the end of its input, 64 for a bad command line
// or request, 65 when it cannot confine itself and 66 when its parent has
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

void Answer(const platform::ReadOnlyFile& handed, const std::string& path, const stream::Request& request,
            stream::Writer& out) {
  std::unique_ptr<JetFile> file = JetFile::OpenDescriptor(handed, path);
  if (request.verb == stream::Request::Verb::kCatalog) {
    out.WriteCatalog(file->tables());
    out.WriteEnd(0);
    return;
  }
  // A request the catalog cannot answer is the program's mistake, or the
  // file changed under it: either way not a table of this file.
  if (request.table >= file->tables().size()) throw EngineFailure(EngineErrorCode::kDamagedFile, {path});
  const TableInfo& table = file->tables()[request.table];
  std::vector<std::size_t> columns;
  std::vector<ColumnKind> kinds;
  for (const std::uint32_t column : request.columns) {
    if (column >= table.columns.size()) throw EngineFailure(EngineErrorCode::kDamagedFile, {path});
    columns.push_back(column);
    kinds.push_back(table.columns[column].kind);
  }
  const std::uint64_t before = out.rows_written();
  out.WriteTable(table);
  out.BeginRows(std::move(kinds));
  file->ReadRows(request.table, columns, out);  // rows sent as decoded
  out.WriteEnd(out.rows_written() - before);
}

// Answers one request, its failure as an error message.
void Serve(const platform::ReadOnlyFile& handed, const std::string& path, const stream::Request& request,
           stream::Writer& out) {
  DataError error;
  try {
    Answer(handed, path, request, out);
    out.Flush();
    return;
  } catch (const EngineFailure& failure) {
    error = failure.error();
  } catch (const std::bad_alloc&) {
    error = MakeEngineError(EngineErrorCode::kOutOfMemory);
  } catch (const std::exception&) {
    error = MakeEngineError(EngineErrorCode::kDamagedFile, {path});
  }
  out.WriteError(error);
  out.Flush();
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments after the program's name, as UTF-8 on every system.
  const std::vector<std::string> a = platform::CommandLineArguments(argc, argv);
  std::uint64_t address_space = 0;
  std::uint64_t cpu_seconds = 0;
  if (a.size() != 4 || !ParseNumber(a[1], &address_space) || !ParseNumber(a[2], &cpu_seconds)) {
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
  stream::Writer out(platform::kStandardOutput);
  stream::MessageSplitter requests;
  std::vector<char> chunk(4096);
  for (;;) {
    if (std::optional<stream::MessageSplitter::Message> message = requests.Next()) {
      if (message->kind != stream::Kind::kRequest) return kUsage;
      const std::optional<stream::Request> request = stream::DecodeRequest(message->body);
      if (!request) return kUsage;
      Serve(handed, path, *request, out);
      continue;
    }
    if (requests.broken()) return kUsage;
    const long n = platform::ReadFromDescriptor(platform::kStandardInput, chunk.data(), chunk.size());
    if (n <= 0) return requests.pending() == 0 && n == 0 ? 0 : kUsage;
    requests.Feed(reinterpret_cast<const std::uint8_t*>(chunk.data()), static_cast<std::size_t>(n));
  }
}
