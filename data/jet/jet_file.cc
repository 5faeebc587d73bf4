// The JetFile on the reader's own reading of the format: the header, the
// catalog (the system table MSysObjects, whose definition is always on page
// 2), each user table's definition and usage map, its data pages and rows,
// and the fields' bytes, decoded here.
#include "data/jet/jet_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "data/engine_error.h"
#include "data/jet/data_page.h"
#include "data/jet/decimal_text.h"
#include "data/jet/extended_date.h"
#include "data/jet/file_header.h"
#include "data/jet/long_value.h"
#include "data/jet/page_file.h"
#include "data/jet/row_cracker.h"
#include "data/jet/table_definition.h"
#include "data/jet/text_decoding.h"
#include "data/jet/usage_map.h"

namespace arrevance::jet {
namespace {

constexpr std::uint32_t kCatalogPage = 2;
constexpr const char* kCatalogName = "MSysObjects";
constexpr unsigned kOwner = 4;  // a data page's owning definition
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

// One table as read: its definition, or why it could not be read.
struct TableEntry {
  std::string name;
  std::optional<TableDefinition> definition;
};

// Reads the rows of tables given by their definitions (the catalog's too),
// decoding the fields asked for.
class TableReader {
 public:
  TableReader(std::unique_ptr<PageFile> file, int code_page)
      : file_(std::move(file)), code_page_(code_page), long_values_(*file_) {}
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  const PageFile& file() const { return *file_; }

  // Throws EngineFailure 3049 naming the table when it is damaged.
  void ReadRows(const TableDefinition& def, const std::string& name,
                std::span<const std::size_t> columns, RowSink& sink);

  [[noreturn]] void DamagedTable(const std::string& name) const {
    throw EngineFailure(EngineErrorCode::kDamagedTable, {file_->path(), name});
  }

 private:
  struct Wanted {
    ColumnKind kind;
    std::uint8_t type;
    unsigned scale;
    std::string last_raw;  // a text field's bytes, decoded in the column's text
    bool last_valid = false;
  };

  [[noreturn]] void Damaged() const { file_->Damaged(); }

  void DecodeField(const unsigned char* page, const FieldSpan& span, Wanted& wanted, Field& field,
                   std::string& text);
  void AppendText(const unsigned char* data, std::size_t size, std::string& out) {
    if (file_->format().jet3) {
      code_page_.Append(data, size, out);
    } else {
      AppendJet4Text(data, size, out);
    }
  }

  std::unique_ptr<PageFile> file_;
  CodePageDecoder code_page_;
  LongValueReader long_values_;
  std::vector<unsigned char> page_;
  std::vector<unsigned char> moved_page_;  // the page a moved row was followed to
  std::string long_raw_;
};

class OwnJetFile final : public JetFile {
 public:
  OwnJetFile(std::string path, std::vector<TableInfo> tables, std::unique_ptr<TableReader> reader,
             std::vector<TableEntry> entries)
      : JetFile(std::move(path), std::move(tables)),
        reader_(std::move(reader)),
        entries_(std::move(entries)) {}

  void ReadRows(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) override {
    const TableEntry& entry = entries_[table];
    if (!entry.definition) reader_->DamagedTable(entry.name);
    reader_->ReadRows(*entry.definition, entry.name, columns, sink);
  }

