// The JetFile on the reader's own reading of the format: the header, the
// catalog (the system table MSysObjects, whose definition is always on page
// 2), each user table's definition and usage map, its data pages and rows,
// and the fields' bytes, decoded here.
#include "jet/jet_file.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "errors/engine_error.h"
#include "jet/data_page.h"
#include "jet/decimal_text.h"
#include "jet/extended_date.h"
#include "jet/file_header.h"
#include "jet/fixed_value.h"
#include "jet/long_value.h"
#include "jet/page_file.h"
#include "jet/row_cracker.h"
#include "jet/table_definition.h"
#include "jet/text_decoding.h"
#include "jet/usage_map.h"
#include "platform/system.h"

namespace arrevance::jet {
namespace {

constexpr std::uint32_t kCatalogPage = 2;
constexpr const char* kCatalogName = "MSysObjects";
// Catalog rows: the object's type (low 7 bits; 1 a table) and flags (a
// system table has one of these bits).
constexpr unsigned kTableObject = 1;
constexpr std::uint32_t kSystemObjectFlags = 0x80000002u;
constexpr std::uint32_t kDefinitionPageMask = 0x00FFFFFF;

struct KindOfType {
  ColumnKind kind;
  const char* name;
};

KindOfType KindOf(const ColumnDefinition& column, bool jet3) {
  switch (column.type) {
    case kJetBoolean: return {ColumnKind::kBoolean, "Yes/No"};
    case kJetByte: return {ColumnKind::kByte, "Byte"};
    case kJetInteger: return {ColumnKind::kInteger, "Integer"};
    case kJetLong: return {ColumnKind::kLong, "Long Integer"};
    case kJetCurrency: return {ColumnKind::kCurrency, "Currency"};
    case kJetSingle: return {ColumnKind::kSingle, "Single"};
    case kJetDouble: return {ColumnKind::kDouble, "Double"};
    case kJetDateTime: return {ColumnKind::kDateTime, "Date/Time"};
    case kJetBinary: return {ColumnKind::kBinary, "Binary"};
    case kJetText: return {ColumnKind::kText, "Text"};
    case kJetOle: return {ColumnKind::kBinary, "OLE Object"};
    case kJetMemo: return {ColumnKind::kMemo, "Memo"};
    case kJetGuid: return {ColumnKind::kGuid, "Replication ID"};
    case kJetNumeric:
      // Jet 3 has no Decimal; a column claiming it is not read.
      return {jet3 ? ColumnKind::kUnsupported : ColumnKind::kDecimal, "Decimal"};
    case kJetComplex: return {ColumnKind::kUnsupported, "Attachment or multi-valued"};
    case kJetBigInt: return {ColumnKind::kBigInt, "Large Number"};
    case kJetDateTimeExtended: return {ColumnKind::kDateTimeExtended, "Date/Time Extended"};
    default: return {ColumnKind::kUnsupported, "unknown"};
  }
}

// Whether bytes[0, size) are those of seen. Texts of a few bytes (codes,
// groups) are compared without a call.
bool SameBytes(const std::string& seen, const unsigned char* bytes, std::size_t size) {
  if (seen.size() != size) return false;
  const char* a = seen.data();
  // Two loads from each end that overlap in the middle cover the bytes.
  auto same = [&](auto width) {
    using Word = decltype(width);
    Word a_first = 0;
    Word a_last = 0;
    Word b_first = 0;
    Word b_last = 0;
    std::memcpy(&a_first, a, sizeof(Word));
    std::memcpy(&a_last, a + size - sizeof(Word), sizeof(Word));
    std::memcpy(&b_first, bytes, sizeof(Word));
    std::memcpy(&b_last, bytes + size - sizeof(Word), sizeof(Word));
    return a_first == b_first && a_last == b_last;
  };
  if (size > 16) return std::memcmp(a, bytes, size) == 0;
  if (size >= 8) return same(std::uint64_t{});
  if (size >= 4) return same(std::uint32_t{});
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(a[i]) != bytes[i]) return false;
  }
  return true;
}

// One table as read: its definition, or why it could not be read.
struct TableEntry {
  std::string name;
  std::optional<TableDefinition> definition;
};

