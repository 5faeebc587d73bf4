// The two independent readers the writer's tests read files back with:
// libmdb (mdbtools' C library) and the npm package mdb-reader, run by Node.js
// on tests/node/dump-mdb.mjs. Each returns what it read, in its own terms,
// for the tests to compare with what was written.
#ifndef ARREVANCE_TESTS_TOOLS_MDB_READERS_H_
#define ARREVANCE_TESTS_TOOLS_MDB_READERS_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace arrevance::test_support {

// One field as libmdb gives it: its bound text (libmdb's own formatting;
// the empty text and Null alike come out as nothing) and the raw bytes of
// the field in the row, which tests decode for Single, Double and DateTime.
struct LibmdbField {
  std::optional<std::string> text;
  std::string raw;
};

struct LibmdbColumn {
  std::string name;
  int type = 0;  // the Jet type code
  int size = 0;  // bytes
  // Of a Decimal column. libmdb 1.0 keeps byte 11 of the column's entry in
  // what it calls col_scale and byte 12 in col_prec, then places the decimal
  // point by col_prec: so byte 11 is the precision and byte 12 the scale,
  // whatever the names say (mdb-schema prints them in that order too).
  int precision = 0;
  int scale = 0;
};

struct LibmdbTable {
  std::string name;
  long row_count = 0;  // as the definition says
  std::vector<LibmdbColumn> columns;
  std::vector<std::vector<LibmdbField>> rows;
};

// Every user table of the file, by mdb_read_catalog. Fails the calling test
// (ADD_FAILURE) and returns nothing when the file does not open. Texts
// longer than bind_size bytes come back cut short (libmdb allocates that
// much for every text it converts, so keep it small unless memos are long).
inline constexpr std::size_t kDefaultBindSize = 64 << 10;
std::optional<std::vector<LibmdbTable>> ReadWithLibmdb(const std::filesystem::path& file,
                                                       std::size_t bind_size = kDefaultBindSize);

// The JSON that dump-mdb.mjs prints: {"tables": [{"name", "rowCount",
// "columns": [{"name", "type", "size"}, with "precision" and "scale" for a
// Decimal], "rows": [[...], ...]}]}. Fails the
// calling test with a clear message when Node.js or mdb-reader is missing.
std::optional<nlohmann::json> ReadWithMdbReader(const std::filesystem::path& file);

// The same, read by dump-mdb.mjs --lossless: every value in a form that can
// be compared exactly (Large Number as {"bigint": digits}, Binary and OLE
// Object as {"hex": ...}, attachments with their bytes as hex, dates as
// {"date": ms}; dump-mdb.mjs says each). A file mdb-reader cannot open gives
// {"error": message}, a table it cannot read {"name", "error"}: those are
// what mdb-reader made of the file, not failures. Fails the calling test
// only when Node.js or mdb-reader is missing or the script itself fails.
std::optional<nlohmann::json> ReadWithMdbReaderLossless(const std::filesystem::path& file);

// Runs a shell command; returns its exit status and fills its output
// (stdout and stderr apart).
int RunCommand(const std::string& command, std::string* out, std::string* err);

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_TOOLS_MDB_READERS_H_
