/*
 * Writes a Jet 4 database file page by page into a temporary file, which takes the final name only
 * once it is complete. Each table keeps one data page and one long-value page open in memory; a
 * full page is written out and its number is never reused. Tables get their definition pages when
 * they are added, because their data pages name the first of them as owner. Rows then send their
 * long memos out ahead of themselves, since the row stores the pointers. Finish writes what
 * depends on the totals: catalog rows, last open pages, usage maps, then the definitions that
 * point to those maps, and the header.
 */
#include "tools/jetwriter/jet_writer.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

#include "tools/jetwriter/jet_encoding.h"
#include "tools/jetwriter/jet_layout.h"
#include "tools/jetwriter/jet_text.h"

namespace arrevance::jetwriter {

using namespace internal;

namespace {

constexpr std::size_t kChainChunkBytes = kMaxRowBytes - 4;  // a chained long-value row: next pointer, chunk
constexpr std::uint32_t kTablesContainer = 0x0F000001;
constexpr std::uint32_t kSystemFlag = 0x80000000;

// The 4096 bytes of a data page being filled: rows are packed downwards from
// the end, their offsets listed upwards from byte 14.
class PageBuilder {
 public:
  // The owner is the first definition page's number for table rows, "LVAL" for long values and
  // zero for usage maps. Clearing the buffer keeps bytes of the previous page out of the new
  // page's gap.
  void Reset(const char owner[4]) {
    buf_.fill('\0');
    buf_[0] = 0x01;
    buf_[1] = 0x01;
    std::memcpy(buf_.data() + 4, owner, 4);
    rows_ = 0;
    low_ = kPageSize;
  }
  // A row also needs two bytes for its own entry in the offset list: 100 bytes on an empty page
  // take 100 + 14 + 2 of the 4096.
  bool Fits(std::size_t bytes) const {
    return rows_ < static_cast<std::uint32_t>(kMaxRowsPerPage) &&
           low_ >= bytes + kDataPageHeader + 2 * (std::size_t{rows_} + 1);
  }
  // REQUIRES: Fits(row.size()). Returns the row's number on the page.
  std::uint32_t Add(const std::string& row) {
    assert(Fits(row.size()));
    low_ -= row.size();
    std::memcpy(buf_.data() + low_, row.data(), row.size());
    Put16(buf_.data() + kDataPageHeader + 2 * std::size_t{rows_}, static_cast<std::uint32_t>(low_));
    return rows_++;
  }
  // Fills in the free space between the offset list and the lowest row, and the row count. One row
  // of 100 bytes leaves 3996 - 14 - 2 = 3980 free. The buffer stays as it is, so Reset must come
  // before the next page's first row.
  const char* Seal() {
    Put16(buf_.data() + 2, static_cast<std::uint32_t>(low_ - kDataPageHeader - 2 * std::size_t{rows_}));
    Put16(buf_.data() + 12, rows_);
    return buf_.data();
  }

 private:
  std::array<char, kPageSize> buf_{};
  std::uint32_t rows_ = 0;
  std::size_t low_ = kPageSize;
};

// RC4 keystream XORed over the bytes (the header page's fixed mask).
void Rc4Mask(char* data, std::size_t n, const unsigned char* key, std::size_t key_len) {
  std::array<unsigned char, 256> s{};
  for (std::size_t i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  std::size_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % key_len]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  std::size_t a = 0, b = 0;
  for (std::size_t k = 0; k < n; ++k) {
    a = (a + 1) & 0xFF;
    b = (b + s[a]) & 0xFF;
    std::swap(s[a], s[b]);
    data[k] = static_cast<char>(static_cast<unsigned char>(data[k]) ^ s[(s[a] + s[b]) & 0xFF]);
  }
}

std::string MemoHeader(std::uint32_t length_and_flags, std::uint32_t pointer) {
  std::string h(kMemoHeaderBytes, '\0');
  Put32(h.data(), length_and_flags);
  Put32(h.data() + 4, pointer);
  return h;
}

}  // namespace

class JetWriter::Impl {
 public:
  Impl(std::filesystem::path path, WriterOptions options)
      : path_(std::move(path)), temp_(path_.string() + ".writing"), options_(options) {
    // The buffer is set before the file is opened, since the standard library may ignore it
    // afterwards.
    out_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    out_.open(temp_, std::ios::binary | std::ios::trunc);
    if (!out_) throw JetWriteError("cannot create " + temp_.string());
    // Rounds down to whole pages: a limit of 10,000,000 bytes allows 2441 pages.
    max_pages_ = static_cast<std::uint32_t>(std::min<std::int64_t>(options_.max_file_bytes, kJetMaxFileBytes) /
                                            static_cast<std::int64_t>(kPageSize));
    next_page_ = 3;  // 0 header, 1 global usage map (unused), 2 the catalog's definition
    // The catalog takes slot 0 of tables_, so the ids handed to callers start at 1.
    Table catalog;
    catalog.layout = CatalogLayout();
    catalog.def_pages = {2};
    tables_.push_back(std::move(catalog));
  }

