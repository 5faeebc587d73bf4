// The text of a Decimal field. Jet stores a Decimal (Access's "Decimal"
// number size, precision up to 28) as 17 bytes: a sign byte (0x80 set for
// a negative value) and a 128-bit magnitude as four little-endian 32-bit
// words, the most significant word first; the column's scale says how many
// of the magnitude's decimal digits follow the decimal point. The reader
// hands the value on as exact text, which the engine reads back exactly.
#ifndef ARREVANCE_JET_DECIMAL_TEXT_H_
#define ARREVANCE_JET_DECIMAL_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace arrevance::jet {

inline constexpr std::size_t kDecimalFieldBytes = 17;
// The most digits a Decimal's text holds: 2^128 - 1 has 39.
inline constexpr std::size_t kMaxDecimalDigits = 39;

// Whether text is a Decimal's text as the reader gives it: an optional "-",
// one or more digits without needless leading zeros, and optionally "." and
// one or more digits of which the last is not 0 (50.325, -7, 0.5, 0; never
// "-0", "1.50", "007" or ".5"), kMaxDecimalDigits digits at most.
bool IsDecimalText(std::string_view text);

// The text of the 17 stored bytes of a Decimal field of a column of this
// scale; nullopt when the scale is impossible (over 38).
// REQUIRES: bytes points to kDecimalFieldBytes bytes.
std::optional<std::string> DecimalTextOfField(const unsigned char* bytes, unsigned scale);

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_DECIMAL_TEXT_H_
