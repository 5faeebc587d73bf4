/*
 * Works out where each column of a table sits and writes the bytes of the table's definition and
 * rows. MakeTableLayout checks a user's table and CatalogLayout builds the catalog's fixed one;
 * both end in Arrange, whose numbers, slots and offsets EncodeDefinition and EncodeRow depend on.
 * A row is the column count, the fixed area, the variable data, a table of offsets if there are
 * variable columns, and the null mask. RowSize must match EncodeRow byte for byte, so a change to
 * one needs the same change in the other.
 */
#include "tools/jetwriter/jet_layout.h"

#include <cassert>

#include "tools/jetwriter/jet_text.h"

namespace arrevance::jetwriter::internal {
namespace {

constexpr std::uint32_t kDefinitionMagic = 0x0659;  // repeated in every column entry, as Access writes it
constexpr std::size_t kColumnEntryBytes = 25;
constexpr std::size_t kColumnsStart = 63;  // no real indexes before the column entries

// Folds A to Z alone, so names that differ in the case of an accented letter count as different.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameNameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Bytes a column takes in the fixed area. Boolean takes none because its value is its null-mask
// bit; text and memo are variable, and MakeTableLayout sets a text column's length itself.
std::uint16_t FixedLength(ColumnType type) {
  switch (type) {
    case ColumnType::kBoolean: return 0;
    case ColumnType::kByte: return 1;
    case ColumnType::kInteger: return 2;
    case ColumnType::kLong: return 4;
    case ColumnType::kSingle: return 4;
    case ColumnType::kCurrency:
    case ColumnType::kDouble:
    case ColumnType::kDateTime: return 8;
    case ColumnType::kGuid: return kGuidBytes;
    case ColumnType::kDecimal: return kDecimalBytes;
    case ColumnType::kText:
    case ColumnType::kMemo: return 0;
  }
  return 0;
}

// Boolean counts as fixed: it gets no variable slot, and its zero length leaves the next offset
// unchanged.
bool IsFixed(ColumnType type) { return type != ColumnType::kText && type != ColumnType::kMemo; }

// Assigns numbers, variable slots and fixed offsets in column order.
void Arrange(TableLayout& table) {
  std::uint16_t fixed_offset = 0;
  std::uint16_t var_index = 0;
  // For the columns long, text, currency, memo this gives fixed offsets 0 and 4, variable slots 0
  // and 1, fixed_bytes 12 and var_count 2. The field that does not apply to a column keeps its 0.
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    ColumnLayout& c = table.columns[i];
    c.number = static_cast<std::uint16_t>(i);
    if (c.fixed) {
      c.fixed_offset = fixed_offset;
      fixed_offset = static_cast<std::uint16_t>(fixed_offset + c.length);
    } else {
      c.var_index = var_index++;
    }
  }
  table.fixed_bytes = fixed_offset;
  table.var_count = var_index;
}

}  // namespace

std::u16string CheckedName(const std::string& name, const std::string& what) {
  std::string why;
  auto name16 = Utf8ToUtf16(name, &why);
  if (!name16) throw JetWriteError(what + ": " + why);
  if (name16->empty()) throw JetWriteError(what + ": a name cannot be empty");
  // The length is in UTF-16 units, so a character above U+FFFF uses up two.
  if (name16->size() > static_cast<std::size_t>(kMaxNameChars)) {
    throw JetWriteError(what + ": a name has at most " + std::to_string(kMaxNameChars) + " characters");
  }
  if (name16->front() == u' ') throw JetWriteError(what + ": a name cannot begin with a space");
  for (char16_t c : *name16) {
    if (c < 0x20 || c == 0x7F) throw JetWriteError(what + ": a name cannot hold control characters");
    if (c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']') {
      throw JetWriteError(what + ": a name cannot hold any of . ! ` [ ]");
    }
  }
  return *name16;
}

