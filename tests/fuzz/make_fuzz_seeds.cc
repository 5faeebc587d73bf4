// make-fuzz-seeds jet FOLDER     writes the seed databases of the Jet
//                                reader's target into FOLDER
// make-fuzz-seeds stream FOLDER  writes what a reader sends for each table
//                                of those databases, as inputs of the
//                                reader stream's target
#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include "jet/jet_file.h"
#include "reader/reader_stream.h"
#include "tests/fuzz/seed_databases.h"

namespace {

using namespace arrevance;

// Hands each row straight to the stream writer and keeps none itself. It holds the writer by
// reference, so the writer must outlive the sink.
class StreamSink final : public jet::RowSink {
 public:
  explicit StreamSink(jet::stream::Writer& out) : out_(out) {}
  void AddRow(std::span<const jet::Field> fields) override { out_.AddRow(fields); }

 private:
  jet::stream::Writer& out_;
};

// Writes one file per table, named after the database and the table: scratch.mdb with a table
// options gives scratch-options.stream. Each file is a complete conversation in the order catalog,
// table, rows, end, after the prefix the fuzz target strips off.
void WriteStreams(const std::filesystem::path& database, const std::filesystem::path& folder) {
  const std::unique_ptr<jet::JetFile> file = jet::JetFile::Open(database.string());
  for (std::size_t t = 0; t < file->tables().size(); ++t) {
    const jet::TableInfo& table = file->tables()[t];
    const std::filesystem::path out_path = folder / (database.stem().string() + "-" + table.name + ".stream");
    const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + out_path.string());
    // The target's own prefix: the number of column kinds, then the kinds.
    std::vector<std::size_t> columns;
    std::vector<jet::ColumnKind> kinds;
    // The target takes the column count as its first byte modulo 16. Fifteen columns survive that,
    // whereas sixteen would be read back as none, so wider tables are cut to their first fifteen.
    for (std::size_t c = 0; c < table.columns.size() && c < 15; ++c) {
      columns.push_back(c);
      kinds.push_back(table.columns[c].kind);
    }
    std::vector<unsigned char> prefix{static_cast<unsigned char>(kinds.size())};
    for (const jet::ColumnKind kind : kinds) prefix.push_back(static_cast<unsigned char>(kind));
    // A short write counts as a failure too, because a partial prefix would make the target read
    // message bytes as column kinds.
    if (::write(fd, prefix.data(), prefix.size()) != static_cast<ssize_t>(prefix.size())) {
      throw std::runtime_error("cannot write " + out_path.string());
    }
    jet::stream::Writer out(fd);
    out.WriteCatalog(file->tables());
    out.WriteTable(table);
    out.BeginRows(kinds);
    StreamSink sink(out);
    file->ReadRows(t, columns, sink);
    // The end message carries the row count, which is known only once ReadRows has passed every
    // row through the sink.
    out.WriteEnd(out.rows_written());
    out.Flush();
    ::close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Any other number of arguments leaves this empty, which matches neither mode, so argv[2] is
  // read only when it exists.
  const std::string_view what = argc == 3 ? argv[1] : "";
  if (what != "jet" && what != "stream") {
    std::cerr << "usage: make-fuzz-seeds jet|stream FOLDER\n";
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    if (what == "jet") {
      arrevance::fuzz::WritePropertySeed(folder / "property.mdb");
      arrevance::fuzz::WriteKindsSeed(folder / "kinds.mdb");
    } else {
      // The stream seeds need a database to read from. It is written into the same folder and
      // removed afterwards, so that only the streams stay there.
      const std::filesystem::path scratch = folder / "scratch.mdb";
      arrevance::fuzz::WritePropertySeed(scratch);
      WriteStreams(scratch, folder);
      std::filesystem::remove(scratch);
    }
  } catch (const std::exception& e) {
    std::cerr << "make-fuzz-seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
