// The stored form of single values: little-endian integers and doubles,
// and a Value turned into the bytes its column stores. Internal to the
// writer.
#ifndef ARREVANCE_TOOLS_JETWRITER_JET_ENCODING_H_
#define ARREVANCE_TOOLS_JETWRITER_JET_ENCODING_H_

#include <cstdint>
#include <optional>
#include <string>

#include "tools/jetwriter/jet_layout.h"
#include "tools/jetwriter/jet_types.h"

namespace arrevance::jetwriter::internal {

std::string Bytes16(std::uint32_t v);
std::string Bytes32(std::uint32_t v);
std::string Bytes64(std::uint64_t v);
std::string DoubleBytes(double d);

// The stored form of v in column c: for a memo the text's stored bytes (the
// caller adds the memo header). Nothing, with *why saying why, for a value
// the column cannot hold: Null in a Boolean, a number out of range, a text
// too long or not UTF-8, a date outside the years 100 to 9999, a Decimal
// with more digits after the point than the column's scale or more digits
// in all than its precision, a value of another kind.
std::optional<Field> EncodeValue(const ColumnLayout& c, const Value& v, std::string* why);

}  // namespace arrevance::jetwriter::internal

#endif  // ARREVANCE_TOOLS_JETWRITER_JET_ENCODING_H_