  // Also runs after a failed Finish: the partial file goes away and whatever was at path_ before
  // stays. The file is closed first because an open one cannot be removed on Windows, and the
  // error code keeps the destructor from throwing.
  ~Impl() {
    if (!finished_) {
      out_.close();
      std::error_code ignored;
      std::filesystem::remove(temp_, ignored);
    }
  }

  TableId AddTable(const std::string& name, const std::vector<Column>& columns) {
    assert(!finished_);
    Table t;
    t.layout = MakeTableLayout(name, columns);
    for (const Table& other : tables_) {
      // The lengths are compared first because SameName reads both names up to the length of the
      // first.
      if (other.layout.name16.size() == t.layout.name16.size() && SameName(other.layout.name16, t.layout.name16)) {
        throw JetWriteError("table '" + name + "': a second table of that name");
      }
    }
    // The zeros stand for the row count and map pointers, not known yet. The real values must not
    // change the encoded page count; WriteDefinition asserts that.
    const std::size_t pages = DefinitionPages(EncodeDefinition(t.layout, 0, 0, 0).size());
    // The catalog row of one more table and its usage map count in the
    // reserve; check before taking pages.
    tables_.push_back(std::move(t));
    if (!HasRoom(pages)) {
      tables_.pop_back();
      throw JetWriteError("table '" + name + "': the file would grow past its size limit");
    }
    for (std::size_t i = 0; i < pages; ++i) tables_.back().def_pages.push_back(next_page_++);
    return tables_.size() - 1;
  }

  void AppendRow(TableId id, std::span<const Value> row) {
    assert(!finished_);
    assert(id >= 1 && id < tables_.size());
    Table& t = tables_[id];
    const auto& cols = t.layout.columns;
    if (row.size() != cols.size()) {
      throw JetWriteError(Where(t) + ": " + std::to_string(row.size()) + " values for " + std::to_string(cols.size()) +
                          " columns");
    }
    // All values are encoded before the table is touched, so a refused value leaves neither part
    // of a row nor a counted row behind.
    std::vector<Field> fields(cols.size());
    std::string why;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      auto f = EncodeValue(cols[i], row[i], &why);
      if (!f) throw JetWriteError(Where(t) + ", column '" + cols[i].name + "': " + why);
      fields[i] = std::move(*f);
    }
    Append(t, std::move(fields));
  }

  // The order matters. Catalog rows go into table 0's open page, so they come before the flush;
  // flushing marks the last data pages, so it comes before the usage maps; the maps' pointers go
  // into the definitions.
  void Finish() {
    assert(!finished_);
    WriteCatalogRows();
    for (Table& t : tables_) {
      FlushData(t);
      FlushLongValues(t);
    }
    WriteUsageMaps();
    for (const Table& t : tables_) WriteDefinition(t);
    WriteHeader();
    WritePage(1, std::string(kPageSize, '\0').data());
    out_.flush();
    // Buffered bytes may fail to reach the disk only now, so the stream is checked after closing
    // and before the rename.
    out_.close();
    if (!out_) throw JetWriteError("writing " + temp_.string() + " failed");
    std::error_code ec;
    std::filesystem::rename(temp_, path_, ec);
    if (ec) throw JetWriteError("cannot move " + temp_.string() + " to " + path_.string() + ": " + ec.message());
    // Set last, so that a failure in any earlier step still makes the destructor remove the
    // temporary file.
    finished_ = true;
  }

