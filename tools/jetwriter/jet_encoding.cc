/*
 * Turns one Value into the bytes its column stores, or into a reason for refusing it. EncodeValue
 * deals with Null, then switches on the column's type, checks the value's kind and range, and
 * leaves decimals, GUIDs and text to helpers. The resulting Field is what RowSize and EncodeRow
 * take. A refusal is an empty optional with the message in *why, so why must point to a string.
 */
#include "tools/jetwriter/jet_encoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "tools/jetwriter/jet_text.h"

namespace arrevance::jetwriter::internal {

std::string Bytes16(std::uint32_t v) {
  std::string b(2, '\0');
  Put16(b.data(), v);
  return b;
}
std::string Bytes32(std::uint32_t v) {
  std::string b(4, '\0');
  Put32(b.data(), v);
  return b;
}
std::string Bytes64(std::uint64_t v) {
  std::string b(8, '\0');
  Put64(b.data(), v);
  return b;
}
// memcpy keeps the bit pattern; a cast to an integer would convert the number instead.
std::string DoubleBytes(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, 8);
  return Bytes64(bits);
}

namespace {

const double kMinDate = DateTime::FromCivil(100, 1, 1)->ole;
// The upper bound takes in the last second of 9999-12-31, so times on that day still pass.
const double kMaxDate = DateTime::FromCivil(9999, 12, 31, 23, 59, 59)->ole;

// A Decimal field: a sign byte (0x80 negative, else 0), then value × 10^scale
// as a 128-bit magnitude in four little-endian 32-bit words, the most
// significant word first.
std::optional<Field> EncodeDecimal(const ColumnLayout& c, const Decimal& d, std::string* why) {
  // The steps below rely on this: each character is turned into a number by subtracting '0', and
  // the scale is used to count zeros to append.
  if (d.digits.empty() || d.digits.find_first_not_of("0123456789") != std::string::npos || d.scale < 0) {
    *why = "not a well-formed Decimal";
    return std::nullopt;
  }
  if (d.scale > c.scale) {
    *why = d.Text() + " has " + std::to_string(d.scale) + " digits after the point, more than the column's scale of " +
           std::to_string(c.scale);
    return std::nullopt;
  }
  // Brings the digits to the column's scale: -50.325, held as "50325" with scale 3, becomes
  // "503250" in a column of scale 4.
  std::string digits = d.digits + std::string(static_cast<std::size_t>(c.scale - d.scale), '0');
  // Drops leading zeros so that they don't count against the precision, but keeps the last digit,
  // so "000" becomes "0" and not an empty string.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // Precision is measured after scaling: 12.5 in a column of precision 3 and scale 2 is "1250",
  // four digits, and is refused.
  if (digits != "0" && digits.size() > static_cast<std::size_t>(c.precision)) {
    *why = d.Text() + " needs " + std::to_string(digits.size()) + " digits at the column's scale of " +
           std::to_string(c.scale) + ", more than its precision of " + std::to_string(c.precision);
    return std::nullopt;
  }
  std::array<std::uint32_t, 4> words{};  // least significant first; 28 digits fit in three
  // Long multiplication in base 2^32: each digit multiplies the whole number by ten and adds
  // itself. The 64-bit x cannot overflow, since the carry into a word is at most 9.
  for (char ch : digits) {
    std::uint64_t carry = static_cast<std::uint64_t>(ch - '0');
    for (std::uint32_t& w : words) {
      const std::uint64_t x = std::uint64_t{w} * 10 + carry;
      w = static_cast<std::uint32_t>(x);
      carry = x >> 32;
    }
  }
  std::string b(kDecimalBytes, '\0');
  // A negative zero is stored with sign byte 0, the same as a plain zero.
  b[0] = d.negative && digits != "0" ? static_cast<char>(0x80) : '\0';
  // Reverses the word order, though each word stays little-endian: 503250 is 0x0007ADD2, so bytes
  // 13 to 16 are D2 AD 07 00 and the twelve before them are zero.
  for (std::size_t k = 0; k < 4; ++k) Put32(b.data() + 1 + 4 * k, words[3 - k]);
  return Field{true, std::move(b)};
}

// A GUID field: Data1, Data2 and Data3 little-endian, then Data4's eight
// bytes in order.
std::string GuidBytes(const Guid& g) {
  std::string b = Bytes32(g.data1) + Bytes16(g.data2) + Bytes16(g.data3);
  for (std::uint8_t byte : g.data4) b += static_cast<char>(byte);
  return b;
}

}  // namespace

