// Checks made on a Jet file's page structure before libmdb walks it. libmdb
// treats a page past the end of the file as a page of zeros and a usage map
// it cannot follow as the end of the table, so a file cut short or with a
// damaged map would read as a smaller, plausible table. These checks turn
// that into a damaged-file error instead.
#ifndef ARREVANCE_DATA_JET_PAGE_CHECKS_H_
#define ARREVANCE_DATA_JET_PAGE_CHECKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include <mdbtools.h>

namespace arrevance::jet {

// Throws EngineFailure 3049 for path unless every page the usage map of def
// lists lies inside the file's page_count pages and the map can be followed
// to its end.
// REQUIRES: def was read from mdb.
void CheckUsageMap(MdbHandle* mdb, const MdbTableDef* def, std::uint64_t page_count,
                   const std::string& path);

// The same checks; gives the pages the usage map lists, in its order (the
// pages libmdb visits for the table, before it looks at what they hold).
std::vector<std::uint32_t> UsageMapPages(MdbHandle* mdb, const MdbTableDef* def,
                                         std::uint64_t page_count, const std::string& path);

// Whether the table definition starting on page, the pages it continues on
// and the pages of its usage and free-space maps all lie inside the file's
// page_count pages, the definition's chain of pages without a cycle. libmdb
// reads the page just past the end as a page of zeros, so this is checked
// before it reads the definition.
bool DefinitionPagesInFile(MdbHandle* mdb, unsigned long page, std::uint64_t page_count);

// Whether the page of a row pointer (page << 8 | row) lies inside the file.
inline bool RowPointerInFile(std::uint32_t pointer, std::uint64_t page_count) {
  return (pointer >> 8) < page_count;
}

// The same for the system table that holds the catalog (its definition is
// always on page 2), before libmdb reads the catalog from it.
void CheckCatalogPages(MdbHandle* mdb, std::uint64_t page_count, const std::string& path);

}  // namespace arrevance::jet

#endif  // ARREVANCE_DATA_JET_PAGE_CHECKS_H_
