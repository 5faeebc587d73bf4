// Long values: the bytes of a Memo or OLE Object field. The field in the
// row is a 12-byte header, an int32 length whose top bits say where the
// bytes are and an int32 row pointer, then:
//   0x80000000  the bytes follow the header in the row;
//   0x40000000  they are the one row the pointer names (on an "LVAL" page);
//   0           they are a chain of rows, each an int32 pointer to the next
//               row (0 after the last) and a piece of the bytes.
#ifndef ARREVANCE_JET_LONG_VALUE_H_
#define ARREVANCE_JET_LONG_VALUE_H_

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "jet/page_file.h"

namespace arrevance::jet {

inline constexpr std::size_t kLongValueHeader = 12;

class LongValueReader {
 public:
  explicit LongValueReader(const PageFile& file) : file_(file) {}

  // Reads the bytes of the long value whose field is field[0, size) into
  // out. Throws EngineFailure 3049 when the header is short, a pointer leads
  // outside the file or to a missing row, the chain loops, or the bytes
  // found are more than the file could hold.
  void Read(const unsigned char* field, std::size_t size, std::string& out);

 private:
  const PageFile& file_;
  std::vector<unsigned char> page_;
  std::unordered_set<std::uint32_t> seen_;
};

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_LONG_VALUE_H_
