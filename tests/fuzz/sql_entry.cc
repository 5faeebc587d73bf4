// The engine on any statement text, as CreateSet runs it (PrepareStatement,
// then the engine), against a small property database written once per
// process into a temporary folder. Each input gets an engine of its own, so
// that an input's outcome never depends on those before it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "data/database.h"
#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "sql/engine.h"
#include "sql/value.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/seed_databases.h"

namespace arrevance::fuzz {
namespace {

// A result larger than this is only partly read back.
constexpr std::size_t kMaxRowsRead = 10000;

std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

void RemoveFolder() {
  std::error_code ec;
  if (!Folder().empty()) std::filesystem::remove_all(Folder(), ec);
}

const std::string& DatabasePath() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "arrevance-fuzz-sql-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    Folder() = pattern;
    std::atexit(RemoveFolder);
    const std::filesystem::path file = Folder() / "property.mdb";
    WritePropertySeed(file);
    return file.string();
  }();
  return path;
}

}  // namespace

int FuzzSql(const std::uint8_t* data, std::size_t size) {
  const std::string_view statement(reinterpret_cast<const char*>(data), size);
  sql::Engine engine(jet::JetFile::Open(DatabasePath()));
  try {
    const sql::ResultSet results = engine.Execute(PrepareStatement(statement));
    std::size_t touched = 0;
    for (std::size_t row = 0; row < results.row_count() && row < kMaxRowsRead; ++row) {
      for (std::size_t column = 0; column < results.columns().size(); ++column) {
        const Value value = results.Get(row, column);
        if (!value.IsNull()) touched += ValueText(value).size();
      }
    }
    g_kept = touched;
  } catch (const EngineFailure&) {
    // A statement the engine rejects, with its message.
  }
  return 0;
}

}  // namespace arrevance::fuzz
