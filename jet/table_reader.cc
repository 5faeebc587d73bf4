#include "jet/table_reader.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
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
#include "jet/run_hand_over.h"
#include "jet/table_definition.h"
#include "jet/text_decoding.h"
#include "jet/usage_map.h"
#include "platform/system.h"

namespace arrevance::jet {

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

namespace {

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

}  // namespace

TableReader::Decoding::Decoding(const PageFile& file, int code_page_number, const TableDefinition& def,
                                std::span<const std::size_t> columns)
    : code_page(code_page_number),
      long_values(file),
      cracker(def.layout, columns),
      fields(columns.size()),
      texts(columns.size()),
      spans(columns.size()) {
  wanted.reserve(columns.size());
  for (const std::size_t c : columns) {
    const ColumnDefinition& column = def.columns[c];
    const ColumnKind kind = KindOf(column, file.format().jet3).kind;
    wanted.push_back({kind, column.type, column.scale, FastKindOf(kind), {}, false});
  }
}

TableReader::FastKind TableReader::FastKindOf(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kByte: return FastKind::kByte;
    case ColumnKind::kInteger: return FastKind::kInteger;
    case ColumnKind::kLong: return FastKind::kLong;
    case ColumnKind::kCurrency:
    case ColumnKind::kBigInt: return FastKind::kEight;
    case ColumnKind::kSingle: return FastKind::kSingle;
    case ColumnKind::kDouble:
    case ColumnKind::kDateTime: return FastKind::kReal;
    case ColumnKind::kText: return FastKind::kText;
    default: return FastKind::kNone;
  }
}

namespace {

// The value of a field of kind K into field, when its length holds the
// kind's width.
template <ColumnKind K>
bool TakeFixed(const unsigned char* p, unsigned length, Field& field) {
  if (length < FixedWidth(K)) return false;
  if constexpr (IsRealKind(K)) {
    field.number = FixedValue<K>(p);
  } else {
    field.integer = FixedValue<K>(p);
  }
  return true;
}

}  // namespace

bool TableReader::DecodeFastField(const unsigned char* page, const FieldSpan& span, const Wanted& wanted,
                                  const std::string& text, Field& field) {
  if (span.null) return false;
  const unsigned char* p = page + span.start;
  const unsigned length = span.length;
  switch (wanted.fast) {
    case FastKind::kNone: return false;
    case FastKind::kByte:
      if (!TakeFixed<ColumnKind::kByte>(p, length, field)) return false;
      break;
    case FastKind::kInteger:
      if (!TakeFixed<ColumnKind::kInteger>(p, length, field)) return false;
      break;
    case FastKind::kLong:
      if (!TakeFixed<ColumnKind::kLong>(p, length, field)) return false;
      break;
    case FastKind::kEight:
      if (!TakeFixed<ColumnKind::kBigInt>(p, length, field)) return false;
      break;
    case FastKind::kSingle:
      if (!TakeFixed<ColumnKind::kSingle>(p, length, field)) return false;
      break;
    case FastKind::kReal:
      if (!TakeFixed<ColumnKind::kDouble>(p, length, field)) return false;
      break;
    case FastKind::kText:
      // A text as the row before's: its text is decoded already.
      if (length == 0 || !wanted.last_valid || !SameBytes(wanted.last_raw, p, length)) return false;
      field.null = false;
      field.repeated = true;
      field.text = text;
      return true;
  }
  // A field of a fixed-width kind is never repeated and has no text: those
  // stay as the Field was made.
  field.null = false;
  return true;
}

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
void TableReader::ReadPages(const TableDefinition& def, const std::string& name, std::span<const std::uint32_t> pages,
                            Decoding& d, Add&& add) {
  const std::size_t page_size = file_->page_size();
  std::size_t at = 0;
  while (at < pages.size()) {
    std::size_t together = 1;
    while (at + together < pages.size() && together < kPagesReadTogether &&
           pages[at + together] == pages[at] + together) {
      ++together;
    }
    const std::size_t read = file_->ReadPages(pages[at], together, d.page);
    for (std::size_t k = 0; k < read; ++k) ReadPage(def, name, d.page.data() + k * page_size, d, add);
    at += read;
  }
}

