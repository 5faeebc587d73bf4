/*
 * Serves tables held in memory through the JetFile interface, with no file read here. The
 * constructor derives the table descriptions for the base class from the same data that ReadRows
 * later passes to a sink, and each ReadRows call is counted.
 */
#include "tests/data/memory_jet_file.h"

#include <cassert>

namespace arrevance::test_support {
namespace {

std::vector<jet::TableInfo> InfoOf(const std::vector<MemoryTable>& tables) {
  std::vector<jet::TableInfo> infos;
  for (const MemoryTable& table : tables) {
    jet::TableInfo info;
    info.name = table.name;
    info.declared_rows = table.rows.size();
    for (const MemoryColumn& column : table.columns)
      info.columns.push_back({column.name, column.kind, column.type_name});
    infos.push_back(std::move(info));
  }
  return infos;
}

}  // namespace

MemoryJetFile::MemoryJetFile(std::vector<MemoryTable> tables, std::string path)
    : JetFile(std::move(path), InfoOf(tables)), tables_(std::move(tables)) {
  for (const MemoryTable& table : tables_) {
    for ([[maybe_unused]] const auto& row : table.rows) assert(row.size() == table.columns.size());
  }
}

void MemoryJetFile::ReadRows(std::size_t table, std::span<const std::size_t> columns, jet::RowSink& sink) {
  ++reads_;
  // One buffer is refilled for every row, in the order of the requested columns: for columns {2,
  // 0}, fields[0] holds column 2.
  std::vector<jet::Field> fields(columns.size());
  for (const auto& row : tables_.at(table).rows) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const MemoryField& field = row.at(columns[k]);
      fields[k].null = field.null;
      fields[k].integer = field.integer;
      fields[k].number = field.number;
      fields[k].text = field.text;
    }
    sink.AddRow(fields);
  }
}

}  // namespace arrevance::test_support
