// The reading of a table's rows from the file: its data pages (those its
// usage map lists, each read once, neighbouring pages together), each row
// cracked into its fields and the fields asked for decoded, the rows handed
// to a RowSink in the table's order — on several threads, each decoding a
// run of pages, when the table is large and the sink takes rows that way.
// A page that is not the table's data, or a row or field that cannot fit
// its page, is the damaged table (3049 naming it), never rows left out.
//
// Thread-safety: a TableReader reads one table at a time; ReadRows runs its
// decoding threads itself and has joined them before it returns, each with
// a Decoding of its own over the one PageFile, which reads at offsets only.
#ifndef ARREVANCE_JET_TABLE_READER_H_
#define ARREVANCE_JET_TABLE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "errors/engine_error.h"
#include "jet/fixed_value.h"
#include "jet/jet_file.h"
#include "jet/long_value.h"
#include "jet/page_file.h"
#include "jet/row_cracker.h"
#include "jet/table_definition.h"
#include "jet/text_decoding.h"

namespace arrevance::jet {

// The kind of value a column holds, and the name its type goes by.
struct KindOfType {
  ColumnKind kind;
  const char* name;
};
KindOfType KindOf(const ColumnDefinition& column, bool jet3);

// Neighbouring pages are read from the file in one go, this many at most.
constexpr std::size_t kPagesReadTogether = 32;

// The threads a large table's pages are decoded on (1: the calling thread
// alone), from the processors this process may use.
unsigned DecodingThreads();

// For the tests: the reads of this process, on every thread, decode a large
// table on threads threads (2 or more: in lanes, whatever the processors)
// from now on; 0 goes back to DecodingThreads' own rule. No program of the
// product calls it.
void SetDecodingThreadsForTests(unsigned threads);

// Reads the rows of tables given by their definitions (the catalog's too),
// decoding the fields asked for. A large table's pages are decoded on
// several threads when the sink can take rows that way.
class TableReader {
 public:
  TableReader(std::unique_ptr<PageFile> file, int code_page) : file_(std::move(file)), code_page_(code_page) {}
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  const PageFile& file() const { return *file_; }

  // Throws EngineFailure 3049 naming the table when it is damaged.
  void ReadRows(const TableDefinition& def, const std::string& name, std::span<const std::size_t> columns,
                RowSink& sink);

  [[noreturn]] void DamagedTable(const std::string& name) const {
    throw EngineFailure(EngineErrorCode::kDamagedTable, {file_->path(), name});
  }

 private:
  // How a wanted column's field is decoded on the row loop's own path:
  // the fixed-width kinds by their width, a Text compared with the row
  // before's; everything else, and a field these cannot take (Null, short,
  // empty), by DecodeField.
  enum class FastKind : std::uint8_t {
    kNone,
    kByte,
    kInteger,
    kLong,
    kEight,  // Currency, Large Number
    kSingle,
    kReal,  // Double, Date/Time
    kText,
  };
  static FastKind FastKindOf(ColumnKind kind);

  struct Wanted {
    ColumnKind kind;
    std::uint8_t type;
    unsigned scale;
    FastKind fast = FastKind::kNone;
    std::string last_raw;  // a text field's bytes, decoded in the column's text
    bool last_valid = false;
  };

  // The field of a wanted column decoded on the fast path; false for one
  // that DecodeField is to decode.
  static bool DecodeFastField(const unsigned char* page, const FieldSpan& span, const Wanted& wanted,
                              const std::string& text, Field& field);

  // What one thread's decoding of rows keeps: its buffers and decoders.
  struct Decoding {
    Decoding(const PageFile& file, int code_page, const TableDefinition& def, std::span<const std::size_t> columns);
    CodePageDecoder code_page;
    LongValueReader long_values;
    RowCracker cracker;
    std::vector<Wanted> wanted;
    std::vector<Field> fields;
    std::vector<std::string> texts;
    std::vector<FieldSpan> spans;
    std::vector<unsigned char> page;        // the pages being read, one after the other
    std::vector<unsigned char> moved_page;  // the page a moved row was followed to
    std::string long_raw;
  };

  [[noreturn]] void Damaged() const { file_->Damaged(); }

  void DecodeField(Decoding& d, const unsigned char* page, const FieldSpan& span, Wanted& wanted, Field& field,
                   std::string& text);
  void AppendText(Decoding& d, const unsigned char* data, std::size_t size, std::string& out) {
    if (file_->format().jet3) {
      d.code_page.Append(data, size, out);
    } else {
      AppendJet4Text(data, size, out);
    }
  }
  // The rows of one listed page, whose bytes are page, each given to add.
  // Throws EngineFailure 3049 naming the table for a page that is not the
  // table's data.
  template <typename Add>
  void ReadPage(const TableDefinition& def, const std::string& name, const unsigned char* page, Decoding& d, Add&& add);
  // The rows of pages, in their order, each given to add; runs of
  // neighbouring pages are read from the file together.
  template <typename Add>
  void ReadPages(const TableDefinition& def, const std::string& name, std::span<const std::uint32_t> pages, Decoding& d,
                 Add&& add);
  // The rows of pages, in their order, into one lane.
  void ReadPagesToLane(const TableDefinition& def, const std::string& name, std::span<const std::uint32_t> pages,
                       Decoding& d, RowLane& lane);
  void ReadInParallel(const TableDefinition& def, const std::string& name, std::span<const std::size_t> columns,
                      std::span<const std::uint32_t> pages, RowSink& sink);

  std::unique_ptr<PageFile> file_;
  int code_page_;
};

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_TABLE_READER_H_
