// The JetFile on libmdb. libmdb walks the table's data pages and finds each
// row's fields; the fields' bytes are decoded here, straight from the page
// buffer (no column is bound: libmdb's own formatting is slow and lossy).
#include "data/jet/jet_file.h"

#include <fcntl.h>
#include <mdbtools.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <unordered_set>

#include "data/engine_error.h"
#include "data/jet/decimal_text.h"
#include "data/jet/page_checks.h"
#include "data/jet/row_cracker.h"
#include "data/jet/text_decoding.h"

namespace arrevance::jet {
namespace {

constexpr unsigned kOffsetMask = 0x1FFF;
// The flags of a row's offset. A row that grew too large for its page is
// moved: its own place keeps 4 bytes pointing to the row's new place
// (page << 8 | row), and the row at the new place is flagged as deleted so
// that it is read only through that pointer. Deleting a moved row sets both
// flags on its own place.
constexpr unsigned kDeletedRow = 0x8000;
constexpr unsigned kMovedRow = 0x4000;
// A moved row may move again; a longer chain of pointers is damage (a loop).
constexpr int kMaxRowHops = 16;
constexpr std::uint32_t kMemoInline = 0x80000000u;
constexpr std::uint32_t kMemoSingleRow = 0x40000000u;
constexpr std::uint32_t kMemoLengthMask = 0x3FFFFFFFu;
// A memo chained over more rows than this is taken as damaged (a loop).
constexpr int kMaxMemoChunks = 1 << 18;

std::uint16_t Get16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t Get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

struct KindOfType {
  ColumnKind kind;
  const char* name;
};

KindOfType KindOf(int col_type) {
  switch (col_type) {
    case MDB_BOOL: return {ColumnKind::kBoolean, "Yes/No"};
    case MDB_BYTE: return {ColumnKind::kByte, "Byte"};
    case MDB_INT: return {ColumnKind::kInteger, "Integer"};
    case MDB_LONGINT: return {ColumnKind::kLong, "Long Integer"};
    case MDB_MONEY: return {ColumnKind::kCurrency, "Currency"};
    case MDB_FLOAT: return {ColumnKind::kSingle, "Single"};
    case MDB_DOUBLE: return {ColumnKind::kDouble, "Double"};
    case MDB_DATETIME: return {ColumnKind::kDateTime, "Date/Time"};
    case MDB_BINARY: return {ColumnKind::kBinary, "Binary"};
    case MDB_TEXT: return {ColumnKind::kText, "Text"};
    case MDB_OLE: return {ColumnKind::kBinary, "OLE Object"};
    case MDB_MEMO: return {ColumnKind::kMemo, "Memo"};
    case MDB_REPID: return {ColumnKind::kGuid, "Replication ID"};
    case MDB_NUMERIC: return {ColumnKind::kUnsupported, "Decimal"};
    case 0x13: return {ColumnKind::kBigInt, "Large Number"};
    case 0x14: return {ColumnKind::kUnsupported, "Date/Time Extended"};
    case MDB_COMPLEX: return {ColumnKind::kUnsupported, "Attachment or multi-valued"};
    default: return {ColumnKind::kUnsupported, "unknown"};
  }
}

// Checks that fd is a plain file whose first page says it is a Jet or ACE
// database, made of whole pages. Returns its number of pages.
std::uint64_t CheckFile(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    throw EngineFailure(EngineErrorCode::kInvalidPath, {path});
  }
  unsigned char header[0x20] = {};
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  const bool jet_text = std::memcmp(header + 4, "Standard Jet DB", 15) == 0 ||
                        std::memcmp(header + 4, "Standard ACE DB", 15) == 0;
  const unsigned version = header[0x14];
  const off_t page = version == MDB_VER_JET3 ? 2048 : 4096;
  if (got != static_cast<ssize_t>(sizeof header) || header[0] != 0 || !jet_text ||
      version > MDB_VER_ACCDB_2019 || st.st_size < 3 * page) {
    throw EngineFailure(EngineErrorCode::kUnrecognizedFormat, {path});
  }
  // The engine only ever writes whole pages: anything else was cut short.
  if (st.st_size % page != 0) throw EngineFailure(EngineErrorCode::kDamagedFile, {path});
  return static_cast<std::uint64_t>(st.st_size / page);
}

class MdbJetFile final : public JetFile {
 public:
  MdbJetFile(std::string path, std::vector<TableInfo> tables, MdbHandle* mdb,
             std::vector<MdbTableDef*> defs, RowMethod method, std::uint64_t page_count)
      : JetFile(std::move(path), std::move(tables)),
        mdb_(mdb),
        defs_(std::move(defs)),
        page_count_(page_count),
        jet3_(IS_JET3(mdb)),
        method_(method),
        code_page_(mdb->f->code_page) {
    for (const MdbTableDef* def : defs_) layouts_.push_back(LayoutOf(def));
  }

