#include "tests/support/libmdb_jet_file.h"

#include <fcntl.h>
#include <mdbtools.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "errors/engine_error.h"
#include "jet/decimal_text.h"
#include "jet/text_decoding.h"

namespace arrevance::test_support {
namespace {

using jet::ColumnInfo;
using jet::ColumnKind;
using jet::Field;
using jet::RowSink;
using jet::TableInfo;

constexpr unsigned kOffsetMask = 0x1FFF;
constexpr std::uint32_t kMemoInline = 0x80000000u;
constexpr std::uint32_t kMemoSingleRow = 0x40000000u;
constexpr std::uint32_t kMemoLengthMask = 0x3FFFFFFFu;
// A memo chained over more rows than this is taken as damaged (a loop).
constexpr int kMaxMemoChunks = 1 << 18;
// Type codes libmdb 1.0 has no name for.
constexpr int kLargeNumberType = 0x13;
constexpr int kDateTimeExtendedType = 0x14;
// The page on which the catalog table's definition starts in every version.
constexpr unsigned long kCatalogDefinitionPage = 2;
constexpr unsigned char kDefinitionPageType = 0x02;
// Where a definition page names the page it continues on.
constexpr std::size_t kNextDefinitionPage = 4;

std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t Get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t Get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

[[noreturn]] void DamagedFile(const std::string& path) { throw EngineFailure(EngineErrorCode::kDamagedFile, {path}); }

struct KindOfType {
  ColumnKind kind;
  const char* name;
};

// The reader's kind and Access's type name for a column.
KindOfType KindOf(const MdbColumn& col) {
  switch (col.col_type) {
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
    case MDB_NUMERIC:
      // Only a whole Decimal field can be decoded.
      return {
          col.col_size == static_cast<int>(jet::kDecimalFieldBytes) ? ColumnKind::kDecimal : ColumnKind::kUnsupported,
          "Decimal"};
    case kLargeNumberType: return {ColumnKind::kBigInt, "Large Number"};
    case kDateTimeExtendedType: return {ColumnKind::kUnsupported, "Date/Time Extended"};
    case MDB_COMPLEX: return {ColumnKind::kUnsupported, "Attachment or multi-valued"};
    default: return {ColumnKind::kUnsupported, "unknown"};
  }
}

// Opens path read-only (a FIFO does not stall the open) and refuses
// anything but a plain file.
int OpenFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT) throw EngineFailure(EngineErrorCode::kFileNotFound, {path});
    if (e == EACCES || e == EPERM) throw EngineFailure(EngineErrorCode::kCannotOpenFile, {path});
    throw EngineFailure(EngineErrorCode::kInvalidPath, {path});
  }
  return fd;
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
  const bool jet_text =
      std::memcmp(header + 4, "Standard Jet DB", 15) == 0 || std::memcmp(header + 4, "Standard ACE DB", 15) == 0;
  const unsigned version = header[0x14];
  const off_t page = version == MDB_VER_JET3 ? 2048 : 4096;
  if (got != static_cast<ssize_t>(sizeof header) || header[0] != 0 || !jet_text || version > MDB_VER_ACCDB_2019 ||
      st.st_size < 3 * page) {
    throw EngineFailure(EngineErrorCode::kUnrecognizedFormat, {path});
  }
  if (st.st_size % page != 0) DamagedFile(path);
  return static_cast<std::uint64_t>(st.st_size / page);
}

// Whether the page of a row pointer (page << 8 | row) lies inside the file.
bool RowPointerInFile(std::uint32_t pointer, std::uint64_t page_count) { return (pointer >> 8) < page_count; }

// libmdb reads a page past the end of the file as a page of zeros and a
// usage map it cannot follow as the end of the table; these checks make
// such a file a damaged one instead of a smaller, plausible one.

// Whether the table definition starting on page, the pages it continues on
// and the pages of its usage and free-space maps lie inside the file, the
// chain of definition pages without a cycle.
bool DefinitionPagesInFile(MdbHandle* mdb, unsigned long page, std::uint64_t page_count) {
  if (page == 0 || page >= page_count) return false;
  if (mdb_read_pg(mdb, page) != mdb->fmt->pg_size) return false;
  if (mdb->pg_buf[0] != kDefinitionPageType) return false;
  const std::uint32_t usage = Get32(mdb->pg_buf + mdb->fmt->tab_usage_map_offset);
  const std::uint32_t free_space = Get32(mdb->pg_buf + mdb->fmt->tab_free_map_offset);
  if (!RowPointerInFile(usage, page_count) || !RowPointerInFile(free_space, page_count)) {
    return false;
  }
  std::unordered_set<std::uint32_t> seen{static_cast<std::uint32_t>(page)};
  std::uint32_t next = Get32(mdb->pg_buf + kNextDefinitionPage);
  while (next != 0) {
    if (next >= page_count || !seen.insert(next).second) return false;
    if (mdb_read_pg(mdb, next) != mdb->fmt->pg_size) return false;
    next = Get32(mdb->pg_buf + kNextDefinitionPage);
  }
  return true;
}

