// JetWriter writes a Jet 4 (Access 2000-2003) database file, streaming:
// define tables with typed columns, append rows, then Finish. Pages are
// written as they fill, so memory stays flat whatever the number of rows;
// the table definitions, row counts and usage maps are written at Finish.
// The file has no indexes, no properties and no relationships: enough for
// libmdb (mdbtools) and mdb-reader to read it in full.
//
// A request the format cannot hold is refused with JetWriteError, whose
// message names the table, the row (counted from 1) and the column; the row
// is then not written and the writer can go on. Until Finish the file is
// written under a temporary name beside the target; Finish renames it into
// place, and a writer destroyed without Finish removes it. So a target is
// only ever replaced by a whole, readable file.
//
//   JetWriter w("/tmp/x.mdb");
//   auto t = w.AddTable("revenues", {TextColumn("tenant_code", 20), CurrencyColumn("amount")});
//   w.AppendRow(t, {"T1", *Currency::Parse("120.5")});
//   w.Finish();
#ifndef ARREVANCE_TOOLS_JETWRITER_JET_WRITER_H_
#define ARREVANCE_TOOLS_JETWRITER_JET_WRITER_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tools/jetwriter/jet_types.h"

namespace arrevance::jetwriter {

struct WriterOptions {
  // The largest file the writer produces; Jet's own limit is 2 GB. Tests
  // lower it to see the refusal.
  std::int64_t max_file_bytes = std::int64_t{1} << 31;
  // A memo whose stored form is at most this many bytes is kept in its row
  // (when the row has room); longer ones go to long-value pages.
  std::size_t inline_memo_bytes = 1024;
  // The database's creation date (it also masks the empty password).
  DateTime created{45292.0};  // 2024-01-01
};

class JetWriter {
 public:
  using TableId = std::size_t;

  // Opens the temporary file; throws JetWriteError when it cannot.
  explicit JetWriter(std::filesystem::path path, WriterOptions options = {});
  ~JetWriter();
  JetWriter(const JetWriter&) = delete;
  JetWriter& operator=(const JetWriter&) = delete;

  // REQUIRES: Finish has not been called.
  // Throws JetWriteError for a bad or duplicate name, a bad text size, no
  // columns or more than 255.
  TableId AddTable(const std::string& name, const std::vector<Column>& columns);

  // REQUIRES: table came from AddTable; Finish has not been called.
  // One value per column, in column order.
  void AppendRow(TableId table, std::span<const Value> row);
  void AppendRow(TableId table, std::initializer_list<Value> row) {
    AppendRow(table, std::span<const Value>(row.begin(), row.size()));
  }

  // Writes the catalog, the definitions and the usage maps, and moves the
  // file into place. REQUIRES: called once.
  void Finish();

  // Rows appended to a table so far.
  std::int64_t RowCount(TableId table) const;
  // Bytes of the file so far (pages allocated × 4096).
  std::int64_t FileBytes() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace arrevance::jetwriter

#endif  // ARREVANCE_TOOLS_JETWRITER_JET_WRITER_H_
