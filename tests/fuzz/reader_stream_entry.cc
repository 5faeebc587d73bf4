// What a reader process sends back, as any bytes: the first bytes choose
// the column kinds of the rows, the rest is fed to the splitter in two
// pieces and every message is decoded as the program does.
#include <vector>

#include "reader/reader_stream.h"
#include "tests/fuzz/fuzz_entry.h"

namespace arrevance::fuzz {
namespace {

class CountingSink final : public jet::RowSink {
 public:
  void AddRow(std::span<const jet::Field> fields) override {
    for (const jet::Field& field : fields) {
      for (const char c : field.text) sum_ += static_cast<unsigned char>(c);
    }
  }
  std::uint64_t sum_ = 0;
};

constexpr std::uint8_t kKindCount = static_cast<std::uint8_t>(jet::ColumnKind::kUnsupported) + 1;

}  // namespace

int FuzzReaderStream(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t kind_count = data[0] % 16;
  if (size < 1 + kind_count) return 0;
  std::vector<jet::ColumnKind> kinds;
  for (std::size_t i = 0; i < kind_count; ++i) {
    kinds.push_back(static_cast<jet::ColumnKind>(data[1 + i] % kKindCount));
  }
  const std::uint8_t* rest = data + 1 + kind_count;
  const std::size_t rest_size = size - 1 - kind_count;
  const std::size_t first = rest_size / 2;

  jet::stream::MessageSplitter splitter;
  jet::stream::RowDecoder decoder(kinds);
  CountingSink sink;
  std::uint64_t rows = 0;
  auto drain = [&] {
    while (std::optional<jet::stream::MessageSplitter::Message> m = splitter.Next()) {
      switch (m->kind) {
        case jet::stream::Kind::kCatalog: (void)jet::stream::DecodeCatalog(m->body); break;
        case jet::stream::Kind::kTable: (void)jet::stream::DecodeTable(m->body); break;
        case jet::stream::Kind::kRows: (void)decoder.Decode(m->body, sink, &rows); break;
        case jet::stream::Kind::kError: (void)jet::stream::DecodeError(m->body); break;
        case jet::stream::Kind::kEnd: (void)jet::stream::DecodeEnd(m->body); break;
        case jet::stream::Kind::kRequest: (void)jet::stream::DecodeRequest(m->body); break;
      }
    }
  };
  splitter.Feed(rest, first);
  drain();
  splitter.Feed(rest + first, rest_size - first);
  drain();
  g_kept = sink.sum_ + rows;
  return 0;
}

}  // namespace arrevance::fuzz
