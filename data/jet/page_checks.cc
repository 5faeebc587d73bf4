#include "data/jet/page_checks.h"

#include <cstring>

#include "data/engine_error.h"

namespace arrevance::jet {
namespace {

// The page on which the catalog table's definition starts in every version.
constexpr unsigned long kCatalogDefinitionPage = 2;

[[noreturn]] void Damaged(const std::string& path) {
  throw EngineFailure(EngineErrorCode::kDamagedFile, {path});
}

}  // namespace

void CheckUsageMap(MdbHandle* mdb, const MdbTableDef* def, std::uint64_t page_count,
                   const std::string& path) {
  if (def->usage_map == nullptr || def->map_sz < 1) Damaged(path);
  if (def->usage_map[0] > 1) Damaged(path);  // libmdb knows map types 0 and 1 only
  // Pages come out in increasing order, each at most once: a map that lists
  // more pages than the file has, or goes backwards, is damaged.
  std::uint64_t listed = 0;
  guint32 previous = 0;
  for (;;) {
    const gint32 next = mdb_map_find_next(mdb, def->usage_map,
                                          static_cast<unsigned int>(def->map_sz), previous);
    if (next == 0) return;
    if (next < 0) Damaged(path);
    const auto page = static_cast<guint32>(next);
    if (page >= page_count || (listed > 0 && page <= previous)) Damaged(path);
    if (++listed > page_count) Damaged(path);
    previous = page;
  }
}

void CheckCatalogPages(MdbHandle* mdb, std::uint64_t page_count, const std::string& path) {
  MdbCatalogEntry entry;
  std::memset(&entry, 0, sizeof entry);
  entry.mdb = mdb;
  entry.object_type = MDB_TABLE;
  entry.table_pg = kCatalogDefinitionPage;
  std::strcpy(entry.object_name, "MSysObjects");
  MdbTableDef* def = mdb_read_table(&entry);
  if (def == nullptr) Damaged(path);
  try {
    CheckUsageMap(mdb, def, page_count, path);
  } catch (...) {
    mdb_free_tabledef(def);
    throw;
  }
  mdb_free_tabledef(def);
}

}  // namespace arrevance::jet