// Throws 3049 unless every page the usage map of def lists lies inside the
// file, in increasing order, and the map can be followed to its end.
void CheckUsageMap(MdbHandle* mdb, const MdbTableDef* def, std::uint64_t page_count, const std::string& path) {
  if (def->usage_map == nullptr || def->map_sz < 1) DamagedFile(path);
  if (def->usage_map[0] > 1) DamagedFile(path);  // libmdb knows map types 0 and 1 only
  guint32 previous = 0;
  std::uint64_t listed = 0;
  for (;;) {
    const gint32 next = mdb_map_find_next(mdb, def->usage_map, static_cast<unsigned int>(def->map_sz), previous);
    if (next == 0) return;
    if (next < 0) DamagedFile(path);
    const auto page = static_cast<guint32>(next);
    if (page >= page_count || (listed > 0 && page <= previous) || ++listed > page_count) {
      DamagedFile(path);
    }
    previous = page;
  }
}

// libmdb reads the catalog through its own formatting of the columns Id,
// Name, Type, Flags and LvProp, trusting each column's declared type (a
// damaged type sends a name through its decimal formatter, which crashes):
// each must have the type every version of the file gives it.
void CheckCatalogPages(MdbHandle* mdb, std::uint64_t page_count, const std::string& path) {
  if (!DefinitionPagesInFile(mdb, kCatalogDefinitionPage, page_count)) DamagedFile(path);
  MdbCatalogEntry entry;
  std::memset(&entry, 0, sizeof entry);
  entry.mdb = mdb;
  entry.object_type = MDB_TABLE;
  entry.table_pg = kCatalogDefinitionPage;
  std::strcpy(entry.object_name, "MSysObjects");
  MdbTableDef* def = mdb_read_table(&entry);
  if (def == nullptr) DamagedFile(path);
  bool good = false;
  try {
    CheckUsageMap(mdb, def, page_count, path);
    good = mdb_read_columns(def) != nullptr;
    struct Expected {
      const char* name;
      int type;
    };
    constexpr Expected kBound[] = {
        {"Id", MDB_LONGINT}, {"Name", MDB_TEXT}, {"Type", MDB_INT}, {"Flags", MDB_LONGINT}, {"LvProp", MDB_OLE}};
    for (const Expected& bound : kBound) {
      bool found = false;
      for (guint c = 0; good && c < def->num_cols; ++c) {
        const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, c));
        if (g_ascii_strcasecmp(col->name, bound.name) != 0) continue;
        good = col->col_type == bound.type;
        found = true;
      }
      good = good && found;
    }
  } catch (...) {
    mdb_free_tabledef(def);
    throw;
  }
  mdb_free_tabledef(def);
  if (!good) DamagedFile(path);
}

class LibmdbJetFile final : public jet::JetFile {
 public:
  LibmdbJetFile(std::string path, std::vector<TableInfo> tables, MdbHandle* mdb, std::vector<MdbTableDef*> defs,
                std::uint64_t page_count)
      : JetFile(std::move(path), std::move(tables)),
        mdb_(mdb),
        defs_(std::move(defs)),
        page_count_(page_count),
        jet3_(IS_JET3(mdb)),
        code_page_(mdb->f->code_page) {}

  ~LibmdbJetFile() override {
    for (MdbTableDef* def : defs_) {
      if (def != nullptr) mdb_free_tabledef(def);
    }
    mdb_close(mdb_);
  }

  LibmdbJetFile(const LibmdbJetFile&) = delete;
  LibmdbJetFile& operator=(const LibmdbJetFile&) = delete;

  void ReadRows(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) override;

 private:
  struct Wanted {
    MdbColumn* col;
    ColumnKind kind;
  };
  // Where libmdb found a field in the current row, on the page in pg_buf.
  struct Span {
    bool null = true;  // for a yes/no column: the value is !null
    unsigned start = 0;
    unsigned length = 0;
  };

  [[noreturn]] void Damaged() const { DamagedFile(path()); }

  bool VariableFieldIsNull(const MdbTableDef* def, const MdbColumn* col) const;
  void DecodeField(const Span& span, const Wanted& wanted, Field& field, std::string& text);
  void ReadMemoBytes(const unsigned char* header, std::size_t size, std::string& raw);
  void AppendText(const unsigned char* data, std::size_t size, std::string& out) {
    if (jet3_) {
      code_page_.Append(data, size, out);
    } else {
      jet::AppendJet4Text(data, size, out);
    }
  }

  MdbHandle* mdb_;
  std::vector<MdbTableDef*> defs_;
  std::uint64_t page_count_;
  bool jet3_;
  jet::CodePageDecoder code_page_;
  std::string memo_raw_;
  std::unordered_set<int> memo_rows_seen_;
  std::vector<Field> fields_;
  std::vector<std::string> texts_;
};