  ~MdbJetFile() override {
    for (MdbTableDef* def : defs_) {
      if (def != nullptr) mdb_free_tabledef(def);
    }
    mdb_close(mdb_);
  }

  MdbJetFile(const MdbJetFile&) = delete;
  MdbJetFile& operator=(const MdbJetFile&) = delete;

  void ReadRows(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) override;

 private:
  struct Wanted {
    MdbColumn* col;
    ColumnKind kind;
    std::string last_raw;  // a text field's bytes, decoded in the column's buffer
    bool last_valid = false;
  };

  TableLayout LayoutOf(const MdbTableDef* def) const {
    TableLayout layout;
    layout.jet3 = jet3_;
    if (def == nullptr) return layout;
    layout.var_columns = def->num_var_cols;
    unsigned fixed = 0;
    for (guint c = 0; c < def->num_cols; ++c) {
      const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, c));
      ColumnLayout column;
      column.col_num = static_cast<unsigned>(col->col_num);
      column.var_col_num = col->var_col_num;
      column.fixed_offset = static_cast<unsigned>(std::max(col->fixed_offset, 0));
      column.size = static_cast<unsigned>(std::max(col->col_size, 0));
      column.is_fixed = col->is_fixed != 0;
      column.fixed_index = fixed;
      if (column.is_fixed) ++fixed;
      layout.columns.push_back(column);
    }
    return layout;
  }

  [[noreturn]] void Damaged() const {
    throw EngineFailure(EngineErrorCode::kDamagedFile, {path()});
  }

  void ReadOwnRows(std::size_t table, std::span<const std::size_t> columns,
                   std::vector<Wanted>& wanted, std::span<const std::uint32_t> pages, RowSink& sink);
  // Reads page into libmdb's page buffer, as mdb_read_pg would.
  bool ReadPage(std::uint32_t page);
  void ReadLibmdbRows(std::size_t table, std::vector<Wanted>& wanted, RowSink& sink);
  void FollowMovedRow(const MdbTableDef* def, unsigned& row_start, std::size_t& size);
  bool VariableFieldIsNull(const MdbTableDef* def, const MdbColumn* col) const;
  void DecodeField(const FieldSpan& span, Wanted& wanted, Field& field, std::string& text);
  void ReadMemoBytes(const unsigned char* header, std::size_t size, std::string& raw);
  void AppendText(const unsigned char* data, std::size_t size, std::string& out) {
    if (jet3_) {
      code_page_.Append(data, size, out);
    } else {
      AppendJet4Text(data, size, out);
    }
  }

  MdbHandle* mdb_;
  std::vector<MdbTableDef*> defs_;
  std::uint64_t page_count_;
  std::vector<TableLayout> layouts_;
  bool jet3_;
  RowMethod method_;
  CodePageDecoder code_page_;
  std::string memo_raw_;
  std::unordered_set<int> memo_rows_seen_;
  const unsigned char* row_page_ = nullptr;  // the page of the row being decoded
  std::vector<unsigned char> moved_page_;    // the page a moved row was followed to
  std::vector<Field> fields_;
  std::vector<std::string> texts_;
  std::vector<FieldSpan> spans_;
};