TableLayout MakeTableLayout(const std::string& name, const std::vector<Column>& columns) {
  const std::string where = "table '" + name + "'";
  TableLayout table;
  table.name = name;
  table.name16 = CheckedName(name, where);
  // The comparison ignores case, so "msysobjects" is refused too.
  if (SameNameIgnoringCase(table.name16, u"MSysObjects")) {
    throw JetWriteError(where + ": the name is the catalog's own");
  }
  if (columns.empty()) throw JetWriteError(where + ": a table needs at least one column");
  if (columns.size() > static_cast<std::size_t>(kMaxColumns)) {
    throw JetWriteError(where + ": " + std::to_string(columns.size()) + " columns, more than Jet's " +
                        std::to_string(kMaxColumns));
  }
  for (const Column& col : columns) {
    const std::string cwhere = where + ", column '" + col.name + "'";
    ColumnLayout c;
    c.name = col.name;
    c.name16 = CheckedName(col.name, cwhere);
    // Compares with the columns accepted so far; "Amount" after "amount" is a duplicate.
    for (const ColumnLayout& other : table.columns) {
      if (SameNameIgnoringCase(other.name16, c.name16)) throw JetWriteError(cwhere + ": a second column of that name");
    }
    // Has to precede the cast to a one-byte type code, which would cut a larger value down, and
    // FixedLength, which answers 0 for a type it doesn't know.
    if (ColumnTypeName(col.type) == "unknown") throw JetWriteError(cwhere + ": not a column type the writer knows");
    c.type_code = static_cast<std::uint8_t>(col.type);
    c.fixed = IsFixed(col.type);
    c.length = FixedLength(col.type);
    if (col.type == ColumnType::kText) {
      if (col.size < 1 || col.size > kMaxTextChars) {
        throw JetWriteError(cwhere + ": a text column holds 1 to 255 characters, not " + std::to_string(col.size));
      }
      c.max_chars = col.size;
      // Two bytes for each UTF-16 unit: a size of 20 gives 40, and the largest size, 255, gives
      // 510.
      c.length = static_cast<std::uint16_t>(2 * col.size);
    } else if (col.type == ColumnType::kMemo) {
      // A memo's length stays 0; its limit is held in max_chars alone.
      c.max_chars = kMaxMemoChars;
    } else if (col.type == ColumnType::kDecimal) {
      if (col.precision < 1 || col.precision > kMaxDecimalPrecision) {
        throw JetWriteError(cwhere + ": a decimal column's precision is 1 to " + std::to_string(kMaxDecimalPrecision) +
                            ", not " + std::to_string(col.precision));
      }
      // A scale equal to the precision is allowed: with both at 4, the column holds values such as
      // 0.1234.
      if (col.scale < 0 || col.scale > col.precision) {
        throw JetWriteError(cwhere + ": a decimal column's scale is 0 to its precision " +
                            std::to_string(col.precision) + ", not " + std::to_string(col.scale));
      }
      c.precision = col.precision;
      c.scale = col.scale;
    }
    table.columns.push_back(std::move(c));
  }
  Arrange(table);
  return table;
}

