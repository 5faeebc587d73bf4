// The reader stream: how the reader process (reader_main.cc) hands what it
// read from a Jet file to the program that started it, over a pipe. It is a
// run of messages, each one kind byte, a 32-bit little-endian length and
// that many bytes. One reader serves a session of requests, each a 'Q'
// message on its standard input (EncodeRequest), answered in order on its
// standard output, each answer ending with an error or an end message:
//
//   'Q' request   what to read: 'c' (the catalog), or 'r' (rows), the 32-bit
//                 table number, the 32-bit column count and each column's
//                 32-bit number; only the program sends it
//   'C' catalog   the user tables with their columns (the answer to "catalog")
//   'T' table     the catalog entry of the table being read (before its rows)
//   'R' rows      a batch of whole rows of the columns asked for
//   'E' error     the engine error that ended the read: number, description
//   'Z' end       the read is complete; the number of rows sent
//
// Rows come in column batches: the 32-bit marker FFFFFFFF, the 32-bit row
// count, then for each column a flag byte (1: a null bitmap of a bit per
// row follows, set for Null; 0: no row is Null) and the values of its
// non-Null rows: Yes/No as a bitmap of a bit per row (never Null), Byte one
// byte, Integer two, Long and Single four, Currency, Double and Date/Time
// eight, one after the other (a Currency column's values take four bytes
// each, the signed 32-bit number of the same value, when every one of the
// batch fits in them: its flag byte then has 2 added, 2 or 3), and a text kind (Text, Memo, Binary, GUID,
// Decimal, Date/Time Extended) as the batch's distinct texts of the
// column (a varint count, then each as a varint length and its bytes)
// followed by each non-Null row's index into them: one byte when there
// are at most 256 of them, two up to 65,536, four beyond (so that the
// program takes them as they come, with no decoding per row). Bitmaps are
// (rows + 7) / 8 bytes, low bit first, unused bits zero; a column the
// reader cannot decode is its null bitmap alone. Numbers are
// little-endian (wire_coding.h). A batch holds at most kMaxBatchCells
// fields. A read of no columns sends its rows' number alone: the 32-bit
// marker FFFFFFFE and a 32-bit count from 1 to kMaxBatchCells. The decoder
// refuses any other body of a rows message.
//
// The writer trusts its input; the decoders trust nothing: the other side
// may have been killed mid-message or be reading a damaged file, so every
// length and value is checked and a bad message is refused, never
// half-read.
#ifndef ARREVANCE_READER_READER_STREAM_H_
#define ARREVANCE_READER_READER_STREAM_H_

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errors/data_error.h"
#include "jet/jet_file.h"

namespace arrevance::jet::stream {

enum class Kind : std::uint8_t {
  kRequest = 'Q',
  kCatalog = 'C',
  kTable = 'T',
  kRows = 'R',
  kError = 'E',
  kEnd = 'Z',
};

inline constexpr std::size_t kHeaderBytes = 5;
// No message is longer: a longer one is taken as a broken stream.
inline constexpr std::uint32_t kMaxMessageBytes = 256u << 20;
// Rows are sent in batches of about this many bytes.
inline constexpr std::size_t kBatchBytes = 256u << 10;
// No column batch holds more fields (rows times columns).
inline constexpr std::size_t kMaxBatchCells = std::size_t{1} << 20;
inline constexpr std::uint32_t kColumnBatchMarker = 0xFFFFFFFFu;
inline constexpr std::uint32_t kRowCountMarker = 0xFFFFFFFEu;

// Builds the body of a column batch from rows.
class BatchEncoder {
 public:
  explicit BatchEncoder(std::vector<ColumnKind> kinds);
  BatchEncoder(const BatchEncoder&) = delete;
  BatchEncoder& operator=(const BatchEncoder&) = delete;

  // REQUIRES: fields.size() is the number of kinds, which is not 0.
  void Add(std::span<const Field> fields);
  std::uint32_t rows() const { return rows_; }
  // Whether the batch should be sent now.
  bool Full() const { return bytes_ >= kBatchBytes || rows_ >= max_rows_; }
  // The body of the rows added since the last one; the batch starts empty.
  std::string Finish();

 private:
  // How a column's values are written: chosen once from its kind.
  // kCurrency: four bytes a value while all of the batch's fit (narrow),
  // else eight.
  enum class Coding : std::uint8_t { kBits, kByte, kTwo, kFour, kSingle, kEight, kCurrency, kReal, kText, kNone };
  // Bytes appended a few at a time (every field passes here): the room
  // grows by doubling, and a value is stored into it, not appended.
  struct ValueBytes {
    std::vector<char> room;
    std::size_t used = 0;
    char* Extend(std::size_t n) {
      if (room.size() - used < n) [[unlikely]]
        Grow(n);
      char* at = room.data() + used;
      used += n;
      return at;
    }
    // Room for n more bytes, out of the path every field takes.
    void Grow(std::size_t n);
  };
  struct Column {
    Coding coding = Coding::kNone;
    std::vector<std::uint8_t> nulls;  // per row, once any_null
    bool any_null = false;
    bool narrow = true;                                         // kCurrency: the values so far are four bytes each
    std::vector<std::uint8_t> bits;                             // per row: a Yes/No value
    ValueBytes values;                                          // fixed-width values
    std::vector<std::uint32_t> text_ids;                        // per non-Null row: its index into texts
    std::deque<std::string> texts;                              // the distinct texts, in order of coming
    std::unordered_map<std::string_view, std::uint32_t> index;  // into texts
    std::uint32_t last = UINT32_MAX;                            // the index given last
  };