// libmdb gives an empty variable field and a Null one alike (start and
// length 0); the row's null mask tells them apart.
bool MdbJetFile::VariableFieldIsNull(const MdbTableDef* def, const MdbColumn* col) const {
  if (def->cur_row == 0) return true;
  int start = 0;
  std::size_t size = 0;
  if (mdb_find_row(mdb_, static_cast<int>(def->cur_row - 1), &start, &size) != 0) return true;
  const unsigned row_start = static_cast<unsigned>(start) & kOffsetMask;
  if (size < 2 || row_start + size > static_cast<std::size_t>(mdb_->fmt->pg_size)) return true;
  const unsigned char* row = mdb_->pg_buf + row_start;
  const unsigned row_cols = jet3_ ? row[0] : Get16(row);
  const std::size_t mask_size = (row_cols + 7) / 8;
  if (mask_size + (jet3_ ? 1u : 2u) >= size) return true;
  const unsigned char* mask = row + size - mask_size;
  const unsigned var_cols = jet3_ ? mask[-1] : Get16(mask - 2);
  if (col->var_col_num >= var_cols) return true;
  const auto col_num = static_cast<unsigned>(col->col_num);
  if (col_num / 8 >= mask_size) return true;
  return (mask[col_num / 8] & (1u << (col_num % 8))) == 0;
}

void MdbJetFile::ReadMemoBytes(const unsigned char* header, std::size_t size, std::string& raw) {
  raw.clear();
  if (size < MDB_MEMO_OVERHEAD) Damaged();
  const std::uint32_t word = Get32(header);
  const std::uint32_t length = word & kMemoLengthMask;
  if ((word & kMemoInline) != 0) {
    raw.assign(reinterpret_cast<const char*>(header + MDB_MEMO_OVERHEAD),
               std::min<std::size_t>(size - MDB_MEMO_OVERHEAD, length));
    return;
  }
  auto pg_row = static_cast<int>(Get32(header + 4));
  if (!RowPointerInFile(static_cast<std::uint32_t>(pg_row), page_count_)) Damaged();
  if ((word & kMemoSingleRow) != 0) {
    void* buf = nullptr;
    int off = 0;
    std::size_t len = 0;
    if (mdb_find_pg_row(mdb_, pg_row, &buf, &off, &len) != 0) Damaged();
    raw.assign(static_cast<const char*>(buf) + off, std::min<std::size_t>(len, length));
    return;
  }
  if ((word & ~kMemoLengthMask) != 0) Damaged();
  // A memo's bytes are all in the file, each chain row once: a longer memo
  // or a row met twice (a cycle) is damage.
  if (length > page_count_ * static_cast<std::uint64_t>(mdb_->fmt->pg_size)) Damaged();
  memo_rows_seen_.clear();
  for (int chunk = 0; pg_row != 0 && raw.size() < length; ++chunk) {
    if (chunk == kMaxMemoChunks || !memo_rows_seen_.insert(pg_row).second) Damaged();
    void* buf = nullptr;
    int off = 0;
    std::size_t len = 0;
    if (mdb_find_pg_row(mdb_, pg_row, &buf, &off, &len) != 0 || len < 4) Damaged();
    const auto* row = static_cast<const unsigned char*>(buf) + off;
    pg_row = static_cast<int>(Get32(row));
    if (!RowPointerInFile(static_cast<std::uint32_t>(pg_row), page_count_)) Damaged();
    raw.append(reinterpret_cast<const char*>(row + 4), len - 4);
  }
  if (raw.size() > length) raw.resize(length);
}

