// A reader program that misbehaves on purpose, for the tests of the
// isolation around the real one. It takes the real reader's command line,
// answers the catalog truthfully (from the file on descriptor 3), and in
// the phase named by FAKE_READER_PHASE ("catalog" or "rows", the default)
// does what FAKE_READER_MODE says:
//
//   crash     dies of a segmentation fault
//   hang      says nothing and never ends
//   chatter   writes to standard error without end, nothing else
//   hog       takes memory without end
//   garbage   writes random bytes and exits 0
//   cut       writes half a message and exits 0
//   no-end    sends its answer without the end message and exits 0
//   bad-error ends with an error number no reader gives
//   huge      announces a message longer than any allowed
//   endless   sends valid rows without end
//   status    sends a whole, valid answer and exits 7
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/jet/jet_file.h"
#include "data/jet/reader_stream.h"

namespace {

using namespace arrevance;
using namespace arrevance::jet;

std::string_view Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

[[noreturn]] void Misbehave(std::string_view mode, stream::Writer& out) {
  if (mode == "crash") {
    std::raise(SIGSEGV);
  } else if (mode == "hang") {
    for (;;) ::pause();
  } else if (mode == "chatter") {
    for (;;) (void)!::write(2, "warning: page does not match\n", 29);
  } else if (mode == "hog") {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (;;) {
      blocks.emplace_back(new char[1 << 20]);
      std::memset(blocks.back().get(), 1, 1 << 20);
    }
  } else if (mode == "garbage") {
    std::mt19937 random(1);
    std::vector<char> bytes(100000);
    for (char& b : bytes) b = static_cast<char>(random());
    (void)!::write(1, bytes.data(), bytes.size());
    std::_Exit(0);
  } else if (mode == "cut") {
    const char half[] = {'Z', 8, 0, 0, 0, 1, 2};
    (void)!::write(1, half, sizeof half);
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
    const char header[] = {'R', '\xff', '\xff', '\xff', '\x7f'};
    (void)!::write(1, header, sizeof header);
    for (;;) ::pause();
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 64;
  const std::string path = argv[3];
  const std::string_view verb = argv[4];
  const std::string_view mode = Env("FAKE_READER_MODE", "");
  const std::string_view phase = Env("FAKE_READER_PHASE", "rows");
  stream::Writer out(STDOUT_FILENO);
  const std::unique_ptr<JetFile> file = JetFile::OpenDescriptor(3, path);
  if (verb == "catalog") {
    if (phase == "catalog") Misbehave(mode, out);
    out.WriteCatalog(file->tables());
    out.WriteEnd(0);
    out.Flush();
    return 0;
  }
  const std::size_t table = std::strtoul(argv[5], nullptr, 10);
  std::vector<std::size_t> columns;
  std::vector<ColumnKind> kinds;
  for (int i = 6; i < argc; ++i) {
    columns.push_back(std::strtoul(argv[i], nullptr, 10));
    kinds.push_back(file->tables()[table].columns[columns.back()].kind);
  }
  out.WriteTable(file->tables()[table]);
  out.BeginRows(kinds);
  Sink sink(out);
  file->ReadRows(table, columns, sink);
  if (mode == "endless") {
    for (;;) out.AddRow(sink.last_);
  }
  if (mode == "status") {
    out.WriteEnd(out.rows_written());
    out.Flush();
    return 7;
  }
  if (phase == "rows") Misbehave(mode, out);
  out.WriteEnd(out.rows_written());
  out.Flush();
  return 0;
}
