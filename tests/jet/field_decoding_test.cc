// Field values decoded from their stored bytes: Decimal (a sign byte and a
// 128-bit magnitude stored most significant word first, scaled by the
// column), Date/Time Extended (days, seconds and ten-millionths as ASCII
// digits), and the RC4 stream the header and encoded pages are masked with.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/decimal_text.h"
#include "jet/extended_date.h"
#include "jet/rc4.h"

namespace arrevance::jet {
namespace {

// The 17 stored bytes of a Decimal: words[0] is the most significant.
std::array<unsigned char, kDecimalFieldBytes> DecimalBytes(bool negative, std::array<std::uint32_t, 4> words) {
  std::array<unsigned char, kDecimalFieldBytes> bytes{};
  bytes[0] = negative ? 0x80 : 0x00;
  for (std::size_t w = 0; w < 4; ++w) {
    for (std::size_t b = 0; b < 4; ++b) {
      bytes[1 + 4 * w + b] = static_cast<unsigned char>(words[w] >> (8 * b));
    }
  }
  return bytes;
}

TEST(DecimalFieldTest, StoredBytesGiveTheExactValue) {
  struct Case {
    bool negative;
    std::array<std::uint32_t, 4> words;
    unsigned scale;
    const char* text;
  } cases[] = {
      {false, {0, 0, 0, 0}, 0, "0"},
      {true, {0, 0, 0, 0}, 4, "0"},  // no negative zero
      {false, {0, 0, 0, 1}, 0, "1"},
      {false, {0, 0, 0, 1}, 4, "0.0001"},
      {true, {0, 0, 0, 50325}, 3, "-50.325"},
      {false, {0, 0, 0, 1234500}, 4, "123.45"},  // trailing zeros go
      {false, {0, 0, 1, 0}, 0, "4294967296"},    // the second word counts 2^32
      // 28 nines (the largest Access allows), at scale 0 and 28.
      {false, {0, 0x204FCE5E, 0x3E250261, 0x0FFFFFFF}, 0, "9999999999999999999999999999"},
      {true, {0, 0x204FCE5E, 0x3E250261, 0x0FFFFFFF}, 28, "-0.9999999999999999999999999999"},
      // All 128 bits.
      {false, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0, "340282366920938463463374607431768211455"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto bytes = DecimalBytes(c.negative, c.words);
    const std::optional<std::string> text = DecimalTextOfField(bytes.data(), c.scale);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
    EXPECT_TRUE(IsDecimalText(*text));
  }
  const auto one = DecimalBytes(false, {0, 0, 0, 1});
  EXPECT_EQ(DecimalTextOfField(one.data(), 39), std::nullopt);
}

TEST(DecimalFieldTest, OnlyTheCanonicalTextIsDecimalText) {
  for (const char* good : {"0", "7", "-7", "0.5", "-0.0001", "50.325", "10", "100.01"}) {
    EXPECT_TRUE(IsDecimalText(good)) << good;
  }
  for (const char* bad : {"", "-", "-0", "1.50", "007", ".5", "5.", "1e5", "+1", "1,5", " 1", "1.2.3", "--1", "0.0"}) {
    EXPECT_FALSE(IsDecimalText(bad)) << bad;
  }
  EXPECT_TRUE(IsDecimalText(std::string(kMaxDecimalDigits, '9')));
  EXPECT_FALSE(IsDecimalText(std::string(kMaxDecimalDigits + 1, '9')));
}

std::vector<unsigned char> Ascii(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

TEST(ExtendedDateTest, DigitsGiveTheDateAndTimeToTenMillionths) {
  struct Case {
    const char* stored;
    std::optional<std::string> text;
  } cases[] = {
      {"0000000000000000000:0000000000000000000:7", "0001-01-01 00:00:00.0000000"},
      // 2024-02-29 is day 738944; 12:34:56 is second 45296.
      {"0000000000000738944:0000000452961234567:7", "2024-02-29 12:34:56.1234567"},
      {"0000000000003652058:0000000863999999999:7", "9999-12-31 23:59:59.9999999"},
      // The OLE epoch, 1899-12-30, for comparison with Date/Time.
      {"0000000000000693593:0000000000000000000:7", "1899-12-30 00:00:00.0000000"},
      {"0000000000003652059:0000000000000000000:7", std::nullopt},  // past 9999
      {"0000000000000000000:0000000864000000000:7", std::nullopt},  // a second too many
      {"00000000000000000x0:0000000000000000000:7", std::nullopt},
      {"0000000000000000000-0000000000000000000:7", std::nullopt},
      {"000000000000000000", std::nullopt},  // too short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::vector<unsigned char> bytes = Ascii(c.stored);
    EXPECT_EQ(ExtendedDateText(bytes.data(), bytes.size()), c.text);
  }
}

TEST(Rc4Test, KnownKeyStreamAndItsOwnInverse) {
  // The published test vector: key "Key", plain text "Plaintext".
  const std::vector<std::uint8_t> key = {'K', 'e', 'y'};
  std::vector<unsigned char> data = Ascii("Plaintext");
  ApplyRc4(key, data);
  EXPECT_EQ(data, (std::vector<unsigned char>{0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}));
  ApplyRc4(key, data);
  EXPECT_EQ(data, Ascii("Plaintext"));
}

}  // namespace
}  // namespace arrevance::jet
