/*
 * Reads a Jet database back through two separate readers and hands the tests plain data. One path
 * walks libmdb's catalog in process, copying each user table into LibmdbTable values before the
 * handle closes. The other runs a Node.js script through RunCommand and parses its standard output
 * as JSON. Trouble is recorded with ADD_FAILURE and an empty optional, so a caller must check the
 * result before using it.
 */
#include "tests/tools/mdb_readers.h"

#include <gtest/gtest.h>
#include <mdbtools.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace arrevance::test_support {
namespace {

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Output goes through two temporary files named by process id, so calls within one process must
// not overlap. The command is passed to the shell as it stands, and callers quote its arguments. A
// null out or err drops that stream. The result is -1 when the shell did not exit normally.
int RunCommand(const std::string& command, std::string* out, std::string* err) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto out_path = dir / ("arrevance-cmd-" + std::to_string(::getpid()) + ".out");
  const auto err_path = dir / ("arrevance-cmd-" + std::to_string(::getpid()) + ".err");
  const int status =
      std::system((command + " >" + Quote(out_path.string()) + " 2>" + Quote(err_path.string())).c_str());
  if (out) *out = ReadAll(out_path);
  if (err) *err = ReadAll(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::vector<LibmdbTable>> ReadWithLibmdb(const std::filesystem::path& file, std::size_t bind_size) {
  MdbHandle* mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
  if (mdb == nullptr) {
    ADD_FAILURE() << "libmdb cannot open " << file;
    return std::nullopt;
  }
  // This must match the size of the buffers allocated below, since libmdb writes up to this many
  // bytes into each.
  mdb_set_bind_size(mdb, bind_size);
  std::vector<LibmdbTable> tables;
  if (!mdb_read_catalog(mdb, MDB_TABLE)) {
    ADD_FAILURE() << "libmdb cannot read the catalog of " << file;
    mdb_close(mdb);
    return std::nullopt;
  }
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
    MdbTableDef* table = mdb_read_table(entry);
    // An unreadable table fails the test but is skipped, so the remaining tables are still
    // returned.
    if (table == nullptr) {
      ADD_FAILURE() << "libmdb cannot read table " << entry->object_name;
      continue;
    }
    mdb_read_columns(table);
    mdb_rewind_table(table);
    LibmdbTable out;
    out.name = entry->object_name;
    out.row_count = static_cast<long>(table->num_rows);
    const unsigned ncols = table->num_cols;
    // libmdb keeps the addresses bound below. Each buffer is its own allocation, so growing the
    // vector does not move it, and lengths gets its full size at once for the same reason.
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<int> lengths(ncols, 0);
    for (unsigned c = 0; c < ncols; ++c) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
      LibmdbColumn column{col->name, col->col_type, col->col_size};
      if (col->col_type == MDB_NUMERIC) {
        column.precision = col->col_scale;  // byte 11 (see LibmdbColumn)
        column.scale = col->col_prec;       // byte 12
      }
      out.columns.push_back(std::move(column));
      buffers.emplace_back(new char[bind_size]);
      // libmdb counts bound columns from 1, while its columns array counts from 0.
      mdb_bind_column(table, static_cast<int>(c + 1), buffers.back().get(), &lengths[c]);
    }
    while (mdb_fetch_row(table)) {
      std::vector<LibmdbField> row;
      for (unsigned c = 0; c < ncols; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        LibmdbField f;
        // A Bool gets its text whatever the length says; other types need a length above zero.
        if (col->col_type == MDB_BOOL || lengths[c] > 0) f.text = std::string(buffers[c].get());
        // The bytes are copied now because pg_buf is the handle's page buffer, which later reads
        // overwrite.
        if (col->cur_value_len > 0) {
          f.raw.assign(reinterpret_cast<const char*>(mdb->pg_buf) + col->cur_value_start,
                       static_cast<std::size_t>(col->cur_value_len));
        }
        row.push_back(std::move(f));
      }
      out.rows.push_back(std::move(row));
    }
    mdb_free_tabledef(table);
    tables.push_back(std::move(out));
  }
  mdb_close(mdb);
  return tables;
}

namespace {

// Runs dump-mdb.mjs with options on file and parses what it prints.
std::optional<nlohmann::json> RunDumpMdb(const std::string& options, const std::filesystem::path& file) {
  const std::string node = ARREVANCE_NODE_EXECUTABLE;
  const std::filesystem::path dir = ARREVANCE_NODE_TEST_DIR;
  // CMake's find_program leaves a value ending in -NOTFOUND when it finds nothing.
  if (node.empty() || node.ends_with("-NOTFOUND")) {
    ADD_FAILURE() << "Node.js was not found when the build was configured; install it (scripts/setup-deps)";
    return std::nullopt;
  }
  if (!std::filesystem::exists(dir / "node_modules" / "mdb-reader" / "package.json")) {
    ADD_FAILURE() << "mdb-reader is not installed in " << dir << "; run scripts/setup-deps (npm ci there)";
    return std::nullopt;
  }
  std::string out, err;
  // The options go in unquoted and directly before the file name, so a non-empty string must end
  // with a space.
  const int status = RunCommand(
      Quote(node) + " " + Quote((dir / "dump-mdb.mjs").string()) + " " + options + Quote(file.string()), &out, &err);
  if (status != 0) {
    ADD_FAILURE() << "mdb-reader failed on " << file << " (status " << status << "): " << err;
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(out);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "mdb-reader printed no JSON: " << e.what();
    return std::nullopt;
  }
}

}  // namespace

std::optional<nlohmann::json> ReadWithMdbReader(const std::filesystem::path& file) { return RunDumpMdb("", file); }

std::optional<nlohmann::json> ReadWithMdbReaderLossless(const std::filesystem::path& file) {
  return RunDumpMdb("--lossless ", file);
}

}  // namespace arrevance::test_support
