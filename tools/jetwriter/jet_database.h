// A whole small database in one call, for tests and fixtures: a list of
// tables, each with its columns and rows, written through JetWriter.
//
//   WriteDatabase(path, {{"tenancy", {TextColumn("reference", 20), BooleanColumn("closed_yn")},
//                         {{"T1", false}, {"T2", true}}}});
#ifndef ARREVANCE_TOOLS_JETWRITER_JET_DATABASE_H_
#define ARREVANCE_TOOLS_JETWRITER_JET_DATABASE_H_

#include <filesystem>
#include <string>
#include <vector>

#include "tools/jetwriter/jet_types.h"
#include "tools/jetwriter/jet_writer.h"

namespace arrevance::jetwriter {

struct TableData {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
};

// Throws JetWriteError (naming table, row and column) and then leaves no
// file at path.
void WriteDatabase(const std::filesystem::path& path, const std::vector<TableData>& tables,
                   const WriterOptions& options = {});

}  // namespace arrevance::jetwriter

#endif  // ARREVANCE_TOOLS_JETWRITER_JET_DATABASE_H_
