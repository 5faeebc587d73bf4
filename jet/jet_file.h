// JetFile is the Jet database file seen from the engine: its user tables,
// their columns and, per table, the rows of a chosen set of columns with
// every field decoded from its own bytes. It is the one place that knows
// the file format; the file is reached with positioned reads of a handle
// opened read-only (platform/read_only_file.h), so it is never written or
// locked and no lock file is made.
//
// Jet 3 (Access 97), Jet 4 (Access 2000-2003) and ACE (.accdb, Access 2007
// to 2019 and later) files are read. A database protected by a database
// password, or an encrypted .accdb, is refused as the engine refuses it
// without the password.
#ifndef ARREVANCE_JET_JET_FILE_H_
#define ARREVANCE_JET_JET_FILE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_only_file.h"

namespace arrevance::jet {

// How a column's fields come out of the reader.
enum class ColumnKind : std::uint8_t {
  kBoolean,           // integer -1 or 0, never Null
  kByte,              // integer
  kInteger,           // integer
  kLong,              // integer
  kCurrency,          // integer: ten-thousandths
  kSingle,            // number
  kDouble,            // number
  kDateTime,          // number: OLE Automation date
  kText,              // text, UTF-8
  kMemo,              // text, UTF-8
  kGuid,              // text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
  kBinary,            // text: the stored bytes as they are (Binary, OLE Object)
  kDecimal,           // text: the exact value (decimal_text.h)
  kBigInt,            // integer: ACE's Large Number, 64 bits
  kDateTimeExtended,  // text "YYYY-MM-DD HH:MM:SS.fffffff" (ACE)
  kUnsupported,       // any other type: only whether the field is Null
};

struct ColumnInfo {
  std::string name;
  ColumnKind kind = ColumnKind::kUnsupported;
  std::string type_name;  // Access's name of the stored type, for messages
};

struct TableInfo {
  std::string name;
  std::vector<ColumnInfo> columns;
  // The row count the table definition claims: a hint only (it is 0 in a
  // file that was not closed properly, and anything in a damaged one).
  std::uint64_t declared_rows = 0;
  // The table's definition could not be read: it has no columns, and reading
  // it fails with 3049 naming the table.
  bool damaged = false;
};

// One decoded field: text holds a text's UTF-8 or a binary field's bytes.
// text stays valid until the sink returns. repeated says that a Text
// field's text is that of the column's previous non-Null field given to
// the same lane (or, on the reading thread, to the sink), so that a sink
// need not compare them; false says nothing.
struct Field {
  bool null = true;
  bool repeated = false;
  std::int64_t integer = 0;
  double number = 0;
  std::string_view text;
};

// A run of rows given column by column: for each column asked for, which
// rows are Null and the values of the others. Texts (and every kind whose
// field is a text) are given once per batch: texts holds the batch's
// distinct values and text_of_row each row's index among them.
struct BatchColumn {
  ColumnKind kind = ColumnKind::kUnsupported;
  const std::uint8_t* nulls = nullptr;     // per row, 1 for Null; null: no row is Null
  const std::int64_t* integers = nullptr;  // per row: Yes/No (-1, 0) to Large Number
  const double* numbers = nullptr;         // per row: Single, Double, Date/Time
  std::span<const std::string_view> texts;
  const std::uint32_t* text_of_row = nullptr;  // per row, below texts.size()

  bool IsNull(std::size_t row) const { return nulls != nullptr && nulls[row] != 0; }
};

struct RowBatch {
  std::size_t rows = 0;
  std::span<const BatchColumn> columns;  // the columns asked for, in order
};

// Rows collected on a thread of a read's own, for its sink (RowSink::NewLane).
//
// Thread-safety of a read: a read of many pages decodes runs of them on
// worker threads of its own (as many as platform::WorkerThreads allows),
// each run into a lane that one thread fills at a time, and joins them
// before it returns. Everything else a sink is called with (AddRow,
// AddBatch, TakeLane, Restart) comes on the thread that called ReadRows.
// A JetFile is read from one thread at a time.
class RowLane {
 public:
  virtual ~RowLane() = default;
  virtual void AddRow(std::span<const Field> fields) = 0;
};

// Receives the rows of a read, in the file's order.
// How long the read waits for its next run of pages before it tells its
// sink that it is idle.
inline constexpr std::chrono::milliseconds kIdleAfter{50};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // fields[i] is the field of the i-th column asked for.
  virtual void AddRow(std::span<const Field> fields) = 0;
  // The rows of batch, in order; by default row by row through AddRow.
  virtual void AddBatch(const RowBatch& batch);
  // A sink whose rows may be gathered on several threads gives a lane for
  // each run of pages (null: the read stays on its own thread). Each lane
  // is handed back to TakeLane on the thread that called ReadRows, in the
  // order of the rows; TakeLane takes its rows and leaves it empty, to be
  // used again.
  virtual std::unique_ptr<RowLane> NewLane() { return nullptr; }
  virtual void TakeLane(RowLane& /*lane*/) {}
  // The read is waiting for its next run of pages (the next lane was not
  // ready within kIdleAfter): a sink that holds rows back to send them
  // together sends them now. Called on the thread that called ReadRows.
  virtual void Idle() {}
  // Forgets every row given so far: the read starts again from the first
  // row (the file changed while it was read). Returns false when this sink
  // cannot start again; the read then fails instead.
  virtual bool Restart() { return false; }
};

// Opens path (UTF-8) for reading only. A FIFO does not stall the open, and
// anything but a plain file is refused. Throws EngineFailure: 3024
// missing, 3051 not permitted, 3044 anything else.
platform::ReadOnlyFile OpenReadOnly(const std::string& path);

class JetFile {
 public:
  // Opens the file at path read-only and reads its catalog. Throws
  // EngineFailure: 3024 no such file, 3044 the path cannot be searched,
  // 3051 no permission, 3343 not a Jet file (or a version not known), 3049
  // a damaged file or catalog (one whose rows differ from the non-zero count
  // its definition records among them), 3031 a database password or
  // encryption.
  // A user table whose definition is damaged is listed without columns
  // and fails with 3049 when read.
  static std::unique_ptr<JetFile> Open(const std::string& path);
  // The same for the file open as file (read-only), named path in messages.
  // file stays the caller's; the JetFile reads through a duplicate of its own.
  static std::unique_ptr<JetFile> OpenDescriptor(const platform::ReadOnlyFile& file, const std::string& path);

  virtual ~JetFile() = default;

  const std::string& path() const { return path_; }
  // The user tables, in catalog order.
  const std::vector<TableInfo>& tables() const { return tables_; }

  // Reads every row of tables()[table], decoding columns (indices into its
  // columns) into sink; a field of a kUnsupported column comes with no
  // value, only its null flag. Throws EngineFailure 3049 when a table or
  // field is damaged, or a page cannot be read.
  // REQUIRES: table < tables().size(), every column index in range.
  virtual void ReadRows(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) = 0;

  // The read-only handle the file is read through, for a caller that reads
  // the same bytes besides (the fingerprint of the file); null when it
  // keeps none. Positioned reads on it may come from any thread.
  virtual const platform::ReadOnlyFile* Handle() const { return nullptr; }

 protected:
  JetFile(std::string path, std::vector<TableInfo> tables) : path_(std::move(path)), tables_(std::move(tables)) {}

 private:
  std::string path_;
  std::vector<TableInfo> tables_;
};

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_JET_FILE_H_