template <typename Add>
void TableReader::ReadPage(const TableDefinition& def, const std::string& name, const unsigned char* page, Decoding& d,
                           Add&& add) {
  const JetFormat& format = file_->format();
  // The usage map lists the table's data pages and nothing else: a listed
  // page of another type or another table's, or whose row table does not
  // fit it, is damage, never a page without rows.
  if (!IsDataPageOf(page, def.page)) DamagedTable(name);
  const std::optional<unsigned> rows = RowCount(page, format);
  if (!rows) DamagedTable(name);
  // The checks of FindRowPlaceOf, row after row: a row ends where the one
  // before it in the table (deleted or not) starts, row 0 at the page's end.
  const unsigned char* offsets = page + format.data_row_count + 2;
  const unsigned table_end = format.data_row_count + 2 + 2 * *rows;
  const std::size_t page_size = format.page_size;
  const std::size_t count = d.wanted.size();
  std::size_t end = page_size;
  for (unsigned r = 0; r < *rows; ++r) {
    const unsigned offset = Get16(offsets + std::size_t{2} * r);
    const std::size_t row_end = end;
    end = offset & row_offsets::kOffsetMask;
    if ((offset & row_offsets::kDeletedRow) != 0) continue;
    const unsigned start = offset & row_offsets::kOffsetMask;
    if (start < table_end || row_end > page_size || start >= row_end) DamagedTable(name);
    RowPlace place{start, static_cast<unsigned>(row_end - start), false, (offset & row_offsets::kMovedRow) != 0};
    const unsigned char* row_page = page;
    if (place.moved) {
      d.moved_page.assign(page, page + page_size);
      FollowMovedRow(*file_, def.page, d.moved_page, place);
      row_page = d.moved_page.data();
    }
    if (!d.cracker.Crack(row_page, page_size, place.start, place.size, d.spans)) DamagedTable(name);
    for (std::size_t i = 0; i < count; ++i) {
      Wanted& wanted = d.wanted[i];
      const FieldSpan& span = d.spans[i];
      Field& field = d.fields[i];
      if (!DecodeFastField(row_page, span, wanted, d.texts[i], field)) {
        DecodeField(d, row_page, span, wanted, field, d.texts[i]);
      }
    }
    add(std::span<const Field>(d.fields));
  }
}

namespace {

// Pages are decoded in runs of this many, each run on one thread.
constexpr std::size_t kPagesPerRun = 32;
// A table of fewer runs is read on the calling thread alone.
constexpr std::size_t kParallelRuns = 8;
// The program takes the rows on one thread, about half of it busy beside
// three decoding threads (which held the large check back) or four: a
// fifth gave the rows no sooner, and more only take processors from it and
// from the other programs of a busy machine.
constexpr unsigned kMaxThreads = 4;
constexpr std::size_t kRunsAheadPerThread = 8;

// The threads SetDecodingThreadsForTests asks for; 0: DecodingThreads'
// own rule.
std::atomic<unsigned> threads_for_tests{0};

}  // namespace

// Beyond two processors, one is left to the thread that hands rows on and
// to the program that reads them. On two, two threads decode: the program
// loads the rows of one decoding thread on less than half a processor and
// waits for them, and a second decoding thread gives the large database's
// rows in about a sixth less time for a twelfth more processor time. On
// one, the calling thread decodes alone.
unsigned DecodingThreads() {
  if (const unsigned forced = threads_for_tests.load(std::memory_order_relaxed); forced != 0) return forced;
  return platform::WorkerThreads(1, kMaxThreads, 1);
}

void SetDecodingThreadsForTests(unsigned threads) { threads_for_tests.store(threads); }

void TableReader::ReadPagesToLane(const TableDefinition& def, const std::string& name,
                                  std::span<const std::uint32_t> pages, Decoding& d, RowLane& lane) {
  // A lane's first text is never a repeat: its rows start afresh.
  for (Wanted& wanted : d.wanted) wanted.last_valid = false;
  ReadPages(def, name, pages, d, [&](std::span<const Field> f) { lane.AddRow(f); });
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
  RunHandOver order(runs, kRunsAheadPerThread * threads);
  std::vector<std::unique_ptr<RowLane>> lanes(order.window());
  for (std::unique_ptr<RowLane>& lane : lanes) {
    lane = sink.NewLane();
    if (!lane) {
      // The sink has changed its mind: one thread, then.
      Decoding d(*file_, code_page_, def, columns);
      ReadPages(def, name, pages, d, [&](std::span<const Field> f) { sink.AddRow(f); });
      return;
    }
  }

  auto work = [&] {
    std::optional<Decoding> d;
    std::exception_ptr setup_fault;
    try {
      d.emplace(*file_, code_page_, def, columns);
    } catch (...) {
      setup_fault = std::current_exception();
    }
    while (const std::optional<std::size_t> run = order.Take()) {
      std::exception_ptr fault = setup_fault;
      if (!fault) {
        try {
          const std::size_t first = *run * kPagesPerRun;
          const std::size_t last = std::min(pages.size(), first + kPagesPerRun);
          ReadPagesToLane(def, name, pages.subspan(first, last - first), *d, *lanes[*run % order.window()]);
        } catch (...) {
          fault = std::current_exception();
        }
      }
      order.Done(*run, std::move(fault));
    }
  };

  std::vector<std::thread> pool;
  auto finish = [&] {
    order.Stop();
    for (std::thread& thread : pool) thread.join();
  };
  try {
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::size_t handed = 0; handed < runs; ++handed) {
      std::exception_ptr fault;
      const std::size_t run = order.AwaitNext(sink, fault);
      assert(run == handed);
      sink.TakeLane(*lanes[run % order.window()]);
      if (fault) std::rethrow_exception(fault);
      order.Handed();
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
  ReadPages(def, name, pages, d, [&](std::span<const Field> f) { sink.AddRow(f); });
}

}  // namespace arrevance::jet
