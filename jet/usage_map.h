// A usage map: which pages belong to a table. It is a row (found through a
// row pointer in the table's definition) of one of two types:
//   0  an int32 first page, then a bitmap: bit i set = page first + i;
//   1  int32 numbers of bitmap pages; bitmap page k (its bits from byte 4)
//      covers pages k * bits-per-page on, a page number of 0 covering none.
// The table's data pages are those the map lists, and only those: a listed
// page that is not one of the table's data pages is a damaged table.
#ifndef ARREVANCE_JET_USAGE_MAP_H_
#define ARREVANCE_JET_USAGE_MAP_H_

#include <cstdint>
#include <vector>

#include "jet/page_file.h"

namespace arrevance::jet {

// The pages the usage map at map_pointer lists, in increasing order. Throws
// EngineFailure 3049 when the map's row or a bitmap page cannot be found,
// the map is of an unknown type, or it lists a page past the file's end.
std::vector<std::uint32_t> UsageMapPages(const PageFile& file, std::uint32_t map_pointer);

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_USAGE_MAP_H_
