/*
 * Collects a long value into the caller's string from the field itself, one pointed-to row or a
 * chain of rows, never beyond the header's length. The page buffer and the set of visited rows are
 * members reused by each call, so a reader serves one call at a time.
 */
#include "jet/long_value.h"

#include <algorithm>

#include "jet/data_page.h"

namespace arrevance::jet {
namespace {

constexpr std::uint32_t kInline = 0x80000000u;
constexpr std::uint32_t kSingleRow = 0x40000000u;
constexpr std::uint32_t kLengthMask = 0x3FFFFFFFu;

}  // namespace

void LongValueReader::Read(const unsigned char* field, std::size_t size, std::string& out) {
  out.clear();
  if (size < kLongValueHeader) file_.Damaged();
  const std::uint32_t word = Get32(field);
  const std::uint32_t length = word & kLengthMask;
  if ((word & kInline) != 0) {
    out.assign(reinterpret_cast<const char*>(field + kLongValueHeader),
               std::min<std::size_t>(size - kLongValueHeader, length));
    return;
  }
  std::uint32_t pointer = Get32(field + 4);
  if ((word & kSingleRow) != 0) {
    const RowPlace place = ReadPointedRow(file_, pointer, page_);
    out.assign(reinterpret_cast<const char*>(page_.data() + place.start), std::min<std::size_t>(place.size, length));
    return;
  }
  if ((word & ~kLengthMask) != 0) file_.Damaged();
  // Every byte is in the file, each row of the chain once: a longer value
  // or a row met twice (a loop) is damage.
  if (length > file_.page_count() * file_.page_size()) file_.Damaged();
  seen_.clear();
  // A chain that ends early leaves out shorter than length, without an error.
  while (pointer != 0 && out.size() < length) {
    // A 4-byte row adds no bytes, so length alone would not end a loop of them.
    if (!seen_.insert(pointer).second) file_.Damaged();
    const RowPlace place = ReadPointedRow(file_, pointer, page_);
    if (place.size < 4) file_.Damaged();
    const unsigned char* row = page_.data() + place.start;
    pointer = Get32(row);
    out.append(reinterpret_cast<const char*>(row + 4), place.size - 4);
  }
  // The last piece may overshoot: length 10 from pieces of 6 and 6 gives 12, cut to 10.
  if (out.size() > length) out.resize(length);
}

}  // namespace arrevance::jet