  // An id out of range throws std::out_of_range here rather than asserting.
  std::int64_t RowCount(TableId id) const { return tables_.at(id).rows; }
  // Counts page numbers handed out, written or not. An open data page has no number yet and is not
  // included; an open long-value page is.
  std::int64_t FileBytes() const { return std::int64_t{next_page_} * static_cast<std::int64_t>(kPageSize); }

 private:
  // The long-value page has its number from the moment it is opened, because rows point into it;
  // the data page gets one only when flushed. The two map pointers stay 0 until WriteUsageMaps.
  struct Table {
    TableLayout layout;
    std::vector<std::uint32_t> def_pages;
    PageBuilder data;
    bool data_open = false;
    PageBuilder lval;
    std::uint32_t lval_page = 0;
    bool lval_open = false;
    std::int64_t rows = 0;
    std::vector<unsigned char> pages;  // bit per file page: a data page of this table
    std::uint32_t usage_map = 0;
    std::uint32_t free_map = 0;
  };

  // "table 'name', row N" for the row being appended.
  static std::string Where(const Table& t) {
    return "table '" + t.layout.name + "', row " + std::to_string(t.rows + 1);
  }

  // REQUIRES: names of equal length. Only A to Z are folded, so names differing in the case of an
  // accented letter count as different.
  static bool SameName(const std::u16string& a, const std::u16string& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  }

  // Pages Finish may still take: a last data page per table, the bitmap
  // pages, the pages of usage-map rows and the catalog's rows.
  std::uint32_t FinishReserve() const {
    const auto tables = static_cast<std::uint32_t>(tables_.size());
    const std::uint32_t ranges = (max_pages_ + kPagesPerBitmapPage - 1) / kPagesPerBitmapPage;
    const std::uint32_t map_rows_per_page = (kPageSize - kDataPageHeader) / (kUsageMapRowBytes + 2);
    const std::uint32_t catalog_rows = tables + 3;
    // Two map rows per table are rounded up to whole pages, and the catalog is reckoned at sixteen
    // rows a page plus two pages. Bitmaps are counted for the largest file allowed, not for the
    // pages in use, so the reserve grows only with the number of tables.
    return tables + tables * ranges + (2 * tables + map_rows_per_page - 1) / map_rows_per_page + catalog_rows / 16 + 2;
  }

  // Added in 64 bits so that a large request cannot wrap around and seem to fit.
  bool HasRoom(std::size_t pages) const { return std::uint64_t{next_page_} + pages + FinishReserve() <= max_pages_; }

  void Append(Table& t, std::vector<Field> fields) {
    const auto& cols = t.layout.columns;
    // Memos: in the row when short and the row has room, else on
    // long-value pages, the longest moved out first.
    std::vector<std::size_t> memos;
    std::vector<bool> inline_memo(cols.size(), false);
    for (std::size_t i = 0; i < cols.size(); ++i) {
      if (cols[i].type_code == static_cast<std::uint8_t>(ColumnType::kMemo) && fields[i].present) {
        memos.push_back(i);
        inline_memo[i] = fields[i].bytes.size() <= options_.inline_memo_bytes;
      }
    }
    // The size the row will have once each memo has its header and the moved-out ones have left
    // only that. The term for a long memo wraps below zero, but unsigned arithmetic makes the sum
    // come out right, as RowSize has counted those bytes.
    auto row_size = [&] {
      std::size_t size = RowSize(t.layout, fields);
      for (std::size_t i : memos) size += kMemoHeaderBytes - (inline_memo[i] ? 0 : fields[i].bytes.size());
      return size;
    };
    // Each pass moves one memo out or throws, so the loop ends. Empty memos are passed over
    // because moving them saves nothing; of equally long ones the first goes.
    while (row_size() > kMaxRowBytes) {
      std::size_t longest = cols.size();
      for (std::size_t i : memos) {
        if (inline_memo[i] && !fields[i].bytes.empty() &&
            (longest == cols.size() || fields[i].bytes.size() > fields[longest].bytes.size())) {
          longest = i;
        }
      }
      if (longest == cols.size()) {
        throw JetWriteError(Where(t) + ": the row needs " + std::to_string(row_size()) + " bytes; a page holds " +
                            std::to_string(kMaxRowBytes));
      }
      inline_memo[longest] = false;
    }
    // An upper bound, checked before any page is written: one page in case the row pushes out the
    // open data page, and one for each piece of each memo moved out, as if no piece could share a
    // page.
    std::size_t pages = 1;
    for (std::size_t i : memos) {
      if (!inline_memo[i]) pages += (fields[i].bytes.size() + kChainChunkBytes - 1) / kChainChunkBytes;
    }
    if (!HasRoom(pages))
      throw JetWriteError(Where(t) + ": the file would grow past its size limit of " +
                          std::to_string(std::int64_t{max_pages_} * 4096) + " bytes");
    for (std::size_t i : memos) {
      std::string& data = fields[i].bytes;
      // Taken before data is replaced, as the header must give the memo's own length. The top two
      // bits hold the storage kind, so the length must stay below 2^30.
      const auto length = static_cast<std::uint32_t>(data.size());
      // The high bit marks a memo that follows its header in the row, the next bit one stored as a
      // single long-value row, and neither bit a chain.
      if (inline_memo[i]) {
        data = MemoHeader(length | 0x80000000u, 0) + data;
      } else if (data.size() <= kMaxRowBytes) {
        data = MemoHeader(length | 0x40000000u, PutLongValue(t, data));
      } else {
        data = MemoHeader(length, PutChain(t, data));
      }
    }
    PutRow(t, EncodeRow(t.layout, fields));
  }

