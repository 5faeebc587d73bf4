#include "jet/usage_map.h"

#include "jet/data_page.h"

namespace arrevance::jet {
namespace {

// Appends the pages whose bits are set in bitmap, bit i standing for page
// first + i, checking each against the file.
void AddBitmapPages(const PageFile& file, const unsigned char* bitmap, std::size_t bytes, std::uint64_t first,
                    std::vector<std::uint32_t>& pages) {
  for (std::size_t byte = 0; byte < bytes; ++byte) {
    const unsigned bits = bitmap[byte];
    if (bits == 0) continue;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if ((bits & (1u << bit)) == 0) continue;
      const std::uint64_t page = first + byte * 8 + bit;
      if (!file.Contains(page)) file.Damaged();
      pages.push_back(static_cast<std::uint32_t>(page));
    }
  }
}

}  // namespace

std::vector<std::uint32_t> UsageMapPages(const PageFile& file, std::uint32_t map_pointer) {
  std::vector<unsigned char> buffer;
  const RowPlace place = ReadPointedRow(file, map_pointer, buffer);
  // The map row is copied: reading bitmap pages reuses the buffer.
  const std::vector<unsigned char> map(buffer.begin() + place.start, buffer.begin() + place.start + place.size);
  std::vector<std::uint32_t> pages;
  if (map.empty()) file.Damaged();
  if (map[0] == 0) {
    if (map.size() < 5) file.Damaged();
    AddBitmapPages(file, map.data() + 5, map.size() - 5, Get32(map.data() + 1), pages);
    return pages;
  }
  if (map[0] != 1) file.Damaged();
  const std::uint64_t bits_per_page = (file.page_size() - 4) * 8;
  for (std::size_t k = 0; 1 + 4 * (k + 1) <= map.size(); ++k) {
    const std::uint32_t bitmap_page = Get32(map.data() + 1 + 4 * k);
    if (bitmap_page == 0) continue;
    const std::uint64_t first = k * bits_per_page;
    file.Read(bitmap_page, buffer);
    if (buffer[0] != kUsageBitmapPage) file.Damaged();
    AddBitmapPages(file, buffer.data() + 4, file.page_size() - 4, first, pages);
  }
  return pages;
}

}  // namespace arrevance::jet