// libmdb gives an empty variable field and a Null one alike (start and
// length 0); the row's null mask tells them apart.
bool LibmdbJetFile::VariableFieldIsNull(const MdbTableDef* def, const MdbColumn* col) const {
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

// The bytes of a long value (Memo, OLE Object) from its 12-byte header:
// inline, in one row of a long-value page, or chained over several.
void LibmdbJetFile::ReadMemoBytes(const unsigned char* header, std::size_t size, std::string& raw) {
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

void LibmdbJetFile::DecodeField(const Span& span, const Wanted& wanted, Field& field, std::string& text) {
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
    return;  // the empty text, no bytes
  }
  if (span.start + len > static_cast<std::size_t>(mdb_->fmt->pg_size)) Damaged();
  const unsigned char* p = mdb_->pg_buf + span.start;
  auto need = [&](std::size_t width) {
    if (len < width) Damaged();
  };
  switch (wanted.kind) {
    case ColumnKind::kByte: field.integer = p[0]; break;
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
      need(jet::kDecimalFieldBytes);
      std::optional<std::string> decimal =
          jet::DecimalTextOfField(p, static_cast<unsigned>(std::max(wanted.col->col_scale, 0)));
      if (!decimal) Damaged();
      text = std::move(*decimal);
      field.text = text;
      break;
    }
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
      text.clear();
      AppendText(p, len, text);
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
      std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Get32(p), Get16(p + 4),
                    Get16(p + 6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
      text.assign(buffer);
      field.text = text;
      break;
    }
    case ColumnKind::kBinary:
      // An OLE Object is a long value, stored as a memo's bytes are.
      if (wanted.col->col_type == MDB_OLE) {
        ReadMemoBytes(p, len, text);
      } else {
        text.assign(reinterpret_cast<const char*>(p), len);
      }
      field.text = text;
      break;
    case ColumnKind::kDateTimeExtended:  // never given by KindOf
    case ColumnKind::kBoolean:
    case ColumnKind::kUnsupported: Damaged();
  }
}

void LibmdbJetFile::ReadRows(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) {
  const TableInfo& info = tables()[table];
  MdbTableDef* def = defs_[table];
  if (def == nullptr) Damaged();
  std::vector<Wanted> wanted;
  wanted.reserve(columns.size());
  for (const std::size_t c : columns) {
    wanted.push_back({static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c)), info.columns[c].kind});
  }
  CheckUsageMap(mdb_, def, page_count_, path());
  fields_.assign(columns.size(), Field{});
  texts_.assign(columns.size(), std::string());
  mdb_rewind_table(def);
  while (mdb_fetch_row(def)) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const MdbColumn* col = wanted[i].col;
      Span span;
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

// Reads the catalog and every user table's definition from mdb.
std::unique_ptr<jet::JetFile> OpenHandle(MdbHandle* mdb, const std::string& path, std::uint64_t page_count,
                                         std::uint64_t file_size) {
  CheckCatalogPages(mdb, page_count, path);
  GPtrArray* catalog = mdb_read_catalog(mdb, MDB_TABLE);
  if (catalog == nullptr) DamagedFile(path);
  std::vector<TableInfo> tables;
  std::vector<MdbTableDef*> defs;
  try {
    for (guint i = 0; i < catalog->len; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
      if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
      TableInfo info;
      info.name = entry->object_name;
      MdbTableDef* def = DefinitionPagesInFile(mdb, entry->table_pg, page_count) ? mdb_read_table(entry) : nullptr;
      if (def != nullptr && mdb_read_columns(def) == nullptr) {
        mdb_free_tabledef(def);
        def = nullptr;
      }
      if (def != nullptr) {
        // A row takes several bytes: a larger claim is damage, not a size.
        info.declared_rows = std::min<std::uint64_t>(def->num_rows, file_size / 4);
        for (guint c = 0; c < def->num_cols; ++c) {
          const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, c));
          const KindOfType kind = KindOf(*col);
          info.columns.push_back(ColumnInfo{col->name, kind.kind, kind.name});
        }
      }
      tables.push_back(std::move(info));
      defs.push_back(def);
    }
  } catch (...) {
    for (MdbTableDef* def : defs) {
      if (def != nullptr) mdb_free_tabledef(def);
    }
    throw;
  }
  return std::make_unique<LibmdbJetFile>(path, std::move(tables), mdb, std::move(defs), page_count);
}

}  // namespace

std::unique_ptr<jet::JetFile> OpenWithLibmdb(const std::string& path) {
  const int fd = OpenFile(path);
  std::uint64_t page_count = 0;
  struct stat st {};
  try {
    page_count = CheckFile(fd, path);
    ::fstat(fd, &st);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // libmdb opens by name (and would search $MDBPATH for a name it cannot
  // find); the descriptor's own name pins the file just checked.
  const std::string fd_path = "/proc/self/fd/" + std::to_string(fd);
  const bool have_proc = ::access(fd_path.c_str(), R_OK) == 0;
  MdbHandle* mdb = mdb_open(have_proc ? fd_path.c_str() : path.c_str(), MDB_NOFLAGS);
  ::close(fd);  // libmdb holds a descriptor of its own
  if (mdb == nullptr) throw EngineFailure(EngineErrorCode::kUnrecognizedFormat, {path});
  try {
    return OpenHandle(mdb, path, page_count, static_cast<std::uint64_t>(st.st_size));
  } catch (...) {
    mdb_close(mdb);
    throw;
  }
}

}  // namespace arrevance::test_support