// Neighbouring pages are read from the file in one go, this many at most.
constexpr std::size_t kPagesReadTogether = 32;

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
  struct Wanted {
    ColumnKind kind;
    std::uint8_t type;
    unsigned scale;
    std::size_t fixed_width = 0;  // FixedWidth(kind)
    std::string last_raw;         // a text field's bytes, decoded in the column's text
    bool last_valid = false;
  };

  // The field of a column of a fixed-width kind, decoded here (every row
  // passes by); false for one that DecodeField is to decode.
  static bool DecodeFixedField(const unsigned char* page, const FieldSpan& span, const Wanted& wanted, Field& field) {
    if (wanted.fixed_width == 0 || span.null || span.length < wanted.fixed_width) return false;
    const ColumnKind kind = wanted.kind;
    field.null = false;
    field.repeated = false;
    field.text = {};
    const unsigned char* p = page + span.start;
    switch (kind) {
      case ColumnKind::kByte: field.integer = FixedValue<ColumnKind::kByte>(p); return true;
      case ColumnKind::kInteger: field.integer = FixedValue<ColumnKind::kInteger>(p); return true;
      case ColumnKind::kLong: field.integer = FixedValue<ColumnKind::kLong>(p); return true;
      case ColumnKind::kCurrency: field.integer = FixedValue<ColumnKind::kCurrency>(p); return true;
      case ColumnKind::kBigInt: field.integer = FixedValue<ColumnKind::kBigInt>(p); return true;
      case ColumnKind::kSingle: field.number = FixedValue<ColumnKind::kSingle>(p); return true;
      case ColumnKind::kDouble: field.number = FixedValue<ColumnKind::kDouble>(p); return true;
      case ColumnKind::kDateTime: field.number = FixedValue<ColumnKind::kDateTime>(p); return true;
      default: return false;
    }
  }

  // What one thread's decoding of rows keeps: its buffers and decoders.
  struct Decoding {
    Decoding(const PageFile& file, int code_page, const TableDefinition& def, std::span<const std::size_t> columns);
    CodePageDecoder code_page;
    LongValueReader long_values;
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
  void ReadPage(const TableDefinition& def, const std::string& name, std::span<const std::size_t> columns,
                const unsigned char* page, Decoding& d, Add&& add);
  // The rows of pages, in their order, each given to add; runs of
  // neighbouring pages are read from the file together.
  template <typename Add>
  void ReadPages(const TableDefinition& def, const std::string& name, std::span<const std::size_t> columns,
                 std::span<const std::uint32_t> pages, Decoding& d, Add&& add);
  // The rows of pages, in their order, into one lane.
  void ReadPagesToLane(const TableDefinition& def, const std::string& name, std::span<const std::size_t> columns,
                       std::span<const std::uint32_t> pages, Decoding& d, RowLane& lane);
  void ReadInParallel(const TableDefinition& def, const std::string& name, std::span<const std::size_t> columns,
                      std::span<const std::uint32_t> pages, RowSink& sink);

  std::unique_ptr<PageFile> file_;
  int code_page_;
};

TableReader::Decoding::Decoding(const PageFile& file, int code_page_number, const TableDefinition& def,
                                std::span<const std::size_t> columns)
    : code_page(code_page_number),
      long_values(file),
      fields(columns.size()),
      texts(columns.size()),
      spans(columns.size()) {
  wanted.reserve(columns.size());
  for (const std::size_t c : columns) {
    const ColumnDefinition& column = def.columns[c];
    const ColumnKind kind = KindOf(column, file.format().jet3).kind;
    wanted.push_back({kind, column.type, column.scale, FixedWidth(kind), {}, false});
  }
}

class OwnJetFile final : public JetFile {
 public:
  OwnJetFile(std::string path, std::vector<TableInfo> tables, std::unique_ptr<TableReader> reader,
             std::vector<TableEntry> entries)
      : JetFile(std::move(path), std::move(tables)), reader_(std::move(reader)), entries_(std::move(entries)) {}

  void ReadRows(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) override {
    const TableEntry& entry = entries_[table];
    if (!entry.definition) reader_->DamagedTable(entry.name);
    reader_->ReadRows(*entry.definition, entry.name, columns, sink);
  }

 private:
  std::unique_ptr<TableReader> reader_;
  std::vector<TableEntry> entries_;
};

