#include "data/jet/page_checks.h"

#include <cstring>
#include <unordered_set>

#include "data/engine_error.h"

namespace arrevance::jet {
namespace {

// The page on which the catalog table's definition starts in every version.
constexpr unsigned long kCatalogDefinitionPage = 2;

[[noreturn]] void Damaged(const std::string& path) {
  throw EngineFailure(EngineErrorCode::kDamagedFile, {path});
}

std::uint32_t Get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr unsigned char kDefinitionPageType = 0x02;
// Where a definition page names the page it continues on.
constexpr std::size_t kNextDefinitionPage = 4;

// libmdb reads the catalog through its own formatting of the columns Id,
// Name, Type, Flags and LvProp, which trusts each column's declared type
// (a damaged type sends a name through the decimal formatter, which
// crashes). Each must have the type every version of the file gives it.
void CheckCatalogColumns(MdbTableDef* def, const std::string& path) {
  if (mdb_read_columns(def) == nullptr) Damaged(path);
  struct Expected {
    const char* name;
    int type;
  };
  constexpr Expected kBound[] = {{"Id", MDB_LONGINT}, {"Name", MDB_TEXT}, {"Type", MDB_INT},
                                 {"Flags", MDB_LONGINT}, {"LvProp", MDB_OLE}};
  for (const Expected& bound : kBound) {
    bool found = false;
    for (guint c = 0; c < def->num_cols; ++c) {
      const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, c));
      if (g_ascii_strcasecmp(col->name, bound.name) != 0) continue;
      if (col->col_type != bound.type) Damaged(path);
      found = true;
    }
    if (!found) Damaged(path);
  }
}

}  // namespace

bool DefinitionPagesInFile(MdbHandle* mdb, unsigned long page, std::uint64_t page_count) {
  if (page == 0 || page >= page_count) return false;
  if (mdb_read_pg(mdb, page) != mdb->fmt->pg_size) return false;
  if (mdb->pg_buf[0] != kDefinitionPageType) return false;
  const std::uint32_t usage = Get32(mdb->pg_buf + mdb->fmt->tab_usage_map_offset);
  const std::uint32_t free_space = Get32(mdb->pg_buf + mdb->fmt->tab_free_map_offset);
  if (!RowPointerInFile(usage, page_count) || !RowPointerInFile(free_space, page_count)) {
    return false;
  }
  std::unordered_set<std::uint32_t> seen{static_cast<std::uint32_t>(page)};
  std::uint32_t next = Get32(mdb->pg_buf + kNextDefinitionPage);
  while (next != 0) {
    if (next >= page_count || !seen.insert(next).second) return false;
    if (mdb_read_pg(mdb, next) != mdb->fmt->pg_size) return false;
    next = Get32(mdb->pg_buf + kNextDefinitionPage);
  }
  return true;
}

void CheckUsageMap(MdbHandle* mdb, const MdbTableDef* def, std::uint64_t page_count,
                   const std::string& path) {
  UsageMapPages(mdb, def, page_count, path);
}

std::vector<std::uint32_t> UsageMapPages(MdbHandle* mdb, const MdbTableDef* def,
                                         std::uint64_t page_count, const std::string& path) {
  if (def->usage_map == nullptr || def->map_sz < 1) Damaged(path);
  if (def->usage_map[0] > 1) Damaged(path);  // libmdb knows map types 0 and 1 only
  // Pages come out in increasing order, each at most once: a map that lists
  // more pages than the file has, or goes backwards, is damaged.
  std::vector<std::uint32_t> pages;
  guint32 previous = 0;
  for (;;) {
    const gint32 next = mdb_map_find_next(mdb, def->usage_map,
                                          static_cast<unsigned int>(def->map_sz), previous);
    if (next == 0) return pages;
    if (next < 0) Damaged(path);
    const auto page = static_cast<guint32>(next);
    if (page >= page_count || (!pages.empty() && page <= previous)) Damaged(path);
    if (pages.size() + 1 > page_count) Damaged(path);
    pages.push_back(page);
    previous = page;
  }
}

void CheckCatalogPages(MdbHandle* mdb, std::uint64_t page_count, const std::string& path) {
  if (!DefinitionPagesInFile(mdb, kCatalogDefinitionPage, page_count)) Damaged(path);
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
    CheckCatalogColumns(def, path);
  } catch (...) {
    mdb_free_tabledef(def);
    throw;
  }
  mdb_free_tabledef(def);
}

}  // namespace arrevance::jet