  void PutRow(Table& t, const std::string& row) {
    // A row is never split: if it does not fit, the open page is closed with its gap and the row
    // starts the next one.
    if (t.data_open && !t.data.Fits(row.size())) FlushData(t);
    if (!t.data_open) {
      char owner[4];
      Put32(owner, t.def_pages.front());
      t.data.Reset(owner);
      t.data_open = true;
    }
    t.data.Add(row);
    ++t.rows;
  }

  // A long value of one row; returns its row pointer.
  std::uint32_t PutLongValue(Table& t, const std::string& bytes) {
    if (t.lval_open && !t.lval.Fits(bytes.size())) FlushLongValues(t);
    if (!t.lval_open) {
      t.lval.Reset("LVAL");
      t.lval_page = next_page_++;
      t.lval_open = true;
    }
    // A row pointer has the page number in its upper 24 bits and the row number in the low 8: row
    // 5 of page 300 is 300 * 256 + 5 = 76805. Row numbers must therefore stay below 256.
    return t.lval_page << 8 | t.lval.Add(bytes);
  }

  // A long value as a chain of rows, written last piece first so that each
  // knows where the next one is; returns the first piece's pointer.
  std::uint32_t PutChain(Table& t, const std::string& bytes) {
    const std::size_t pieces = (bytes.size() + kChainChunkBytes - 1) / kChainChunkBytes;
    // Zero ends the chain; the last piece, written first, carries it.
    std::uint32_t next = 0;
    for (std::size_t k = pieces; k-- > 0;) {
      const std::size_t start = k * kChainChunkBytes;
      next = PutLongValue(t, Bytes32(next) + bytes.substr(start, kChainChunkBytes));
    }
    return next;
  }

  void FlushData(Table& t) {
    if (!t.data_open) return;
    // Nothing points at a data page until it is marked in the table's bitmap, so its number can
    // wait until now.
    const std::uint32_t page = next_page_++;
    WritePage(page, t.data.Seal());
    MarkPage(t, page);
    t.data_open = false;
  }

  // Unlike data pages these are not marked in the table's bitmap; they are reached only through
  // pointers in rows and chains.
  void FlushLongValues(Table& t) {
    if (!t.lval_open) return;
    WritePage(t.lval_page, t.lval.Seal());
    t.lval_open = false;
  }

  static void MarkPage(Table& t, std::uint32_t page) {
    // The bitmap grows as needed, and pages past its end count as unmarked. Page 21 is bit 5 of
    // byte 2, so three bytes are enough for it.
    if (t.pages.size() <= page / 8) t.pages.resize(page / 8 + 1, 0);
    t.pages[page / 8] = static_cast<unsigned char>(t.pages[page / 8] | (1u << (page % 8)));
  }