  std::vector<ColumnKind> kinds_;
  // Makes a narrow Currency column's values so far eight bytes each.
  static void Widen(Column& column);

  std::vector<Column> columns_;
  std::uint32_t rows_ = 0;
  std::uint32_t max_rows_;
  std::size_t bytes_ = 0;
};

// Writes messages to a file descriptor, buffered: Flush sends what waits.
// A failed write ends the process (the reading side has gone away).
// The rows of a read may be gathered on several threads (RowSink): each
// lane encodes its rows, and the writer sends them in the order handed back.
class Writer final : public RowSink {
 public:
  explicit Writer(int fd) : fd_(fd) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void WriteCatalog(std::span<const TableInfo> tables);
  void WriteTable(const TableInfo& table);
  void WriteError(const DataError& error);
  void WriteEnd(std::uint64_t rows);

  // Rows of columns of these kinds follow.
  void BeginRows(std::vector<ColumnKind> kinds);
  // REQUIRES: BeginRows came first; fields.size() is the number of kinds.
  void AddRow(std::span<const Field> fields) override;
  // Lanes encode column batches on their own thread.
  std::unique_ptr<RowLane> NewLane() override;
  void TakeLane(RowLane& lane) override;
  // Writes the small messages waiting to go out together.
  void Idle() override;

  // Sends everything buffered.
  void Flush();

  std::uint64_t rows_written() const { return rows_; }

 private:
  void FlushRows();
  void Message(Kind kind, const std::string& body);
  void WriteAll(const char* data, std::size_t size);
  void WritePending();

  int fd_;
  std::vector<ColumnKind> kinds_;
  std::uint32_t batch_rows_ = 0;           // rows of no columns, not sent yet
  std::unique_ptr<BatchEncoder> encoder_;  // rows of one column or more
  std::uint64_t rows_ = 0;
  std::string pending_;  // messages not written yet (Flush writes them)
  std::chrono::steady_clock::time_point pending_since_;
};

// The messages of a byte stream as they complete. Feed it bytes; Next gives
// each whole message. The body stays valid until the next call to Feed or
// Next.
class MessageSplitter {
 public:
  struct Message {
    Kind kind;
    std::span<const std::uint8_t> body;
  };

  // Appends bytes to the stream.
  void Feed(const std::uint8_t* data, std::size_t size);
  // Room for size bytes or more at the stream's end, to read into; Commit
  // then appends the first size of them. Like Feed, it ends the life of the
  // body Next gave last.
  std::span<std::uint8_t> Room(std::size_t size);
  // REQUIRES: size is at most the size of the room given last.
  void Commit(std::size_t size);
  // The next whole message; nullopt when more bytes are needed. Sets
  // broken() (and gives nullopt from then on) for an unknown kind or a
  // length over kMaxMessageBytes.
  std::optional<Message> Next();

  bool broken() const { return broken_; }
  // Bytes received that are not yet part of a whole message.
  std::size_t pending() const { return end_ - start_ - consumed_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::size_t consumed_ = 0;  // bytes of the message last given out
  bool broken_ = false;
};

// The decoders: nullopt (or false) for a body that breaks any rule.
std::optional<std::vector<TableInfo>> DecodeCatalog(std::span<const std::uint8_t> body);
std::optional<TableInfo> DecodeTable(std::span<const std::uint8_t> body);
std::optional<DataError> DecodeError(std::span<const std::uint8_t> body);
std::optional<std::uint64_t> DecodeEnd(std::span<const std::uint8_t> body);

// Decodes batches of rows of columns of given kinds into a sink.
class RowDecoder {
 public:
  explicit RowDecoder(std::vector<ColumnKind> kinds);
  // Gives each row of body to sink; false when body is malformed (rows
  // before the fault have been given; a column batch is given whole or not
  // at all). *rows is increased by the rows given.
  bool Decode(std::span<const std::uint8_t> body, RowSink& sink, std::uint64_t* rows);

 private:
  bool DecodeColumns(std::span<const std::uint8_t> body, RowSink& sink, std::uint64_t* rows);

  // A column batch's columns as decoded, kept for the next batch.
  struct Decoded {
    std::vector<std::uint8_t> nulls;
    std::vector<std::int64_t> integers;
    std::vector<double> numbers;
    std::vector<std::string_view> texts;
    std::vector<std::uint32_t> text_of_row;
  };
  std::vector<Decoded> decoded_;
  std::vector<BatchColumn> batch_columns_;
  std::vector<ColumnKind> kinds_;
  std::vector<Field> fields_;
};

// One request of a session.
struct Request {
  enum class Verb : std::uint8_t { kCatalog = 'c', kRows = 'r' };
  Verb verb = Verb::kCatalog;
  std::uint32_t table = 0;             // kRows: the table's number in the catalog
  std::vector<std::uint32_t> columns;  // kRows: the columns' numbers in the table

  bool operator==(const Request&) const = default;
};

// The whole 'Q' message of request, header included.
std::string EncodeRequest(const Request& request);
// nullopt for a body that breaks any rule.
std::optional<Request> DecodeRequest(std::span<const std::uint8_t> body);

// Whether a and b describe the same table: name, and columns with their
// names and kinds, in order (the declared row count is not compared).
bool SameTable(const TableInfo& a, const TableInfo& b);

}  // namespace arrevance::jet::stream

#endif  // ARREVANCE_READER_READER_STREAM_H_