void MdbJetFile::DecodeField(const FieldSpan& span, Wanted& wanted, Field& field,
                             std::string& text) {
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
    if (wanted.kind != ColumnKind::kText && wanted.kind != ColumnKind::kMemo &&
        wanted.kind != ColumnKind::kBinary) {
      Damaged();
    }
    return;  // the empty text, no bytes
  }
  if (span.start + len > static_cast<std::size_t>(mdb_->fmt->pg_size)) Damaged();
  const unsigned char* p = row_page_ + span.start;
  auto need = [&](std::size_t width) {
    if (len < width) Damaged();
  };
  switch (wanted.kind) {
    case ColumnKind::kByte:
      field.integer = p[0];
      break;
    case ColumnKind::kInteger:
      need(2);
      field.integer = static_cast<std::int16_t>(Get16(p));
      break;
    case ColumnKind::kLong:
      need(4);
      field.integer = static_cast<std::int32_t>(Get32(p));
      break;
    case ColumnKind::kCurrency:
    case ColumnKind::kBigInt:
      need(8);
      field.integer = static_cast<std::int64_t>(Get64(p));
      break;
    case ColumnKind::kDecimal: {
      need(kDecimalFieldBytes);
      std::optional<std::string> decimal =
          DecimalTextOfField(p, static_cast<unsigned>(std::max(wanted.col->col_scale, 0)));
      if (!decimal) Damaged();
      text = std::move(*decimal);
      field.text = text;
      break;
    }
    case ColumnKind::kDateTimeExtended:
      Damaged();  // not read through libmdb
    case ColumnKind::kSingle: {
      need(4);
      const std::uint32_t bits = Get32(p);
      float value = 0;
      std::memcpy(&value, &bits, sizeof value);
      field.number = static_cast<double>(value);
      break;
    }
    case ColumnKind::kDouble:
    case ColumnKind::kDateTime: {
      need(8);
      const std::uint64_t bits = Get64(p);
      std::memcpy(&field.number, &bits, sizeof field.number);
      break;
    }
    case ColumnKind::kText:
      // Neighbouring rows often hold the same value: decode it once.
      if (!wanted.last_valid || wanted.last_raw.size() != len ||
          std::memcmp(wanted.last_raw.data(), p, len) != 0) {
        text.clear();
        AppendText(p, len, text);
        wanted.last_raw.assign(reinterpret_cast<const char*>(p), len);
        wanted.last_valid = true;
      }
      field.text = text;
      break;
    case ColumnKind::kMemo:
      ReadMemoBytes(p, len, memo_raw_);
      text.clear();
      AppendText(reinterpret_cast<const unsigned char*>(memo_raw_.data()), memo_raw_.size(), text);
      field.text = text;
      break;
    case ColumnKind::kGuid: {
      need(16);
      char buffer[40];
      std::snprintf(buffer, sizeof buffer,
                    "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Get32(p), Get16(p + 4),
                    Get16(p + 6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
      text.assign(buffer);
      field.text = text;
      break;
    }
    case ColumnKind::kBinary:
      // An OLE Object is a long value, stored as a memo's bytes are.
      if (wanted.col->col_type == MDB_OLE) {
        ReadMemoBytes(p, len, text);
        field.text = text;
      } else {
        field.text = std::string_view(reinterpret_cast<const char*>(p), len);
      }
      break;
    case ColumnKind::kBoolean:
    case ColumnKind::kUnsupported:
      Damaged();
  }
}

// Follows the pointer of a moved row, whose place on the current page is
// [row_start, row_start + size), to the row's present place, which is then
// in moved_page_; row_start and size are set to it there. The pointer must
// lead, within kMaxRowHops hops, to a row on a data page of def's table.
void MdbJetFile::FollowMovedRow(const MdbTableDef* def, unsigned& row_start, std::size_t& size) {
  const auto page_size = static_cast<std::size_t>(mdb_->fmt->pg_size);
  const auto row_count_offset = static_cast<std::size_t>(mdb_->fmt->row_count_offset);
  const unsigned char* place = mdb_->pg_buf + row_start;
  for (int hop = 0;; ++hop) {
    if (hop == kMaxRowHops || size < 4) Damaged();
    const std::uint32_t pointer = Get32(place);
    const std::uint32_t page = pointer >> 8;
    const unsigned row = pointer & 0xFF;
    if (page == 0 || !RowPointerInFile(pointer, page_count_)) Damaged();
    if (mdb_read_alt_pg(mdb_, page) != static_cast<ssize_t>(page_size)) Damaged();
    moved_page_.assign(mdb_->alt_pg_buf, mdb_->alt_pg_buf + page_size);
    const unsigned char* moved = moved_page_.data();
    if (moved[0] != MDB_PAGE_DATA || Get32(moved + 4) != def->entry->table_pg) Damaged();
    if (row >= Get16(moved + row_count_offset)) Damaged();
    const unsigned start = Get16(moved + row_count_offset + 2 + 2 * row);
    const std::size_t end =
        row == 0 ? page_size : (Get16(moved + row_count_offset + 2 * row) & kOffsetMask);
    const unsigned offset = start & kOffsetMask;
    if (end > page_size || offset >= end) Damaged();
    row_start = offset;
    size = end - offset;
    // The place it leads to is flagged deleted (it is read only from here);
    // it may itself hold a pointer onwards.
    if ((start & kMovedRow) == 0) return;
    place = moved + offset;
  }
}

bool MdbJetFile::ReadPage(std::uint32_t page) {
  const auto page_size = static_cast<std::size_t>(mdb_->fmt->pg_size);
  const int fd = fileno(mdb_->f->stream);
  const auto offset = static_cast<off_t>(static_cast<std::uint64_t>(page) * page_size);
  std::size_t got = 0;
  while (got < page_size) {
    const ssize_t n = ::pread(fd, mdb_->pg_buf + got, page_size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  mdb_->cur_pg = page;
  mdb_->cur_pos = 0;
  return true;
}

// The table's data pages, those its usage map lists, each row cracked here.
// The pages are those mdb_read_next_dpg visits, read once each: libmdb
// reads the map's page again for every data page, and seeks and asks for
// the file's size on every read. Rows come in the order of their places in
// the table: a moved row at its own place, read from where it now is;
// deleted rows, and the new places of moved rows, are passed over.
void MdbJetFile::ReadOwnRows(std::size_t table, std::span<const std::size_t> columns,
                             std::vector<Wanted>& wanted, std::span<const std::uint32_t> pages,
                             RowSink& sink) {
  MdbTableDef* def = defs_[table];
  const TableLayout& layout = layouts_[table];
  const auto page_size = static_cast<std::size_t>(mdb_->fmt->pg_size);
  const int row_count_offset = mdb_->fmt->row_count_offset;
  const auto owner = static_cast<std::uint32_t>(def->entry->table_pg);
  spans_.assign(columns.size(), FieldSpan{});
  for (const std::uint32_t page : pages) {
    // Every listed page lies inside the file: one that cannot be read whole
    // is damage (libmdb would end the table there without a word).
    if (!ReadPage(page)) Damaged();
    // A listed page that is not this table's data libmdb passes over too.
    if (mdb_->pg_buf[0] != MDB_PAGE_DATA || Get32(mdb_->pg_buf + 4) != owner) continue;
    const int rows = mdb_get_int16(mdb_->pg_buf, row_count_offset);
    for (int r = 0; r < rows; ++r) {
      int start = 0;
      std::size_t size = 0;
      if (mdb_find_row(mdb_, r, &start, &size) != 0 || size == 0) continue;
      const auto flags = static_cast<unsigned>(start);
      if ((flags & kDeletedRow) != 0) continue;
      unsigned row_start = flags & kOffsetMask;
      row_page_ = mdb_->pg_buf;
      if ((flags & kMovedRow) != 0) {
        FollowMovedRow(def, row_start, size);
        row_page_ = moved_page_.data();
      }
      if (!CrackRow(row_page_, page_size, row_start, static_cast<unsigned>(size), layout,
                    columns, spans_)) {
        Damaged();  // libmdb would pass over it: a row lost without a word
      }
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        DecodeField(spans_[i], wanted[i], fields_[i], texts_[i]);
      }
      sink.AddRow(fields_);
    }
  }
}

// The same through libmdb's own row reading (mdb_fetch_row); kept as the
// reference the cracker is tested against.
void MdbJetFile::ReadLibmdbRows(std::size_t table, std::vector<Wanted>& wanted, RowSink& sink) {
  MdbTableDef* def = defs_[table];
  mdb_rewind_table(def);
  while (mdb_fetch_row(def)) {
    row_page_ = mdb_->pg_buf;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const MdbColumn* col = wanted[i].col;
      FieldSpan span;
      if (wanted[i].kind == ColumnKind::kBoolean) {
        span.null = col->cur_value_len != 0;  // libmdb leaves "is null" in the length
      } else if (col->cur_value_len > 0) {
        span.null = false;
        span.start = static_cast<unsigned>(col->cur_value_start);
        span.length = static_cast<unsigned>(col->cur_value_len);
      } else {
        span.null = col->is_fixed || VariableFieldIsNull(def, col);
      }
      DecodeField(span, wanted[i], fields_[i], texts_[i]);
    }
    sink.AddRow(fields_);
  }
}

void MdbJetFile::ReadRows(std::size_t table, std::span<const std::size_t> columns,
                          RowSink& sink) {
  const TableInfo& info = tables()[table];
  MdbTableDef* def = defs_[table];
  if (def == nullptr) Damaged();
  std::vector<Wanted> wanted;
  wanted.reserve(columns.size());
  for (const std::size_t c : columns) {
    const ColumnInfo& column = info.columns[c];
    wanted.push_back({static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c)), column.kind, {}, false});
  }
  const std::vector<std::uint32_t> pages = UsageMapPages(mdb_, def, page_count_, path());
  fields_.assign(columns.size(), Field{});
  texts_.assign(columns.size(), std::string());
  if (method_ == RowMethod::kLibmdb) {
    ReadLibmdbRows(table, wanted, sink);
  } else {
    ReadOwnRows(table, columns, wanted, pages, sink);
  }
}

}  // namespace