  void WriteCatalogRows() {
    Table& catalog = tables_[0];
    auto put = [&](std::uint32_t id, std::uint32_t parent, const std::u16string& name, std::uint16_t type,
                   std::uint32_t flags) {
      // Columns not set below keep a default Field. A name that matches no catalog column is
      // passed over silently.
      std::vector<Field> fields(catalog.layout.columns.size());
      auto set = [&](const char16_t* column, std::string bytes) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
          if (catalog.layout.columns[i].name16 == column) fields[i] = Field{true, std::move(bytes)};
        }
      };
      set(u"Id", Bytes32(id));
      set(u"ParentId", Bytes32(parent));
      set(u"Name", EncodeJetText(name));
      set(u"Type", Bytes16(type));
      set(u"DateCreate", DoubleBytes(options_.created.ole));
      set(u"DateUpdate", DoubleBytes(options_.created.ole));
      set(u"Flags", Bytes32(flags));
      PutRow(catalog, EncodeRow(catalog.layout, fields));
    };
    put(kTablesContainer, 0x0F000000, u"Tables", 3, kSystemFlag);
    put(0x0F000002, 0x0F000000, u"Databases", 3, kSystemFlag);
    put(0x0F000003, 0x0F000000, u"Relationships", 3, kSystemFlag);
    put(2, kTablesContainer, u"MSysObjects", 1, kSystemFlag);
    // A table's Id is the number of its first definition page, which is how the catalog leads to
    // the definition. Slot 0, the catalog itself, has its row above with the system flag.
    for (std::size_t i = 1; i < tables_.size(); ++i) {
      put(tables_[i].def_pages.front(), kTablesContainer, tables_[i].layout.name16, 1, 0);
    }
  }

  // Type 1 usage maps: a row listing bitmap pages, each bitmap covering
  // kPagesPerBitmapPage pages of the file.
  void WriteUsageMaps() {
    // Holds two rows per table in the order of tables_: the map of its data pages, then the map of
    // pages with free space. The second lists no bitmap pages.
    std::vector<std::string> rows;
    for (Table& t : tables_) {
      std::string map(kUsageMapRowBytes, '\0');
      map[0] = 0x01;
      const std::size_t bits = t.pages.size() * 8;
      for (std::uint32_t range = 0; std::size_t{range} * kPagesPerBitmapPage < bits; ++range) {
        std::array<char, kPageSize> bitmap{};
        bitmap[0] = 0x05;
        bitmap[1] = 0x01;
        bool any = false;
        for (std::uint32_t k = 0; k < kPagesPerBitmapPage; ++k) {
          const std::size_t page = std::size_t{range} * kPagesPerBitmapPage + k;
          if (page >= bits) break;
          if (t.pages[page / 8] & (1u << (page % 8))) {
            // The bitmap starts at byte 4, so page 21 in the first range sets bit 5 of byte 6.
            bitmap[4 + k / 8] = static_cast<char>(bitmap[4 + k / 8] | (1 << (k % 8)));
            any = true;
          }
        }
        // A range without pages of this table costs no bitmap page; its pointer in the map row
        // stays 0.
        if (!any) continue;
        assert(range < 17);
        const std::uint32_t page = next_page_++;
        WritePage(page, bitmap.data());
        Put32(map.data() + 1 + 4 * range, page);
      }
      rows.push_back(map);
      std::string free_map(kUsageMapRowBytes, '\0');
      free_map[0] = 0x01;
      rows.push_back(free_map);
    }
    PageBuilder page;
    std::uint32_t page_no = 0;
    bool open = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (open && !page.Fits(rows[i].size())) {
        WritePage(page_no, page.Seal());
        open = false;
      }
      if (!open) {
        page.Reset("\0\0\0\0");
        page_no = next_page_++;
        open = true;
      }
      const std::uint32_t pointer = page_no << 8 | page.Add(rows[i]);
      // Row i belongs to table i / 2: row 5 is the free-space map of table 2.
      Table& t = tables_[i / 2];
      (i % 2 == 0 ? t.usage_map : t.free_map) = pointer;
    }
    if (open) WritePage(page_no, page.Seal());
    // Checks that the reserve kept by HasRoom covered all that was written after the last row.
    assert(next_page_ <= max_pages_);
  }

  void WriteDefinition(const Table& t) {
    const std::string d = EncodeDefinition(t.layout, static_cast<std::uint32_t>(t.rows), t.usage_map, t.free_map);
    assert(DefinitionPages(d.size()) == t.def_pages.size());
    std::size_t pos = 0;
    for (std::size_t k = 0; k < t.def_pages.size(); ++k) {
      std::array<char, kPageSize> page{};
      // The encoded definition already has room for the first page's header, which is written over
      // its start below. Later pages carry only an 8-byte header before the data: 5000 bytes split
      // into 4096 and 904.
      const std::size_t start = k == 0 ? 0 : 8;
      const std::size_t n = std::min(kPageSize - start, d.size() - pos);
      std::memcpy(page.data() + start, d.data() + pos, n);
      pos += n;
      page[0] = 0x02;
      page[1] = 0x01;
      // Free bytes on the page. A single page counts 8 fewer than are left: a definition of 1000
      // bytes gives 3088.
      Put16(page.data() + 2, static_cast<std::uint32_t>(k == 0 && t.def_pages.size() == 1 ? kPageSize - 8 - d.size()
                                                                                          : kPageSize - start - n));
      Put32(page.data() + 4, k + 1 < t.def_pages.size() ? t.def_pages[k + 1] : 0);
      if (k == 0) Put32(page.data() + 8, static_cast<std::uint32_t>(d.size()));
      WritePage(t.def_pages[k], page.data());
    }
  }

  void WriteHeader() {
    std::array<char, kPageSize> page{};
    page[1] = 0x01;
    // Sixteen bytes take in the terminating zero of the 15-character text.
    std::memcpy(page.data() + 4, "Standard Jet DB", 16);
    Put32(page.data() + 0x14, 1);  // Jet 4
    char* clear = page.data();
    Put16(clear + 0x3C, 1252);
    Put32(clear + 0x3E, 0);  // no page encryption
    // Rounded down, not towards zero, so -1.25 gives -2; going through a signed integer keeps
    // negative days in two's complement.
    const auto day = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(options_.created.ole)));
    for (int i = 0; i < 10; ++i) Put32(clear + 0x42 + 4 * i, day);  // the empty password, masked
    Put16(clear + 0x6E, 0x0409);
    std::memcpy(clear + 0x72, DoubleBytes(options_.created.ole).data(), 8);
    static constexpr unsigned char kKey[] = {0xC7, 0xDA, 0x39, 0x6B};
    // Covers bytes 0x18 to 0x97, so every field in that range must be set before this; the version
    // at 0x14 stays readable.
    Rc4Mask(page.data() + 0x18, 128, kKey, sizeof kKey);
    WritePage(0, page.data());
  }

  void WritePage(std::uint32_t page, const char* data) {
    const auto offset = static_cast<std::int64_t>(page) * static_cast<std::int64_t>(kPageSize);
    // Seeks only when pages come out of order, as seeking makes the stream write out its buffer. A
    // seek past the end leaves a gap for pages written later, such as definitions and the header.
    if (offset != position_) out_.seekp(offset);
    out_.write(data, static_cast<std::streamsize>(kPageSize));
    position_ = offset + static_cast<std::int64_t>(kPageSize);
    if (!out_) throw JetWriteError("writing " + temp_.string() + " failed");
  }

  // Must stay ahead of temp_, which is built from it during construction.
  std::filesystem::path path_;
  std::filesystem::path temp_;
  WriterOptions options_;
  // Declared before out_ so that it outlives the stream, which may still write from it while being
  // destroyed.
  std::array<char, 1 << 20> buffer_{};
  std::ofstream out_;
  std::int64_t position_ = 0;
  std::uint32_t max_pages_ = 0;
  std::uint32_t next_page_ = 0;
  std::vector<Table> tables_;
  bool finished_ = false;
};

JetWriter::JetWriter(std::filesystem::path path, WriterOptions options)
    : impl_(std::make_unique<Impl>(std::move(path), options)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
JetWriter::~JetWriter() = default;

JetWriter::TableId JetWriter::AddTable(const std::string& name, const std::vector<Column>& columns) {
  return impl_->AddTable(name, columns);
}
void JetWriter::AppendRow(TableId table, std::span<const Value> row) { impl_->AppendRow(table, row); }
void JetWriter::Finish() { impl_->Finish(); }
std::int64_t JetWriter::RowCount(TableId table) const { return impl_->RowCount(table); }
std::int64_t JetWriter::FileBytes() const { return impl_->FileBytes(); }

}  // namespace arrevance::jetwriter