 private:
  std::unique_ptr<TableReader> reader_;
  std::vector<TableEntry> entries_;
};

void TableReader::DecodeField(const unsigned char* page, const FieldSpan& span, Wanted& wanted,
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
    if (wanted.kind != ColumnKind::kText && wanted.kind != ColumnKind::kMemo &&
        wanted.kind != ColumnKind::kBinary) {
      Damaged();
    }
    return;  // the empty text, no bytes
  }
  const unsigned char* p = page + span.start;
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
      long_values_.Read(p, len, long_raw_);
      text.clear();
      AppendText(reinterpret_cast<const unsigned char*>(long_raw_.data()), long_raw_.size(), text);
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
      if (wanted.type == kJetOle) {
        long_values_.Read(p, len, text);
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
    case ColumnKind::kBoolean:
    case ColumnKind::kUnsupported:
      Damaged();
  }
}

// The table's data pages, those its usage map lists, each read once. Rows
// come in the order of their places in the table: a moved row at its own
// place, read from where it now is; deleted rows, and the new places of
// moved rows, are passed over.
void TableReader::ReadRows(const TableDefinition& def, const std::string& name,
                                 std::span<const std::size_t> columns, RowSink& sink) {
  std::vector<std::uint32_t> pages;
  try {
    pages = UsageMapPages(*file_, def.usage_map);
  } catch (const EngineFailure&) {
    DamagedTable(name);
  }
  std::vector<Wanted> wanted;
  wanted.reserve(columns.size());
  for (const std::size_t c : columns) {
    const ColumnDefinition& column = def.columns[c];
    wanted.push_back({KindOf(column, file_->format().jet3).kind, column.type, column.scale, {}, false});
  }
  std::vector<Field> fields(columns.size());
  std::vector<std::string> texts(columns.size());
  std::vector<FieldSpan> spans(columns.size());
  const JetFormat& format = file_->format();
  for (const std::uint32_t page : pages) {
    file_->Read(page, page_);
    // A listed page that is not this table's data is passed over.
    if (page_[0] != kDataPage || Get32(page_.data() + kOwner) != def.page) continue;
    const unsigned rows = RowCount(page_.data(), format);
    for (unsigned r = 0; r < rows; ++r) {
      std::optional<RowPlace> place = FindRowPlace(page_.data(), format, r);
      if (!place) DamagedTable(name);
      if (place->deleted) continue;
      const unsigned char* row_page = page_.data();
      if (place->moved) {
        moved_page_ = page_;
        FollowMovedRow(*file_, def.page, moved_page_, *place);
        row_page = moved_page_.data();
      }
      if (!CrackRow(row_page, format.page_size, place->start, place->size, def.layout, columns,
                    spans)) {
        DamagedTable(name);
      }
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        DecodeField(row_page, spans[i], wanted[i], fields[i], texts[i]);
      }
      sink.AddRow(fields);
    }
  }
}

// The catalog's user tables, in the catalog's order.
class CatalogSink final : public RowSink {
 public:
  void AddRow(std::span<const Field> fields) override {
    const Field& id = fields[0];
    const Field& name = fields[1];
    const Field& type = fields[2];
    const Field& flags = fields[3];
    if (id.null || name.null || type.null) return;
    if ((static_cast<std::uint64_t>(type.integer) & 0x7F) != kTableObject) return;
    const auto flag_bits = flags.null ? 0u : static_cast<std::uint32_t>(flags.integer);
    if ((flag_bits & kSystemObjectFlags) != 0) return;
    tables.push_back({std::string(name.text),
                      static_cast<std::uint32_t>(id.integer) & kDefinitionPageMask});
  }

  struct Table {
    std::string name;
    std::uint32_t page;
  };
  std::vector<Table> tables;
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
  constexpr Expected kColumns[] = {
      {"Id", kJetLong}, {"Name", kJetText}, {"Type", kJetInteger}, {"Flags", kJetLong}};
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

TableInfo InfoOf(const std::string& name, const TableDefinition* def, bool jet3,
                 std::uint64_t file_size) {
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
    case platform::OpenError::kNone:
      return file;
    case platform::OpenError::kNotFound:
      throw EngineFailure(EngineErrorCode::kFileNotFound, {path});
    case platform::OpenError::kDenied:
      throw EngineFailure(EngineErrorCode::kCannotOpenFile, {path});
    case platform::OpenError::kInvalid:
      break;
  }
  throw EngineFailure(EngineErrorCode::kInvalidPath, {path});
}

std::unique_ptr<JetFile> JetFile::Open(const std::string& path) {
  const platform::ReadOnlyFile file = OpenReadOnly(path);
  return OpenDescriptor(file, path);
}

std::unique_ptr<JetFile> JetFile::OpenDescriptor(const platform::ReadOnlyFile& file,
                                                 const std::string& path) {
  const FileHeader header = ReadFileHeader(file, path);
  // The JetFile keeps a handle of its own for its reads.
  platform::ReadOnlyFile own = file.Duplicate();
  if (!own.valid()) throw EngineFailure(EngineErrorCode::kOutOfMemory);
  auto pages = std::make_unique<PageFile>(std::move(own), path, *header.format, header.page_count,
                                          header.page_key);
  const bool jet3 = header.format->jet3;
  const std::uint64_t file_size = header.page_count * header.format->page_size;
  CodePageDecoder names(header.code_page);

  auto reader = std::make_unique<TableReader>(std::move(pages), header.code_page);
  const TableDefinition catalog =
      ReadTableDefinition(reader->file(), kCatalogPage, names, kCatalogName);
  const std::vector<std::size_t> catalog_columns = CatalogColumns(catalog, path);
  CatalogSink objects;
  reader->ReadRows(catalog, kCatalogName, catalog_columns, objects);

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
    tables.push_back(InfoOf(entry.name, entry.definition ? &*entry.definition : nullptr, jet3,
                            file_size));
    entries.push_back(std::move(entry));
  }
  return std::make_unique<OwnJetFile>(path, std::move(tables), std::move(reader),
                                      std::move(entries));
}

}  // namespace arrevance::jet
