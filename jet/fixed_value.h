// The fixed-width values of a row: Byte, Integer, Long, Currency, Large
// Number, Single, Double and Date/Time, each stored as the little-endian
// bytes of its width. The file reader decodes them from a data page, the
// reader stream from a column batch; both go through these, so a value
// reads the same on either side of the reader process.
#ifndef ARREVANCE_JET_FIXED_VALUE_H_
#define ARREVANCE_JET_FIXED_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jet/jet_file.h"

namespace arrevance::jet {

// The bytes of a fixed-width kind's value; 0 for the other kinds.
constexpr std::size_t FixedWidth(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kByte: return 1;
    case ColumnKind::kInteger: return 2;
    case ColumnKind::kLong:
    case ColumnKind::kSingle: return 4;
    case ColumnKind::kCurrency:
    case ColumnKind::kBigInt:
    case ColumnKind::kDouble:
    case ColumnKind::kDateTime: return 8;
    default: return 0;
  }
}

// Whether a fixed-width kind's value is a number (Field::number) rather than
// an integer (Field::integer).
constexpr bool IsRealKind(ColumnKind kind) {
  return kind == ColumnKind::kSingle || kind == ColumnKind::kDouble || kind == ColumnKind::kDateTime;
}

// The value of kind K whose FixedWidth(K) bytes begin at p: a double for the
// real kinds, else the integer (a Byte unsigned, the others signed).
template <ColumnKind K>
inline auto FixedValue(const unsigned char* p) {
  static_assert(FixedWidth(K) != 0, "a fixed-width kind");
  std::uint64_t bits = 0;
  for (std::size_t b = 0; b < FixedWidth(K); ++b) bits |= static_cast<std::uint64_t>(p[b]) << (8 * b);
  if constexpr (K == ColumnKind::kSingle) {
    const auto bits32 = static_cast<std::uint32_t>(bits);
    float value = 0;
    std::memcpy(&value, &bits32, sizeof value);
    return static_cast<double>(value);
  } else if constexpr (IsRealKind(K)) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  } else if constexpr (K == ColumnKind::kInteger) {
    return static_cast<std::int64_t>(static_cast<std::int16_t>(bits));
  } else if constexpr (K == ColumnKind::kLong) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
  } else {
    return static_cast<std::int64_t>(bits);  // Byte (one byte), Currency, Large Number
  }
}

// FixedValue<K> as a type of its own, so that what it is passed to is
// compiled once per kind.
template <ColumnKind K>
struct FixedDecoder {
  auto operator()(const unsigned char* p) const { return FixedValue<K>(p); }
};

// Calls visit(FixedDecoder<K>{}) for the K that is kind; nothing for a kind
// that is not fixed-width.
template <typename Visit>
inline void VisitFixedKind(ColumnKind kind, Visit&& visit) {
  switch (kind) {
    case ColumnKind::kByte: visit(FixedDecoder<ColumnKind::kByte>{}); return;
    case ColumnKind::kInteger: visit(FixedDecoder<ColumnKind::kInteger>{}); return;
    case ColumnKind::kLong: visit(FixedDecoder<ColumnKind::kLong>{}); return;
    case ColumnKind::kCurrency: visit(FixedDecoder<ColumnKind::kCurrency>{}); return;
    case ColumnKind::kBigInt: visit(FixedDecoder<ColumnKind::kBigInt>{}); return;
    case ColumnKind::kSingle: visit(FixedDecoder<ColumnKind::kSingle>{}); return;
    case ColumnKind::kDouble: visit(FixedDecoder<ColumnKind::kDouble>{}); return;
    case ColumnKind::kDateTime: visit(FixedDecoder<ColumnKind::kDateTime>{}); return;
    default: return;
  }
}

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_FIXED_VALUE_H_