TableLayout CatalogLayout() {
  // Holds raw type codes because the catalog also uses binary and OLE columns, whose codes are
  // kept apart from the public types.
  struct Def {
    const char16_t* name;
    std::uint8_t code;
    std::uint16_t length;
    bool fixed;
  };
  // The order matters: Arrange takes each column's number and place from its position here.
  static constexpr Def kColumns[] = {
      {u"Id", 0x04, 4, true},
      {u"ParentId", 0x04, 4, true},
      {u"Name", 0x0A, 510, false},
      {u"Type", 0x03, 2, true},
      {u"DateCreate", 0x08, 8, true},
      {u"DateUpdate", 0x08, 8, true},
      {u"Owner", kBinaryCode, 255, false},
      {u"Flags", 0x04, 4, true},
      {u"Database", 0x0C, 0, false},
      {u"Connect", 0x0C, 0, false},
      {u"ForeignName", 0x0A, 510, false},
      {u"RmtInfoShort", kBinaryCode, 255, false},
      {u"RmtInfoLong", kOleCode, 0, false},
      {u"Lv", kOleCode, 0, false},
      {u"LvProp", kOleCode, 0, false},
      {u"LvModule", kOleCode, 0, false},
      {u"LvExtra", kOleCode, 0, false},
  };
  TableLayout table;
  table.name = "MSysObjects";
  table.name16 = u"MSysObjects";
  table.system = true;
  for (const Def& d : kColumns) {
    ColumnLayout c;
    c.name16 = d.name;
    // Narrowing each unit to one byte loses nothing, as these names are plain ASCII.
    for (char16_t ch : c.name16) c.name.push_back(static_cast<char>(ch));
    c.type_code = d.code;
    c.fixed = d.fixed;
    c.length = d.length;
    // Text may have 255 characters, matching its length of 510 bytes; binary and OLE columns get
    // 0.
    c.max_chars = d.code == 0x0A ? 255 : (d.code == 0x0C ? kMaxMemoChars : 0);
    table.columns.push_back(std::move(c));
  }
  // Six fixed columns fill 30 bytes (Id at 0, ParentId at 4, Type at 8, DateCreate at 10,
  // DateUpdate at 18, Flags at 26), and the other eleven take variable slots 0 to 10.
  Arrange(table);
  return table;
}

// Builds the run in order: a 63-byte header, one 25-byte entry for each column, the column names,
// an end mark and perhaps padding. The total length goes into the header last, when it is known.
std::string EncodeDefinition(const TableLayout& table, std::uint32_t row_count, std::uint32_t usage_map,
                             std::uint32_t free_map) {
  std::string d(kColumnsStart + kColumnEntryBytes * table.columns.size(), '\0');
  // Points into d, so it and the entry pointers made from it hold good only until the names are
  // appended, which may move the string's buffer.
  char* p = d.data();
  Put32(p + 12, kDefinitionMagic);
  Put32(p + 16, row_count);
  p[24] = 0x01;
  p[40] = table.system ? 0x53 : 0x4E;
  const auto ncols = static_cast<std::uint32_t>(table.columns.size());
  Put16(p + 41, ncols);
  Put16(p + 43, table.var_count);
  Put16(p + 45, ncols);
  Put32(p + 55, usage_map);
  Put32(p + 59, free_map);
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const ColumnLayout& c = table.columns[i];
    // The entries lie back to back: the third column's starts at 63 + 2 × 25 = 113.
    char* e = p + kColumnsStart + i * kColumnEntryBytes;
    e[0] = static_cast<char>(c.type_code);
    Put32(e + 1, kDefinitionMagic);
    Put16(e + 5, c.number);
    Put16(e + 7, c.fixed ? 0 : c.var_index);
    Put16(e + 9, c.number);
    // Bytes 11 and 12 serve two purposes: precision and scale for a decimal, the sort order for
    // other types.
    if (c.type_code == static_cast<std::uint8_t>(ColumnType::kDecimal)) {
      // Where libmdb and mdb-reader read them: libmdb names byte 11 its
      // col_scale and byte 12 its col_prec, but places the decimal point by
      // col_prec, so both readers take byte 12 as the scale.
      e[11] = static_cast<char>(c.precision);
      e[12] = static_cast<char>(c.scale);
    } else {
      Put16(e + 11, 0x0409);  // general sort order
    }
    e[15] = c.fixed ? 0x03 : 0x02;                                       // fixed length, may be Null
    e[16] = (c.type_code == 0x0A || c.type_code == 0x0C) ? 0x01 : 0x00;  // text may be compressed
    Put16(e + 21, c.fixed_offset);
    Put16(e + 23, c.length);
  }
  // The names follow in the same order as the entries, which is what ties a name to its column.
  // The length before each is in bytes: "rate" has 8.
  for (const ColumnLayout& c : table.columns) {
    const std::string bytes = Ucs2Bytes(c.name16);
    char len[2];
    Put16(len, static_cast<std::uint32_t>(bytes.size()));
    d.append(len, 2);
    d += bytes;
  }
  d += "\xFF\xFF";  // no variable-column usage maps follow
  // libmdb steps onto the next page when a read ends exactly at a page's
  // end; a definition that would end there gets two bytes of padding.
  if (d.size() >= kPageSize && (d.size() - kPageSize) % (kPageSize - 8) == 0) d.append(2, '\0');
  // Comes after the padding, so the length includes it, and calls data() afresh because the
  // appends may have moved the buffer.
  Put32(d.data() + 8, static_cast<std::uint32_t>(d.size()));
  return d;
}