void TableReader::DecodeField(Decoding& d, const unsigned char* page, const FieldSpan& span, Wanted& wanted,
                              Field& field, std::string& text) {
  field = Field{};
  if (wanted.kind == ColumnKind::kBoolean) {
    // A yes/no value is its null-mask bit.
    field.null = false;
    field.integer = span.null ? 0 : -1;
    return;
  }
  if (span.null) return;
  field.null = false;
  if (wanted.kind == ColumnKind::kUnsupported) return;  // present, but not decodable
  const std::size_t len = span.length;
  if (len == 0) {
    if (wanted.kind != ColumnKind::kText && wanted.kind != ColumnKind::kMemo && wanted.kind != ColumnKind::kBinary) {
      Damaged();
    }
    wanted.last_valid = false;  // the last text given is now this one
    return;                     // the empty text, no bytes
  }
  const unsigned char* p = page + span.start;
  auto need = [&](std::size_t width) {
    if (len < width) Damaged();
  };
  if (const std::size_t width = FixedWidth(wanted.kind); width != 0) {
    need(width);
    VisitFixedKind(wanted.kind, [&](auto decode) {
      if constexpr (std::is_same_v<decltype(decode(p)), double>) {
        field.number = decode(p);
      } else {
        field.integer = decode(p);
      }
    });
    return;
  }
  switch (wanted.kind) {
    case ColumnKind::kText:
      // Neighbouring rows often hold the same value: decode it once.
      if (!wanted.last_valid || !SameBytes(wanted.last_raw, p, len)) {
        text.clear();
        AppendText(d, p, len, text);
        wanted.last_raw.assign(reinterpret_cast<const char*>(p), len);
        wanted.last_valid = true;
      } else {
        field.repeated = true;
      }
      field.text = text;
      break;
    case ColumnKind::kMemo:
      d.long_values.Read(p, len, d.long_raw);
      text.clear();
      AppendText(d, reinterpret_cast<const unsigned char*>(d.long_raw.data()), d.long_raw.size(), text);
      field.text = text;
      break;
    case ColumnKind::kGuid: {
      need(16);
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Get32(p), Get16(p + 4),
                    Get16(p + 6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
      text.assign(buffer);
      field.text = text;
      break;
    }
    case ColumnKind::kBinary:
      // An OLE Object is a long value, stored as a memo's bytes are.
      if (wanted.type == kJetOle) {
        d.long_values.Read(p, len, text);
        field.text = text;
      } else {
        field.text = std::string_view(reinterpret_cast<const char*>(p), len);
      }
      break;
    case ColumnKind::kDecimal: {
      need(kDecimalFieldBytes);
      std::optional<std::string> decimal = DecimalTextOfField(p, wanted.scale);
      if (!decimal) Damaged();
      text = std::move(*decimal);
      field.text = text;
      break;
    }
    case ColumnKind::kDateTimeExtended: {
      std::optional<std::string> date = ExtendedDateText(p, len);
      if (!date) Damaged();
      text = std::move(*date);
      field.text = text;
      break;
    }
    case ColumnKind::kByte:
    case ColumnKind::kInteger:
    case ColumnKind::kLong:
    case ColumnKind::kCurrency:
    case ColumnKind::kBigInt:
    case ColumnKind::kSingle:
    case ColumnKind::kDouble:
    case ColumnKind::kDateTime:  // decoded above
    case ColumnKind::kBoolean:
    case ColumnKind::kUnsupported: Damaged();
  }
}

template <typename Add>
void TableReader::ReadPages(const TableDefinition& def, const std::string& name, std::span<const std::size_t> columns,
                            std::span<const std::uint32_t> pages, Decoding& d, Add&& add) {
  const std::size_t page_size = file_->page_size();
  std::size_t at = 0;
  while (at < pages.size()) {
    std::size_t together = 1;
    while (at + together < pages.size() && together < kPagesReadTogether &&
           pages[at + together] == pages[at] + together) {
      ++together;
    }
    const std::size_t read = file_->ReadPages(pages[at], together, d.page);
    for (std::size_t k = 0; k < read; ++k) ReadPage(def, name, columns, d.page.data() + k * page_size, d, add);
    at += read;
  }
}

template <typename Add>
void TableReader::ReadPage(const TableDefinition& def, const std::string& name, std::span<const std::size_t> columns,
                           const unsigned char* page, Decoding& d, Add&& add) {
  const JetFormat& format = file_->format();
  // The usage map lists the table's data pages and nothing else: a listed
  // page of another type or another table's, or whose row table does not
  // fit it, is damage, never a page without rows.
  if (!IsDataPageOf(page, def.page)) DamagedTable(name);
  const std::optional<unsigned> rows = RowCount(page, format);
  if (!rows) DamagedTable(name);
  for (unsigned r = 0; r < *rows; ++r) {
    std::optional<RowPlace> place = FindRowPlaceOf(page, format, *rows, r);
    if (!place) DamagedTable(name);
    if (place->deleted) continue;
    const unsigned char* row_page = page;
    if (place->moved) {
      d.moved_page.assign(page, page + format.page_size);
      FollowMovedRow(*file_, def.page, d.moved_page, *place);
      row_page = d.moved_page.data();
    }
    if (!CrackRow(row_page, format.page_size, place->start, place->size, def.layout, columns, d.spans)) {
      DamagedTable(name);
    }
    for (std::size_t i = 0; i < d.wanted.size(); ++i) {
      Wanted& wanted = d.wanted[i];
      const FieldSpan& span = d.spans[i];
      Field& field = d.fields[i];
      if (DecodeFixedField(row_page, span, wanted, field)) continue;
      // A text as the row before's: its text is decoded already.
      if (wanted.kind == ColumnKind::kText && !span.null && span.length != 0 && wanted.last_valid &&
          SameBytes(wanted.last_raw, row_page + span.start, span.length)) {
        field.null = false;
        field.repeated = true;
        field.text = d.texts[i];
        continue;
      }
      DecodeField(d, row_page, span, wanted, field, d.texts[i]);
    }
    add(std::span<const Field>(d.fields));
  }
}

namespace {

// Pages are decoded in runs of this many, each run on one thread.
constexpr std::size_t kPagesPerRun = 32;
// A table of fewer runs is read on the calling thread alone.
constexpr std::size_t kParallelRuns = 8;
// The program takes the rows on one thread: three decoding threads give
// them faster than it loads them, and more only take processors from it
// and from the other programs of a busy machine.
constexpr unsigned kMaxThreads = 3;
constexpr std::size_t kRunsAheadPerThread = 8;

// One processor is left to the thread that hands rows on and to the
// program that reads them. On two processors both decode: the program
// mostly waits for rows while the reader decodes them. On one the threads
// would only take turns with them.
unsigned DecodingThreads() { return platform::WorkerThreads(1, kMaxThreads, 1); }

}  // namespace

void TableReader::ReadPagesToLane(const TableDefinition& def, const std::string& name,
                                  std::span<const std::size_t> columns, std::span<const std::uint32_t> pages,
                                  Decoding& d, RowLane& lane) {
  // A lane's first text is never a repeat: its rows start afresh.
  for (Wanted& wanted : d.wanted) wanted.last_valid = false;
  ReadPages(def, name, columns, pages, d, [&](std::span<const Field> f) { lane.AddRow(f); });
}

// Runs of pages go to the threads in turn; the calling thread hands each
// run's rows to the sink in the order of the runs, so that the rows come as
// the serial read gives them. A run that fails gives its rows up to the
// fault, then the read ends with the fault, as the serial read would.
void TableReader::ReadInParallel(const TableDefinition& def, const std::string& name,
                                 std::span<const std::size_t> columns, std::span<const std::uint32_t> pages,
                                 RowSink& sink) {
  const std::size_t runs = (pages.size() + kPagesPerRun - 1) / kPagesPerRun;
  const unsigned threads = DecodingThreads();
  // Runs decoded ahead of the one handed on: a bound on the memory held
  // (a run's rows take about its pages' bytes or less). A thread the system
  // holds back delays only the hand-over of its own run: the others go on
  // decoding the runs after it as far as this.
  const std::size_t window = kRunsAheadPerThread * threads;
  struct Run {
    std::unique_ptr<RowLane> lane;
    std::exception_ptr fault;
    bool done = false;
  };
  std::vector<Run> slots(window);
  for (Run& slot : slots) {
    slot.lane = sink.NewLane();
    if (!slot.lane) {
      // The sink has changed its mind: one thread, then.
      Decoding d(*file_, code_page_, def, columns);
      ReadPages(def, name, columns, pages, d, [&](std::span<const Field> f) { sink.AddRow(f); });
      return;
    }
  }
  std::mutex mutex;
  std::condition_variable run_done;
  std::condition_variable slot_free;
  std::size_t next_run = 0;  // the next run a thread takes
  std::size_t handed = 0;    // runs handed to the sink
  bool stop = false;

  auto work = [&] {
    std::optional<Decoding> d;
    std::exception_ptr setup_fault;
    try {
      d.emplace(*file_, code_page_, def, columns);
    } catch (...) {
      setup_fault = std::current_exception();
    }
    for (;;) {
      std::size_t run = 0;
      {
        std::unique_lock lock(mutex);
        slot_free.wait(lock, [&] { return stop || next_run >= runs || next_run < handed + window; });
        if (stop || next_run >= runs) return;
        run = next_run++;
      }
      Run& slot = slots[run % window];
      std::exception_ptr fault = setup_fault;
      if (!fault) {
        try {
          const std::size_t first = run * kPagesPerRun;
          const std::size_t last = std::min(pages.size(), first + kPagesPerRun);
          ReadPagesToLane(def, name, columns, pages.subspan(first, last - first), *d, *slot.lane);
        } catch (...) {
          fault = std::current_exception();
        }
      }
      {
        std::lock_guard lock(mutex);
        slot.fault = fault;
        slot.done = true;
      }
      run_done.notify_all();
    }
  };

  std::vector<std::thread> pool;
  auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    slot_free.notify_all();
    for (std::thread& thread : pool) thread.join();
  };
  try {
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    while (handed < runs) {
      Run& slot = slots[handed % window];
      std::exception_ptr fault;
      {
        std::unique_lock lock(mutex);
        if (!run_done.wait_for(lock, kIdleAfter, [&] { return slot.done; })) {
          // The pages are slow to come: what the sink holds goes out now
          // rather than with the next run.
          lock.unlock();
          sink.Idle();
          lock.lock();
          run_done.wait(lock, [&] { return slot.done; });
        }
        fault = slot.fault;
      }
      sink.TakeLane(*slot.lane);
      if (fault) std::rethrow_exception(fault);
      {
        std::lock_guard lock(mutex);
        slot.done = false;
        slot.fault = nullptr;
        ++handed;
      }
      slot_free.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// The table's data pages, those its usage map lists, each read once. Rows
// come in the order of their places in the table: a moved row at its own
// place, read from where it now is; deleted rows, and the new places of
// moved rows, are passed over.
void TableReader::ReadRows(const TableDefinition& def, const std::string& name, std::span<const std::size_t> columns,
                           RowSink& sink) {
  std::vector<std::uint32_t> pages;
  try {
    pages = UsageMapPages(*file_, def.usage_map);
  } catch (const EngineFailure&) {
    DamagedTable(name);
  }
  if (pages.size() >= kParallelRuns * kPagesPerRun && DecodingThreads() > 1) {
    ReadInParallel(def, name, columns, pages, sink);
    return;
  }
  Decoding d(*file_, code_page_, def, columns);
  ReadPages(def, name, columns, pages, d, [&](std::span<const Field> f) { sink.AddRow(f); });
}

// The catalog's user tables, in the catalog's order.
class CatalogSink final : public RowSink {
 public:
  void AddRow(std::span<const Field> fields) override {
    ++rows;
    const Field& id = fields[0];
    const Field& name = fields[1];
    const Field& type = fields[2];
    const Field& flags = fields[3];
    if (id.null || name.null || type.null) return;
    if ((static_cast<std::uint64_t>(type.integer) & 0x7F) != kTableObject) return;
    const auto flag_bits = flags.null ? 0u : static_cast<std::uint32_t>(flags.integer);
    if ((flag_bits & kSystemObjectFlags) != 0) return;
    tables.push_back({std::string(name.text), static_cast<std::uint32_t>(id.integer) & kDefinitionPageMask});
  }

  struct Table {
    std::string name;
    std::uint32_t page;
  };
  std::vector<Table> tables;
  std::uint64_t rows = 0;  // every object's, the system's too
};

bool SameAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// The columns of the catalog that name its objects, each of the type every
// version gives it.
std::vector<std::size_t> CatalogColumns(const TableDefinition& def, const std::string& path) {
  struct Expected {
    const char* name;
    std::uint8_t type;
  };
  constexpr Expected kColumns[] = {{"Id", kJetLong}, {"Name", kJetText}, {"Type", kJetInteger}, {"Flags", kJetLong}};
  std::vector<std::size_t> found;
  for (const Expected& expected : kColumns) {
    std::size_t at = def.columns.size();
    for (std::size_t c = 0; c < def.columns.size(); ++c) {
      if (SameAscii(def.columns[c].name, expected.name)) at = c;
    }
    if (at == def.columns.size() || def.columns[at].type != expected.type) {
      throw EngineFailure(EngineErrorCode::kDamagedTable, {path, kCatalogName});
    }
    found.push_back(at);
  }
  return found;
}

TableInfo InfoOf(const std::string& name, const TableDefinition* def, bool jet3, std::uint64_t file_size) {
  TableInfo info;
  info.name = name;
  info.damaged = def == nullptr;
  if (def == nullptr) return info;
  // A row takes several bytes: a larger claim is damage, not a size.
  info.declared_rows = std::min<std::uint64_t>(def->declared_rows, file_size / 4);
  for (const ColumnDefinition& column : def->columns) {
    const KindOfType kind = KindOf(column, jet3);
    info.columns.push_back({column.name, kind.kind, kind.name});
  }
  return info;
}

}  // namespace

platform::ReadOnlyFile OpenReadOnly(const std::string& path) {
  platform::OpenError error = platform::OpenError::kNone;
  platform::ReadOnlyFile file = platform::ReadOnlyFile::Open(path, error);
  switch (error) {
    case platform::OpenError::kNone: return file;
    case platform::OpenError::kNotFound: throw EngineFailure(EngineErrorCode::kFileNotFound, {path});
    case platform::OpenError::kDenied: throw EngineFailure(EngineErrorCode::kCannotOpenFile, {path});
    case platform::OpenError::kInvalid: break;
  }
  throw EngineFailure(EngineErrorCode::kInvalidPath, {path});
}

std::unique_ptr<JetFile> JetFile::Open(const std::string& path) {
  const platform::ReadOnlyFile file = OpenReadOnly(path);
  return OpenDescriptor(file, path);
}

std::unique_ptr<JetFile> JetFile::OpenDescriptor(const platform::ReadOnlyFile& file, const std::string& path) {
  const FileHeader header = ReadFileHeader(file, path);
  // The JetFile keeps a handle of its own for its reads.
  platform::ReadOnlyFile own = file.Duplicate();
  if (!own.valid()) throw EngineFailure(EngineErrorCode::kOutOfMemory);
  auto pages = std::make_unique<PageFile>(std::move(own), path, *header.format, header.page_count, header.page_key);
  const bool jet3 = header.format->jet3;
  const std::uint64_t file_size = header.page_count * header.format->page_size;
  CodePageDecoder names(header.code_page);

  auto reader = std::make_unique<TableReader>(std::move(pages), header.code_page);
  const TableDefinition catalog = ReadTableDefinition(reader->file(), kCatalogPage, names, kCatalogName);
  const std::vector<std::size_t> catalog_columns = CatalogColumns(catalog, path);
  CatalogSink objects;
  reader->ReadRows(catalog, kCatalogName, catalog_columns, objects);
  // Rows lost from the catalog would be tables missing from the file. A
  // file that was not closed properly records 0: nothing to compare.
  if (catalog.declared_rows != 0 && objects.rows != catalog.declared_rows) {
    throw EngineFailure(EngineErrorCode::kDamagedTable, {path, kCatalogName});
  }

  std::vector<TableEntry> entries;
  std::vector<TableInfo> tables;
  for (const CatalogSink::Table& table : objects.tables) {
    TableEntry entry;
    entry.name = table.name;
    // A table whose definition is damaged is listed, and fails when read.
    try {
      entry.definition = ReadTableDefinition(reader->file(), table.page, names, table.name);
    } catch (const EngineFailure&) {
      entry.definition.reset();
    }
    tables.push_back(InfoOf(entry.name, entry.definition ? &*entry.definition : nullptr, jet3, file_size));
    entries.push_back(std::move(entry));
  }
  return std::make_unique<OwnJetFile>(path, std::move(tables), std::move(reader), std::move(entries));
}

}  // namespace arrevance::jet
