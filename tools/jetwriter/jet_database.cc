/*
 * Adds every table to one JetWriter, then appends the rows table by table and calls Finish last.
 */
#include "tools/jetwriter/jet_database.h"

namespace arrevance::jetwriter {

void WriteDatabase(const std::filesystem::path& path, const std::vector<TableData>& tables,
                   const WriterOptions& options) {
  JetWriter writer(path, options);
  std::vector<JetWriter::TableId> ids;
  ids.reserve(tables.size());
  for (const TableData& t : tables) ids.push_back(writer.AddTable(t.name, t.columns));
  // ids[i] belongs to tables[i], as the loop above filled ids in list order.
  for (std::size_t i = 0; i < tables.size(); ++i) {
    for (const auto& row : tables[i].rows) writer.AppendRow(ids[i], row);
  }
  writer.Finish();
}

}  // namespace arrevance::jetwriter