std::size_t DefinitionPages(std::size_t bytes) {
  if (bytes <= kPageSize) return 1;
  // Rounds up the part beyond the first page: 8184 bytes take 1 + 1 pages, and 8185 take 1 + 2.
  return 1 + (bytes - kPageSize + (kPageSize - 8) - 1) / (kPageSize - 8);
}

// For a long and a text column holding four stored bytes: 2 for the count, 4 fixed, 1 of mask, 6
// of offsets and 4 of text make 17.
std::size_t RowSize(const TableLayout& table, const std::vector<Field>& fields) {
  assert(fields.size() == table.columns.size());
  std::size_t size = 2 + table.fixed_bytes + (table.columns.size() + 7) / 8;
  // The end offset, one offset for each variable slot, and the slot count, two bytes each.
  if (table.var_count > 0) size += 2 + 2 * std::size_t{table.var_count} + 2;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // A Null in a variable column adds nothing, while a Null in a fixed column still takes its
    // space through fixed_bytes.
    if (!table.columns[i].fixed && fields[i].present) size += fields[i].bytes.size();
  }
  return size;
}

std::string EncodeRow(const TableLayout& table, const std::vector<Field>& fields) {
  assert(fields.size() == table.columns.size());
  const std::size_t ncols = table.columns.size();
  // The fixed area starts as zeros, and a Null fixed column leaves its part that way.
  std::string row(2 + std::size_t{table.fixed_bytes}, '\0');
  Put16(row.data(), static_cast<std::uint32_t>(ncols));
  std::string mask((ncols + 7) / 8, '\0');
  std::vector<std::uint16_t> var_offsets(table.var_count);
  for (std::size_t i = 0; i < ncols; ++i) {
    const ColumnLayout& c = table.columns[i];
    const Field& f = fields[i];
    // A set bit means the field has a value or, for a Boolean, is true. Column 9 is bit 1 of byte
    // 1.
    if (f.present) mask[c.number / 8] = static_cast<char>(mask[c.number / 8] | (1 << (c.number % 8)));
    if (c.fixed) {
      // The length test passes over Boolean, which has no bytes to copy.
      if (f.present && c.length > 0) {
        assert(f.bytes.size() == c.length);
        row.replace(2 + std::size_t{c.fixed_offset}, c.length, f.bytes);
      }
    }
  }
  // Variable data in slot order.
  for (std::size_t i = 0; i < ncols; ++i) {
    const ColumnLayout& c = table.columns[i];
    if (c.fixed) continue;
    // Offsets count from the start of the row. A Null column gets one too, equal to where the next
    // data begins; the mask is what tells it from a text with no bytes.
    var_offsets[c.var_index] = static_cast<std::uint16_t>(row.size());
    if (fields[i].present) row += fields[i].bytes;
  }
  if (table.var_count > 0) {
    char b[2];
    Put16(b, static_cast<std::uint32_t>(row.size()));  // end of the variable data
    row.append(b, 2);
    // Written last slot first. With one long and one four-byte text, the end offset 10 is followed
    // by the text's offset 6 and then the count 1.
    for (std::size_t k = var_offsets.size(); k-- > 0;) {
      Put16(b, var_offsets[k]);
      row.append(b, 2);
    }
    Put16(b, table.var_count);
    row.append(b, 2);
  }
  row += mask;
  assert(row.size() == RowSize(table, fields));
  return row;
}

}  // namespace arrevance::jetwriter::internal
