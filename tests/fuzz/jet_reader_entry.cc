// The Jet file reader on any bytes: the bytes become an in-memory file,
// which is opened and whose every table is read in full, each column that
// can be decoded. Failures the reader reports are the expected outcome for
// most inputs; anything else is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "platform/read_only_file.h"
#include "tests/fuzz/fuzz_entry.h"

namespace arrevance::fuzz {
namespace {

// Reads every byte of every field, so that a bad pointer is touched.
class TouchingSink final : public jet::RowSink {
 public:
  void AddRow(std::span<const jet::Field> fields) override {
    for (const jet::Field& field : fields) {
      if (field.null) continue;
      sum_ += static_cast<std::uint64_t>(field.integer);
      for (const char c : field.text) sum_ += static_cast<unsigned char>(c);
    }
  }
  bool Restart() override { return true; }
  std::uint64_t sum() const { return sum_; }

 private:
  std::uint64_t sum_ = 0;
};

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int FuzzJetReader(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("jet-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  const platform::ReadOnlyFile memory(fd);
  if (WriteAll(fd, data, size)) {
    try {
      const std::unique_ptr<jet::JetFile> file = jet::JetFile::OpenDescriptor(memory, "fuzz.mdb");
      for (std::size_t t = 0; t < file->tables().size(); ++t) {
        std::vector<std::size_t> columns;
        const auto& info = file->tables()[t];
        for (std::size_t c = 0; c < info.columns.size(); ++c) {
          columns.push_back(c);
        }
        TouchingSink sink;
        try {
          file->ReadRows(t, columns, sink);
        } catch (const EngineFailure&) {
          // A damaged table; the others are still read.
        }
        g_kept = sink.sum();
      }
    } catch (const EngineFailure&) {
      // Not a database, or a damaged one: the reader said so.
    }
  }
  return 0;
}

}  // namespace arrevance::fuzz
