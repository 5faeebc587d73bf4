// The JetFile on the reader's own reading of the format: the header, the
// catalog (the system table MSysObjects, whose definition is always on page
// 2), each user table's definition and usage map; its data pages, rows and
// fields are read by the TableReader (table_reader.h).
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
#include "jet/table_reader.h"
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

// One table as read: its definition, or why it could not be read.
struct TableEntry {
  std::string name;
  std::optional<TableDefinition> definition;
};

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
