// Decimal: exact values from text, numbers and Money, their text, the
// arithmetic fitted to 96 bits and 28 decimals, exact comparisons and the
// conversions to Money and double.
#include "sql/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "base/program_error.h"

namespace arrevance {
namespace {

// 128-bit integers are an extension of GCC and Clang, and the marker keeps pedantic builds from
// warning about them. They are the reference that the random test below checks Decimal against.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 Uint128;

// Reads with the default separator, the point. Text that cannot be read throws from here, so the
// refusal tests can call it directly, while elsewhere a mistyped operand or expected value ends
// the test with an exception.
Decimal Dec(const char* text) { return Decimal::FromText(text); }

// The largest computed magnitude, 2^96 - 1.
constexpr const char* kMaxResult = "79228162514264337593543950335";
// The largest stored magnitude, 2^128 - 1, and the same at scale 38.
constexpr const char* kMaxStored = "340282366920938463463374607431768211455";
// The same 39 digits with the point after the first, which leaves 38 decimals, the largest scale
// these tests expect to be read.
constexpr const char* kMaxStoredScale38 = "3.40282366920938463463374607431768211455";

TEST(DecimalTest, ReadsTextExactlyAndWritesItsShortestForm) {
  const struct {
    const char* text;
    const char* shortest;
    unsigned scale;
    bool negative;
  } cases[] = {
      {"50.325", "50.325", 3, false},
      {"-7", "-7", 0, true},
      {"0", "0", 0, false},
      {"-0", "0", 0, false},
      {"-0.000", "0", 0, false},
      {"1.50", "1.5", 1, false},
      {".5", "0.5", 1, false},
      {"3.", "3", 0, false},
      {"007.100", "7.1", 1, false},
      {"-0.0001", "-0.0001", 4, true},
      {"1000", "1000", 0, false},
      {kMaxStored, kMaxStored, 0, false},
      {kMaxStoredScale38, kMaxStoredScale38, 38, false},
      {"-0.00000000000000000000000000000000000001", "-0.00000000000000000000000000000000000001", 38, true},
      {"0.1234567890123456789012345678", "0.1234567890123456789012345678", 28, false},
  };
  for (const auto& c : cases) {
    const Decimal d = Dec(c.text);
    EXPECT_EQ(d.ToText(), c.shortest) << c.text;
    // The scale is that of the shortened value, not of the text read: "1.50" and "007.100" both
    // give 1, and "1000" stays at 0 because zeros before the point are not taken off.
    EXPECT_EQ(d.scale(), c.scale) << c.text;
    // Zero has no sign of its own, so "-0" and "-0.000" must come back as not negative.
    EXPECT_EQ(d.IsNegative(), c.negative) << c.text;
    EXPECT_EQ(Dec(c.shortest), d) << c.text;
  }
  // The magnitude as the file holds it: 2^64 and 2^128 - 1.
  EXPECT_EQ(Dec("18446744073709551616").magnitude_high(), 1u);
  // 2^64 has its single bit just past the low word, so a carry lost between the two words would
  // show here as 0 and 0.
  EXPECT_EQ(Dec("18446744073709551616").magnitude_low(), 0u);
  EXPECT_EQ(Dec(kMaxStored).magnitude_high(), UINT64_MAX);
  EXPECT_EQ(Dec(kMaxStored).magnitude_low(), UINT64_MAX);
}

TEST(DecimalTest, ReadsAndWritesTheSeparatorItIsGiven) {
  // The given separator takes the place of the point and is not accepted beside it: with ',' the
  // text "12.5" is refused, just as "1,5" is under the default one.
  EXPECT_EQ(Decimal::FromText("-12,5", ','), Dec("-12.5"));
  EXPECT_EQ(Dec("-12.5").ToText(','), "-12,5");
  EXPECT_EQ(Dec("12").ToText(','), "12");
  EXPECT_THROW(Decimal::FromText("12.5", ','), ConversionError);
}

TEST(DecimalTest, RefusesTextThatIsNoDecimalOrDoesNotFit) {
  // Two errors are kept apart here: text of the wrong form gives ConversionError, and well-formed
  // text whose value does not fit gives OverflowError. Signs other than a leading minus, blanks
  // and exponents count as wrong form.
  for (const char* text : {"", "-", ".", "-.", "1e5", "1,5", "+1", " 1", "1 ", "1.2.3", "--1", "abc", "0x10", "1-"}) {
    EXPECT_THROW(Dec(text), ConversionError) << text;
  }
  // 2^128, and a 39th decimal.
  EXPECT_THROW(Dec("340282366920938463463374607431768211456"), OverflowError);
  EXPECT_THROW(Dec("0.000000000000000000000000000000000000001"), OverflowError);
  // Several digits past the limit, so that a magnitude which wraps around 128 bits while digits
  // are still being added must also be noticed, not only one that is just too large.
  EXPECT_THROW(Dec("1000000000000000000000000000000000000000000"), OverflowError);
  // Trailing zeros do not count against the scale, leading zeros not
  // against the magnitude.
  EXPECT_EQ(Dec("0.10000000000000000000000000000000000000000000"), Dec("0.1"));
  EXPECT_EQ(Dec("000000000000000000000000000000000000000000001"), Dec("1"));
}

TEST(DecimalTest, IntegersAndMoneyConvertExactly) {
  // The magnitude of INT64_MIN is one more than INT64_MAX, so it cannot be had by negating the
  // signed number.
  EXPECT_EQ(Decimal::FromInteger(INT64_MIN).ToText(), "-9223372036854775808");
  EXPECT_EQ(Decimal::FromInteger(INT64_MAX).ToText(), "9223372036854775807");
  EXPECT_EQ(Decimal::FromInteger(0), Decimal());
  EXPECT_EQ(Decimal::FromMoney(Money::Min()).ToText(), "-922337203685477.5808");
  // Money counts ten-thousandths: 12345000 is 1234.5000, and equality with "1234.5" holds whatever
  // number of decimals the conversion keeps.
  EXPECT_EQ(Decimal::FromMoney(Money::FromScaled(12345000)), Dec("1234.5"));
  EXPECT_EQ(Decimal::FromMoney(Money::FromScaled(1)), Dec("0.0001"));
}

TEST(DecimalTest, FloatingNumbersConvertByTheirShortestForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.5, "-2.5"},
      {-0.0, "0"},
      {1e20, "100000000000000000000"},
      {7.9e28, "79000000000000000000000000000"},
      {1e-28, "0.0000000000000000000000000001"},
      {1.5e-28, "0.0000000000000000000000000002"},
      {2.5e-28, "0.0000000000000000000000000002"},  // a tie, to even
      {5e-29, "0"},                                 // a tie, to even
      {1e-29, "0"},
      {5e-324, "0"},
      {1.23456789e-20, "0.0000000000000000000123456789"},
      // 17 digits at scale 31, rounded to 28 decimals.
      {1.2345678901234567e-15, "0.0000000000000012345678901235"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decimal::FromDouble(c.value).ToText(), c.text) << c.text;
  // The shortest form is that of the single itself. Widened to a double first, 0.1f would read
  // 0.10000000149011612.
  EXPECT_EQ(Decimal::FromSingle(0.1f).ToText(), "0.1");
  // 2^24 + 1 has no single of its own, so the literal is already 16777216 before the conversion
  // sees it.
  EXPECT_EQ(Decimal::FromSingle(16777217.0f).ToText(), "16777216");
  // The limit is 2^96 - 1, about 7.92e28: 7.9e28 in the table above still converts, while 8e28
  // overflows in either sign. Infinity and NaN are reported by the same error.
  for (const double bad :
       {8e28, -8e28, 1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(Decimal::FromDouble(bad), OverflowError) << bad;
  }
  EXPECT_THROW(Decimal::FromSingle(std::numeric_limits<float>::infinity()), OverflowError);
}

// Expected results from an independent high-precision computation, fitted
// to 96 bits and 28 decimals with ties to even.
TEST(DecimalTest, ArithmeticIsExactUntilItMustRound) {
  // Where 96 bits run out, decimals are given up until the rounded result fits.
  // 7922816251426433759354395033.5 + 0.05 ends in 033.55; with one decimal that is a tie going up
  // to the even digit, one past 2^96 - 1, so the last decimal goes too and the result ends in 034.
  // With 0.04 the rounding goes down, the digits are exactly 2^96 - 1, and the decimal stays.
  const struct {
    const char* a;
    char op;
    const char* b;
    const char* result;  // nullptr: overflow
  } cases[] = {
      {"0.1", '+', "0.2", "0.3"},
      {"50.325", '-', "0.325", "50"},
      {"-7", '+', "7", "0"},
      {"-7", '-', "-7.5", "0.5"},
      {"1.5", '*', "1.5", "2.25"},
      {"-2", '*', "3.5", "-7"},
      {"-2", '*', "-3.5", "7"},
      {"0", '*', "-3.5", "0"},
      {"1", '/', "4", "0.25"},
      {"-1", '/', "8", "-0.125"},
      {"100", '/', "0.01", "10000"},
      {"0", '/', "-3", "0"},
      {"1", '/', "3", "0.3333333333333333333333333333"},
      {"2", '/', "3", "0.6666666666666666666666666667"},
      {"10", '/', "3", "3.3333333333333333333333333333"},
      {"1", '/', "7", "0.1428571428571428571428571429"},
      {"-22", '/', "7", "-3.1428571428571428571428571429"},
      {kMaxResult, '/', "3", "26409387504754779197847983445"},
      {kMaxResult, '/', kMaxResult, "1"},
      {"1", '/', "0.0000000000000000000000000001", "10000000000000000000000000000"},
      {"0.0000000000000000000000000001", '/', "3", "0"},
      // 28-digit values, and rounding at the 28th decimal.
      {"0.1234567890123456789012345678", '+', "0.0000000000000000000000000001", "0.1234567890123456789012345679"},
      {"0.1234567890123456789012345678", '*', "0.1234567890123456789012345678", "0.0152415787532388367504953515"},
      {"1.0000000000000000000000000001", '*', "1.0000000000000000000000000001", "1.0000000000000000000000000002"},
      {"0.0000000000000000000000000003", '*', "0.5", "0.0000000000000000000000000002"},
      {"0.0000000000000000000000000001", '*', "0.5", "0"},
      // Rounding to fewer decimals where 96 bits run out.
      {"12345678901234567890.123456789", '*', "1000000000.123456789", "12345678902758725765294924677"},
      {"7.9228162514264337593543950335", '*', "10", "79.228162514264337593543950335"},
      {"9999999999999999999999999999", '+', "0.99", "10000000000000000000000000000"},
      {"7922816251426433759354395033.5", '+', "0.05", "7922816251426433759354395034"},
      {"7922816251426433759354395033.5", '+', "0.04", "7922816251426433759354395033.5"},
      {kMaxResult, '+', "0.4", kMaxResult},
      {"79228162514264337593543950334", '+', "0.5", "79228162514264337593543950334"},
      {kMaxResult, '-', kMaxResult, "0"},
      {kMaxResult, '*', "1", kMaxResult},
      // Stored values beyond the result range.
      {kMaxStoredScale38, '+', "0", "3.4028236692093846346337460743"},
      {"0.00000000000000000000000000000000000001", '+', "0", "0"},
      {"-1.00000000000000000000000000005", '+', "0", "-1"},
      // Out of range.
      {kMaxResult, '+', "0.5", nullptr},
      {kMaxResult, '+', "1", nullptr},
      {"-79228162514264337593543950335", '-', "1", nullptr},
      {kMaxResult, '*', "1.1", nullptr},
      {kMaxResult, '/', "0.5", nullptr},
      {kMaxStored, '+', "0", nullptr},
  };
  for (const auto& c : cases) {
    const Decimal a = Dec(c.a);
    const Decimal b = Dec(c.b);
    // The operation is put off until the check calls it. The operands are read before, outside the
    // expected throw, so an overflow while reading them cannot pass for one of the arithmetic.
    auto compute = [&] {
      switch (c.op) {
        case '+': return a + b;
        case '-': return a - b;
        case '*': return a * b;
        default: return a / b;
      }
    };
    const std::string label = std::string(c.a) + " " + c.op + " " + c.b;
    // Rounding decides some of these: the largest result plus 0.5 is a tie that goes up to an even
    // number out of range, while plus 0.4 it rounds back down and fits.
    if (c.result == nullptr) {
      EXPECT_THROW(compute(), OverflowError) << label;
    } else {
      EXPECT_EQ(compute().ToText(), c.result) << label;
    }
  }
  EXPECT_EQ(-Dec("2.5"), Dec("-2.5"));
  EXPECT_EQ(-Dec("-2.5"), Dec("2.5"));
  EXPECT_FALSE((-Decimal()).IsNegative());
}

// The text of ±magnitude / 10^scale, written independently of Decimal.
std::string ScaledText(Int128 scaled, int scale) {
  const bool negative = scaled < 0;
  // Negated as an unsigned number, since negating the lowest signed value would overflow.
  Uint128 magnitude = negative ? Uint128{0} - static_cast<Uint128>(scaled) : static_cast<Uint128>(scaled);
  std::string digits;
  // The body runs at least once, so that zero gives the digit "0" and not an empty text.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
  // The padding above leaves at least one digit before the point: 5 at scale 3 becomes "0005",
  // split into "0" and "005", which reads 0.005.
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
  std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(scale));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  // Tested after trailing zeros are gone from the fraction, so a value that is zero gets no minus,
  // as Decimal writes it.
  std::string text = (negative && (whole != "0" || !fraction.empty())) ? "-" : "";
  text += whole;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

// Expects n from 0, which gives 1, to 38, the last power of ten that fits in the signed type.
Int128 PowerOfTen(int n) {
  Int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Sums, differences and products of values of up to 12 digits are exact:
// they agree with 128-bit integer arithmetic at a common scale, and so do
// comparisons; a product divided by a factor gives the other back.
TEST(DecimalTest, ExactResultsAgreeWithIntegerArithmetic) {
  // The seed is fixed, so a failing pair comes up again on the next run.
  std::mt19937_64 random(0xdec1a1);
  for (int i = 0; i < 20000; ++i) {
    const auto ma = static_cast<std::int64_t>(random() % 1000000000000) - 500000000000;
    const auto mb = static_cast<std::int64_t>(random() % 1000000000000) - 500000000000;
    const int sa = static_cast<int>(random() % 9);
    const int sb = static_cast<int>(random() % 9);
    const Decimal a = Dec(ScaledText(ma, sa).c_str());
    const Decimal b = Dec(ScaledText(mb, sb).c_str());
    const int s = std::max(sa, sb);
    // Both are brought to the larger scale: 15 at scale 1 and 25 at scale 2 become 150 and 25,
    // whose sum 175 at scale 2 is 1.75. A value can reach 5 * 10^19 this way, more than 64 bits
    // hold signed.
    const Int128 x = static_cast<Int128>(ma) * PowerOfTen(s - sa);
    const Int128 y = static_cast<Int128>(mb) * PowerOfTen(s - sb);
    ASSERT_EQ((a + b).ToText(), ScaledText(x + y, s)) << a.ToText() << " + " << b.ToText();
    ASSERT_EQ((a - b).ToText(), ScaledText(x - y, s)) << a.ToText() << " - " << b.ToText();
    // The scales of a product add up to at most 16 and its magnitude stays within 2.5 * 10^23,
    // inside 28 decimals and 96 bits, so nothing may be rounded. One factor is widened before
    // multiplying because 64 bits would overflow.
    ASSERT_EQ((a * b).ToText(), ScaledText(static_cast<Int128>(ma) * mb, sa + sb)) << a.ToText() << " * " << b.ToText();
    ASSERT_EQ(a < b, x < y) << a.ToText() << " < " << b.ToText();
    ASSERT_EQ(a == b, x == y) << a.ToText() << " == " << b.ToText();
    // A zero divisor is left out. Otherwise the quotient is a again, with at most 8 decimals, so
    // the division must come out exact.
    if (!b.IsZero()) {
      ASSERT_EQ((a * b) / b, a) << a.ToText() << " * " << b.ToText() << " / " << b.ToText();
    }
  }
}

TEST(DecimalTest, OrdersByValueWhateverTheScale) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1.5", "1.50", 0},
      {"-0.1", "0", -1},
      {"0", "-0", 0},
      {"2", "1.99999999999999999999999999", 1},
      {"-2", "-1.5", -1},
      {"-1.5", "-2", 1},
      {"0.00000000000000000000000000000000000001", "0", 1},
      {kMaxStored, "340282366920938463463374607431768211454", 1},
      {kMaxStoredScale38, "3.4028236692093846346337460743176821146", -1},
      {"100", "99.99999999999999999999999999999999999", 1},
  };
  for (const auto& c : cases) {
    const std::strong_ordering order = Dec(c.a) <=> Dec(c.b);
    const int got = order < 0 ? -1 : (order > 0 ? 1 : 0);
    EXPECT_EQ(got, c.order) << c.a << " <=> " << c.b;
  }
}

// Reduces a comparison result to its sign, so the tests do not depend on which positive or
// negative number is returned.
int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

TEST(DecimalTest, ComparesWithADoubleByItsShortestFormExactly) {
  const struct {
    const char* decimal;
    double number;
    int order;
  } cases[] = {
      {"0.1", 0.1, 0},
      {"0.1000000000000000000000000001", 0.1, 1},
      {"0.3", 0.1 + 0.2, -1},
      {"0.30000000000000004", 0.1 + 0.2, 0},
      {"5", 5.0, 0},
      {"-5", -4.5, -1},
      {"-4", -4.5, 1},
      {"0", 0.0, 0},
      {"0", -0.0, 0},
      {"0", 1e-300, -1},
      {"0", -1e-300, 1},
      {"0.00000000000000000000000000000000000001", 1e-38, 0},
      {"1000000000000000000000000000000", 1e30, 0},
      {kMaxStored, 1e300, -1},
      {kMaxStored, -1e300, 1},
      {"-123.456", -123.456, 0},
  };
  for (const auto& c : cases) {
    // The double 0.1 is in binary slightly more than 0.1 + 10^-28, so the second row gives 1 only
    // if its shortest form is compared. Numbers such as 1e300 and 1e-300 must be ordered too,
    // although FromDouble would throw for the one and give 0 for the other.
    EXPECT_EQ(Sign(Dec(c.decimal).CompareWithDouble(c.number)), c.order) << c.decimal << " vs " << c.number;
  }
  EXPECT_EQ(Dec("0.1").CompareWithSingle(0.1f), 0);
  EXPECT_LT(Dec("0.1").CompareWithSingle(0.2f), 0);
}

TEST(DecimalTest, ToMoneyRoundsPastFourDecimalsTiesToEven) {
  const struct {
    const char* decimal;
    std::int64_t scaled;
  } cases[] = {
      {"0.00005", 0},
      {"0.00015", 2},
      {"0.00025", 2},
      {"0.000050001", 1},
      {"0.00004999999999999999999999", 0},
      {"-0.00005", 0},
      {"-0.00015", -2},
      {"-0.00025", -2},
      {"-0.000050001", -1},
      {"1234.56785", 12345678},
      {"1234.56775", 12345678},
      {"50.325", 503250},
      {"0.1234567890123456789012345678", 1235},
      {"922337203685477.5807", INT64_MAX},
      {"922337203685477.58074", INT64_MAX},
      {"-922337203685477.5808", INT64_MIN},
      {"-922337203685477.58085", INT64_MIN},
  };
  // 0.00015 is 1.5 ten-thousandths and 0.00025 is 2.5, and both go to the even 2. The rounding
  // must look at all the decimals at once: 0.00004999999999999999999999 lies below the tie and
  // gives 0, and 0.000050001 lies above it and gives 1.
  for (const auto& c : cases) EXPECT_EQ(Dec(c.decimal).ToMoney(), Money::FromScaled(c.scaled)) << c.decimal;
  // The two ends differ at a tie. 922337203685477.58075 goes up to the even ...5808, past
  // INT64_MAX, while -922337203685477.58085 in the table goes to that same even digit, which is
  // INT64_MIN and fits.
  for (const char* out_of_range : {"922337203685477.58075", "-922337203685477.58086", "1000000000000000", kMaxStored}) {
    EXPECT_THROW(Dec(out_of_range).ToMoney(), OverflowError) << out_of_range;
  }
}

TEST(DecimalTest, ToDoubleGivesTheNearestDouble) {
  EXPECT_EQ(Dec("0.1").ToDouble(), 0.1);
  EXPECT_EQ(Dec("0.30000000000000004").ToDouble(), 0.1 + 0.2);
  EXPECT_EQ(Dec("-7").ToDouble(), -7.0);
  EXPECT_EQ(Dec("0").ToDouble(), 0.0);
  // 2^128 - 1 needs 128 bits and a double keeps 53, so the nearest one is 2^128 itself.
  EXPECT_EQ(Dec(kMaxStored).ToDouble(), 3.402823669209385e38);
  EXPECT_EQ(Dec("0.00000000000000000000000000000000000001").ToDouble(), 1e-38);
}

}  // namespace
}  // namespace arrevance
