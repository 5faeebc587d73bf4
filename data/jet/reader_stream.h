// The reader stream: how the reader process (reader_main.cc) hands what it
// read from a Jet file to the program that started it, over a pipe. It is a
// run of messages, each one kind byte, a 32-bit little-endian length and
// that many bytes:
//
//   'C' catalog   the user tables with their columns (the answer to "catalog")
//   'T' table     the catalog entry of the table being read (before its rows)
//   'R' rows      a batch of whole rows of the columns asked for
//   'E' error     the engine error that ended the read: number, description
//   'Z' end       the read is complete; the number of rows sent
//
// A row is a null bitmap (a bit per column, set for Null; columns / 8 + 1
// bytes, so even a row of no columns takes a byte), then each non-Null
// field: Yes/No and Byte one byte, Integer two, Long and Single four,
// Currency, Double and Date/Time eight, text a variable-length count plus
// one and its UTF-8 bytes (Binary the same with its bytes), or a count of 0
// for the same value as the column's field in the row before in the same
// batch (neighbouring rows often repeat a value); a field of a column the
// reader cannot decode is its null bit alone. Numbers are little-endian.
//
// The writer trusts its input; the decoders trust nothing: the other side
// may have been killed mid-message or be reading a damaged file, so every
// length and value is checked and a bad message is refused, never
// half-read.
#ifndef ARREVANCE_DATA_JET_READER_STREAM_H_
#define ARREVANCE_DATA_JET_READER_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/jet/jet_file.h"
#include "errors/data_error.h"

namespace arrevance::jet::stream {

enum class Kind : std::uint8_t {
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

// Writes messages to a file descriptor, buffered. A failed write ends the
// process (the reading side has gone away).
class Writer {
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
  void AddRow(std::span<const Field> fields);

  // Sends everything buffered.
  void Flush();

  std::uint64_t rows_written() const { return rows_; }

 private:
  void FlushRows();
  void Message(Kind kind, const std::string& body);
  void WriteAll(const char* data, std::size_t size);

  int fd_;
  std::vector<ColumnKind> kinds_;
  std::vector<std::string> last_text_;  // per column: the text sent last
  std::vector<bool> have_last_;
  std::string batch_;
  std::uint32_t batch_rows_ = 0;
  std::uint64_t rows_ = 0;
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
  // The next whole message; nullopt when more bytes are needed. Sets
  // broken() (and gives nullopt from then on) for an unknown kind or a
  // length over kMaxMessageBytes.
  std::optional<Message> Next();

  bool broken() const { return broken_; }
  // Bytes received that are not yet part of a whole message.
  std::size_t pending() const { return end_ - start_; }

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
  // before the fault have been given). *rows is increased by the rows given.
  bool Decode(std::span<const std::uint8_t> body, RowSink& sink, std::uint64_t* rows);

 private:
  std::vector<ColumnKind> kinds_;
  std::vector<Field> fields_;
  std::vector<bool> have_last_;  // per column: a text came in this batch
  std::vector<std::string_view> last_text_;  // per column: that text, in the body
};

// Whether a and b describe the same table: name, and columns with their
// names and kinds, in order (the declared row count is not compared).
bool SameTable(const TableInfo& a, const TableInfo& b);

}  // namespace arrevance::jet::stream

#endif  // ARREVANCE_DATA_JET_READER_STREAM_H_
