// A reader program that misbehaves on purpose, for the tests of the
// isolation around the real one. It takes the real reader's command line
// and requests, answers them truthfully (from the file it was handed), and
// in the phase named by FAKE_READER_PHASE ("catalog" or "rows", the
// default) does what FAKE_READER_MODE says:
//
//   crash     dies of an invalid memory access
//   hang      says nothing and never ends
//   chatter   writes to standard error without end, nothing else
//   hog       takes memory without end
//   garbage   writes random bytes and exits 0
//   cut       writes half a message and exits 0
//   no-end    sends its answer without the end message and exits 0
//   bad-error ends with an error number no reader gives
//   huge      announces a message longer than any allowed
//   endless   sends valid rows without end
//   status    sends its rows, then exits 7 without its end message
//   once      answers the first rows request, then does what
//             FAKE_READER_THEN says (one of the above) from the next on
//   probe     says on standard error whether the file it was handed and the
//             handle FAKE_READER_PROBE names (a file of kProbeBytes bytes
//             in its parent) are open in it, and exits 70
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "jet/jet_file.h"
#include "platform/read_only_file.h"
#include "platform/system.h"
#include "reader/reader_stream.h"

namespace {

using namespace arrevance;
using namespace arrevance::jet;

constexpr std::uint64_t kProbeBytes = 7777;

std::string_view Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

[[noreturn]] void Sleep() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void Write(const char* data, std::size_t size) {
  (void)platform::WriteToDescriptor(platform::kStandardOutput, data, size);
}

[[noreturn]] void Misbehave(std::string_view mode, stream::Writer& out) {
  if (mode == "crash") {
    // A store the compiler cannot see through: a real fault (SIGSEGV, or
    // an access violation on Windows).
    int* volatile nowhere = nullptr;
    *nowhere = 1;
  } else if (mode == "hang") {
    Sleep();
  } else if (mode == "chatter") {
    for (;;) std::fputs("warning: page does not match\n", stderr);
  } else if (mode == "hog") {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (;;) {
      blocks.emplace_back(new char[1 << 20]);
      std::memset(blocks.back().get(), 1, 1 << 20);
    }
  } else if (mode == "garbage") {
    out.Flush();  // what went before, then the garbage
    std::mt19937 random(1);
    std::vector<char> bytes(100000);
    for (char& b : bytes) b = static_cast<char>(random());
    Write(bytes.data(), bytes.size());
    std::_Exit(0);
  } else if (mode == "cut") {
    out.Flush();
    const char half[] = {'Z', 8, 0, 0, 0, 1, 2};
    Write(half, sizeof half);
    std::_Exit(0);
  } else if (mode == "no-end") {
    out.Flush();
    std::_Exit(0);
  } else if (mode == "bad-error") {
    DataError error;
    error.number = 1234;
    error.description = "not a reader's error";
    out.WriteError(error);
    out.Flush();
    std::_Exit(1);
  } else if (mode == "huge") {
    out.Flush();
    const char header[] = {'R', '\xff', '\xff', '\xff', '\x7f'};
    Write(header, sizeof header);
    Sleep();
  }
  std::_Exit(70);
}

class Sink final : public RowSink {
 public:
  explicit Sink(stream::Writer& out) : out_(out) {}
  void AddRow(std::span<const Field> fields) override {
    out_.AddRow(fields);
    last_.assign(fields.begin(), fields.end());
    texts_.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      texts_[i].assign(fields[i].text);
      last_[i].text = texts_[i];
    }
  }
  std::vector<Field> last_;
  std::vector<std::string> texts_;

 private:
  stream::Writer& out_;
};

// Answers one request, misbehaving where asked to.
void Answer(JetFile& file, const stream::Request& request, std::string_view mode, std::string_view phase,
            stream::Writer& out) {
  if (mode.empty()) phase = "none";  // answers truthfully
  if (request.verb == stream::Request::Verb::kCatalog) {
    if (phase == "catalog") Misbehave(mode, out);
    out.WriteCatalog(file.tables());
    out.WriteEnd(0);
    out.Flush();
    return;
  }
  const std::size_t table = request.table;
  std::vector<std::size_t> columns;
  std::vector<ColumnKind> kinds;
  for (const std::uint32_t column : request.columns) {
    columns.push_back(column);
    kinds.push_back(file.tables()[table].columns[column].kind);
  }
  const std::uint64_t before = out.rows_written();
  out.WriteTable(file.tables()[table]);
  out.BeginRows(kinds);
  Sink sink(out);
  file.ReadRows(table, columns, sink);
  if (phase == "rows" && mode == "endless") {
    for (;;) out.AddRow(sink.last_);
  }
  if (phase == "rows" && mode == "status") {
    out.Flush();
    std::_Exit(7);
  }
  if (phase == "rows") Misbehave(mode, out);
  out.WriteEnd(out.rows_written() - before);
  out.Flush();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a = platform::CommandLineArguments(argc, argv);
  if (a.size() != 4) return 64;
  platform::UseBinaryStandardStreams();
  const platform::ReadOnlyFile handed = platform::ReadOnlyFile::FromChildArgument(a[0]);
  if (Env("FAKE_READER_MODE", "") == "probe") {
    const platform::ReadOnlyFile probed = platform::ReadOnlyFile::FromChildArgument(Env("FAKE_READER_PROBE", ""));
    const std::optional<platform::FileState> state = probed.valid() ? probed.State() : std::nullopt;
    // A number in use here for something else is not the parent's file.
    const bool open = state && state->size == kProbeBytes;
    std::fprintf(stderr, "database: %s\nprobe: %s\n", handed.valid() ? "open" : "closed", open ? "open" : "closed");
    std::fflush(stderr);
    std::_Exit(70);
  }
  const std::string& path = a[3];
  std::string_view mode = Env("FAKE_READER_MODE", "");
  const std::string_view phase = Env("FAKE_READER_PHASE", "rows");
  bool once = mode == "once";
  stream::Writer out(platform::kStandardOutput);
  stream::MessageSplitter requests;
  std::vector<char> chunk(4096);
  for (;;) {
    if (std::optional<stream::MessageSplitter::Message> message = requests.Next()) {
      const std::optional<stream::Request> request = stream::DecodeRequest(message->body);
      if (message->kind != stream::Kind::kRequest || !request) return 64;
      const std::unique_ptr<JetFile> file = JetFile::OpenDescriptor(handed, path);
      const bool rows = request->verb == stream::Request::Verb::kRows;
      Answer(*file, *request, once ? "" : mode, phase, out);
      if (once && rows) {
        once = false;
        mode = Env("FAKE_READER_THEN", "");
      }
      continue;
    }
    const long n = platform::ReadFromDescriptor(platform::kStandardInput, chunk.data(), chunk.size());
    if (n <= 0) return 0;
    requests.Feed(reinterpret_cast<const std::uint8_t*>(chunk.data()), static_cast<std::size_t>(n));
  }
}