int OpenReadOnly(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT) throw EngineFailure(EngineErrorCode::kFileNotFound, {path});
    if (e == EACCES || e == EPERM) throw EngineFailure(EngineErrorCode::kCannotOpenFile, {path});
    throw EngineFailure(EngineErrorCode::kInvalidPath, {path});
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EngineFailure(EngineErrorCode::kInvalidPath, {path});
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::unique_ptr<JetFile> JetFile::Open(const std::string& path, RowMethod method) {
  const int fd = OpenReadOnly(path);
  try {
    std::unique_ptr<JetFile> file = OpenDescriptor(fd, path, method);
    ::close(fd);
    return file;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

std::unique_ptr<JetFile> JetFile::OpenDescriptor(int fd, const std::string& path,
                                                 RowMethod method) {
  const std::uint64_t page_count = CheckFile(fd, path);
  struct stat st {};
  const std::uint64_t file_size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  // libmdb opens by name (and would search $MDBPATH for a name it cannot
  // find); giving it the descriptor's own name pins the file just checked.
  const std::string fd_path = "/proc/self/fd/" + std::to_string(fd);
  const bool have_proc = ::access(fd_path.c_str(), R_OK) == 0;
  MdbHandle* mdb = mdb_open(have_proc ? fd_path.c_str() : path.c_str(), MDB_NOFLAGS);
  if (mdb == nullptr) throw EngineFailure(EngineErrorCode::kUnrecognizedFormat, {path});
  try {
    CheckCatalogPages(mdb, page_count, path);
  } catch (...) {
    mdb_close(mdb);
    throw;
  }

  std::vector<TableInfo> tables;
  std::vector<MdbTableDef*> defs;
  GPtrArray* catalog = mdb_read_catalog(mdb, MDB_TABLE);
  if (catalog == nullptr) {
    mdb_close(mdb);
    throw EngineFailure(EngineErrorCode::kDamagedFile, {path});
  }
  for (guint i = 0; i < catalog->len; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
    if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
    TableInfo info;
    info.name = entry->object_name;
    MdbTableDef* def = DefinitionPagesInFile(mdb, entry->table_pg, page_count)
                           ? mdb_read_table(entry)
                           : nullptr;
    if (def != nullptr && mdb_read_columns(def) == nullptr) {
      mdb_free_tabledef(def);
      def = nullptr;
    }
    if (def != nullptr) {
      // A row takes several bytes: a larger claim is damage, not a size.
      info.declared_rows = std::min<std::uint64_t>(def->num_rows, file_size / 4);
      for (guint c = 0; c < def->num_cols; ++c) {
        const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, c));
        const KindOfType kind = KindOf(col->col_type);
        info.columns.push_back({col->name, kind.kind, kind.name});
      }
    }
    tables.push_back(std::move(info));
    defs.push_back(def);
  }
  return std::make_unique<MdbJetFile>(path, std::move(tables), mdb, std::move(defs), method,
                                      page_count);
}

}  // namespace arrevance::jet