std::optional<Field> EncodeValue(const ColumnLayout& c, const Value& v, std::string* why) {
  const ColumnType type = c.type();
  auto mismatch = [&]() -> std::optional<Field> {
    *why = "a " + std::string(ColumnTypeName(type)) + " column cannot hold " +
           (v.text() ? "the text \"" + *v.text() + "\"" : "a " + std::string(v.KindName()));
    return std::nullopt;
  };
  // Handled ahead of the switch, so the cases below can take any wrong kind as a mismatch. A
  // Boolean has no room for Null because its null-mask bit already carries the value.
  if (v.is_null()) {
    if (type == ColumnType::kBoolean) {
      *why = "a boolean column cannot hold Null";
      return std::nullopt;
    }
    return Field{};
  }
  // Sets *why only for a number out of range. For a value that is no integer it returns nothing
  // without a message, so the caller tests the kind first.
  auto integer_in = [&](std::int64_t lo, std::int64_t hi) -> std::optional<std::int64_t> {
    if (!v.integer()) return std::nullopt;
    if (*v.integer() < lo || *v.integer() > hi) {
      *why = std::to_string(*v.integer()) + " is outside the " + std::string(ColumnTypeName(type)) + " range " +
             std::to_string(lo) + " to " + std::to_string(hi);
      return std::nullopt;
    }
    return *v.integer();
  };
  switch (type) {
    case ColumnType::kBoolean:
      if (!v.boolean()) return mismatch();
      // The value goes into present and there are no bytes: false leaves the mask bit clear, just
      // as Null does in other column types.
      return Field{*v.boolean(), {}};
    case ColumnType::kByte:
    case ColumnType::kInteger:
    case ColumnType::kLong: {
      if (!v.integer()) return mismatch();
      const std::int64_t hi = type == ColumnType::kByte ? 255 : (type == ColumnType::kInteger ? 32767 : 2147483647);
      // Gives -32768 for integer and -2147483648 for long.
      const std::int64_t lo = type == ColumnType::kByte ? 0 : -hi - 1;
      const auto i = integer_in(lo, hi);
      if (!i) return std::nullopt;
      // Keeps the two's complement bits, so -2 becomes 0xFFFFFFFE and an integer column stores FE
      // FF.
      const auto u = static_cast<std::uint32_t>(*i);
      std::string b = type == ColumnType::kByte      ? std::string(1, static_cast<char>(u))
                      : type == ColumnType::kInteger ? Bytes16(u)
                                                     : Bytes32(u);
      return Field{true, std::move(b)};
    }
    case ColumnType::kCurrency: {
      std::optional<Currency> amount;
      if (v.currency())
        amount = *v.currency();
      else if (v.integer()) {
        amount = Currency::FromUnits(*v.integer());
        if (!amount) {
          *why = std::to_string(*v.integer()) + " is outside the currency range";
          return std::nullopt;
        }
      } else {
        return mismatch();
      }
      return Field{true, Bytes64(static_cast<std::uint64_t>(amount->scaled))};
    }
    case ColumnType::kSingle:
    case ColumnType::kDouble: {
      double d = 0;
      if (v.real())
        d = *v.real();
      else if (v.integer()) {
        // Above 2^53 a double can no longer tell neighbouring integers apart: 2^53 + 1 has no
        // double of its own.
        if (std::abs(*v.integer()) > (std::int64_t{1} << 53)) {
          *why = std::to_string(*v.integer()) + " cannot be held exactly by a floating column";
          return std::nullopt;
        }
        d = static_cast<double>(*v.integer());
      } else {
        return mismatch();
      }
      if (!std::isfinite(d)) {
        *why = "not a finite number";
        return std::nullopt;
      }
      if (type == ColumnType::kDouble) return Field{true, DoubleBytes(d)};
      // Must come before the cast, as converting a double outside float's range is undefined.
      if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        *why = "the number is outside the single range";
        return std::nullopt;
      }
      const auto f = static_cast<float>(d);
      std::uint32_t bits = 0;
      std::memcpy(&bits, &f, 4);
      return Field{true, Bytes32(bits)};
    }
    case ColumnType::kDecimal:
      if (v.decimal()) return EncodeDecimal(c, *v.decimal(), why);
      if (v.integer()) return EncodeDecimal(c, Decimal::FromInteger(*v.integer()), why);
      return mismatch();
    case ColumnType::kGuid:
      if (!v.guid()) return mismatch();
      return Field{true, GuidBytes(*v.guid())};
    case ColumnType::kDateTime: {
      if (!v.date()) return mismatch();
      const double d = v.date()->ole;
      // isfinite is needed for NaN, which would pass both comparisons.
      if (!std::isfinite(d) || d < kMinDate || d > kMaxDate) {
        *why = "the date is outside the years 100 to 9999";
        return std::nullopt;
      }
      return Field{true, DoubleBytes(d)};
    }
    case ColumnType::kText:
    case ColumnType::kMemo: {
      if (!v.text()) return mismatch();
      const auto utf16 = Utf8ToUtf16(*v.text(), why);
      if (!utf16) return std::nullopt;
      // Counts UTF-16 units, so a character above U+FFFF counts as two. The limit applies before
      // any compression.
      if (utf16->size() > static_cast<std::size_t>(c.max_chars)) {
        *why = "the text has " + std::to_string(utf16->size()) + " characters, more than the column's " +
               std::to_string(c.max_chars);
        return std::nullopt;
      }
      return Field{true, EncodeJetText(*utf16)};
    }
  }
  // Reached by a value that is not Null in a column whose type code has no case above, such as the
  // catalog's binary and OLE columns.
  return mismatch();
}

}  // namespace arrevance::jetwriter::internal
