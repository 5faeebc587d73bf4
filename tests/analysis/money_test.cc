/*
 * Checks Money as a signed 64-bit count of ten-thousandths: 5 is held as 50000, and the range runs
 * from -922337203685477.5808 to 922337203685477.5807. Text, doubles and whole numbers are turned
 * into that count, with digits past the fourth decimal rounded to the nearest and ties to even. A
 * result outside the range throws error 6 and text that is not a number error 13; ErrorOf turns
 * either into a string that the tables of failing inputs compare with one constant. The MoneyTest
 * cases name the decimal separator themselves, while the MoneyLocaleTest cases set a locale first
 * and let Money take the separator from it.
 */
#include "base/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "base/program_error.h"
#include "tests/support/scoped_locale.h"

namespace arrevance {
namespace {

// Takes ten-thousandths, not whole units: M(1) is 0.0001 and M(50000) is 5.
Money M(std::int64_t scaled) { return Money::FromScaled(scaled); }

// Runs f and reports which error it threw, if any: "none", "13 Type
// mismatch", "6 Overflow", or "other".
template <typename F>
std::string ErrorOf(F f) {
  try {
    // What f returns is dropped; only whether it throws matters.
    f();
  } catch (const ProgramError& e) {
    // Caught by the base class, so one handler serves both OverflowError and ConversionError, told
    // apart by their number.
    return std::to_string(e.number()) + " " + e.description();
  } catch (...) {
    // An exception of another type becomes a failed comparison that still names the case, instead
    // of ending the test.
    return "other";
  }
  return "none";
}
const std::string kTypeMismatch = "13 Type mismatch";
const std::string kOverflow = "6 Overflow";

TEST(MoneyTest, DefaultIsZero) {
  Money m;
  EXPECT_EQ(m.scaled(), 0);
  EXPECT_EQ(m, Money::Zero());
}

TEST(MoneyTest, DecimalSumsAreExact) {
  // Sums of 1000 and 2000 ten-thousandths give exactly 3000, where the doubles 0.1 + 0.2 would not
  // equal 0.3.
  EXPECT_EQ(Money::FromText("0.1", '.') + Money::FromText("0.2", '.'), Money::FromText("0.3", '.'));
  EXPECT_EQ(Money::FromDouble(0.1) + Money::FromDouble(0.2), Money::FromDouble(0.3));
  EXPECT_EQ((Money::FromText("0.3", '.') - Money::FromText("0.1", '.')).scaled(), 2000);
}

TEST(MoneyTest, ComparesScaledIntegers) {
  EXPECT_LT(M(-1), M(0));
  // 9.9999 against 10: ordering by digits as text would put them the other way round.
  EXPECT_LT(M(99999), M(100000));
  EXPECT_GT(Money::Max(), Money::Max() - M(1));
  EXPECT_LT(Money::Min(), Money::Min() + M(1));
  EXPECT_NE(M(1), M(0));
  EXPECT_LE(M(5), M(5));
}

TEST(MoneyTest, ArithmeticOverflowIsAnErrorNotAWrap) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    Money (*operation)();
  } cases[] = {
      {"max + 0.0001", [] { return Money::Max() + M(1); }},
      {"max + 1", [] { return Money::Max() + Money::FromInteger(1); }},
      {"min - 0.0001", [] { return Money::Min() - M(1); }},
      {"max - -0.0001", [] { return Money::Max() - M(-1); }},
      {"0 - min", [] { return Money::Zero() - Money::Min(); }},
      {"abs(min)", [] { return Money::Min().Abs(); }},
      {"+= past max",
       [] {
         // The compound operators need an object to change, hence the local variable.
         Money m = Money::Max();
         m += M(1);
         return m;
       }},
      {"-= past min",
       [] {
         Money m = Money::Min();
         m -= M(1);
         return m;
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.operation), kOverflow) << c.name;
}

TEST(MoneyTest, ArithmeticAtTheEdgesOfTheRange) {
  // The range has one more value below zero than above, so the two ends add up to -1
  // ten-thousandth. For the same reason 0 - min and abs(min) overflow in the test before.
  EXPECT_EQ(Money::Max() + Money::Min(), M(-1));
  // Would overflow if subtraction were done by negating the right side and adding it, as the
  // negated minimum does not fit.
  EXPECT_EQ(Money::Min() - Money::Min(), Money::Zero());
  EXPECT_EQ((Money::Max() - M(1)) + M(1), Money::Max());
  EXPECT_EQ(M(-50000).Abs(), M(50000));
  EXPECT_EQ(M(50000).Abs(), M(50000));
  EXPECT_EQ(Money::Max().Abs(), Money::Max());
}

TEST(MoneyTest, ErrorsCarryNumberAndDescription) {
  const OverflowError overflow;
  // The kOverflow and kTypeMismatch strings used across these tests are built from exactly these
  // numbers and descriptions.
  EXPECT_EQ(overflow.number(), 6);
  EXPECT_EQ(overflow.description(), "Overflow");
  const ConversionError mismatch;
  EXPECT_EQ(mismatch.number(), 13);
  EXPECT_EQ(mismatch.description(), "Type mismatch");
}

TEST(MoneyTest, FromInteger) {
  EXPECT_EQ(Money::FromInteger(5).scaled(), 50000);
  EXPECT_EQ(Money::FromInteger(-12).scaled(), -120000);
  // INT64_MAX / 10000 is 922337203685477, the largest whole amount that fits; one more would need
  // 9223372036854780000 ten-thousandths, past INT64_MAX.
  EXPECT_EQ(Money::FromInteger(INT64_MAX / 10000).scaled(), INT64_MAX / 10000 * 10000);
  EXPECT_EQ(Money::FromInteger(INT64_MIN / 10000).scaled(), INT64_MIN / 10000 * 10000);
  EXPECT_EQ(ErrorOf([] { Money::FromInteger(INT64_MAX / 10000 + 1); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { Money::FromInteger(INT64_MIN / 10000 - 1); }), kOverflow);
}

TEST(MoneyTest, ToText) {
  // Trailing zeros and a bare separator are dropped (1005000 gives 100.5, 1000000 gives 100),
  // while zeros after the separator stay (10 gives 0.001). INT64_MIN is the awkward case, since
  // its magnitude does not fit in 64 signed bits.
  struct Case {
    std::int64_t scaled;
    const char* text;
  } cases[] = {
      {12345000, "1234.5"},
      {1000000, "100"},
      {1005000, "100.5"},
      {-2500, "-0.25"},
      {1, "0.0001"},
      {-1, "-0.0001"},
      {-120000, "-12"},
      {0, "0"},
      {10, "0.001"},
      {123456789, "12345.6789"},
      {INT64_MAX, "922337203685477.5807"},
      {INT64_MIN, "-922337203685477.5808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(M(c.scaled).ToText('.'), c.text) << c.scaled;
    std::string with_comma = c.text;
    // The comma form must be the same text with only the separator exchanged, with no grouping of
    // thousands.
    for (char& ch : with_comma) {
      if (ch == '.') ch = ',';
    }
    EXPECT_EQ(M(c.scaled).ToText(','), with_comma) << c.scaled;
  }
  // The zeros typed are not remembered: only the amount is kept.
  EXPECT_EQ(Money::FromText("100.00", '.').ToText('.'), "100");
}

TEST(MoneyTest, FromTextParsesExactly) {
  // Ties look at the whole text: 0.00025 is 2.5 ten-thousandths and goes to 2, but one more digit
  // far behind it, as in 0.000250000000000000001, makes it 3. The last two rows have exponents too
  // long for an integer type and must still give 0, not an error.
  struct Case {
    const char* text;
    std::int64_t scaled;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"12.3400", 123400},
      {"100.00", 1000000},
      {"1234.5", 12345000},
      {"-0.25", -2500},
      {"0.0001", 1},
      {"-12", -120000},
      {".5", 5000},
      {"5.", 50000},
      {"-.75", -7500},
      {"000000000000000000000000012.5", 125000},
      {"0.12340000000000000000000000", 1234},
      {"922337203685477.5807", INT64_MAX},
      {"-922337203685477.5808", INT64_MIN},
      // Beyond four decimals: the nearest, ties to even.
      {"0.00004", 0},
      {"0.00005", 0},
      {"0.00006", 1},
      {"0.00015", 2},
      {"0.00025", 2},
      {"0.000250000000000000001", 3},
      {"-0.00015", -2},
      {"-0.00025", -2},
      {"1.23456", 12346},
      {"0.99995", 10000},
      {"922337203685477.58074", INT64_MAX},
      // Exponents.
      {"1e3", 10000000},
      {"1.5E-3", 15},
      {"-2.5e+2", -2500000},
      {"125e-6", 1},
      {"5e-5", 0},
      {"15e-5", 2},
      {"0e999999999999999999999", 0},
      {"1e-99999999999999999999", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Money::FromText(c.text, '.').scaled(), c.scaled) << c.text;
  }
}

// A Decimal becomes Money through its exact text (sql/decimal.h): up to
// 39 digits, 38 of them decimals, whose last digits decide a near-tie.
TEST(MoneyTest, FromTextOfDecimalLengthTexts) {
  // Near the limits the rounding decides whether a text fits: -922337203685477.58085 is a tie that
  // goes to the even 5808, the minimum itself, while the same text with a 1 further on rounds to
  // 5809 and overflows below.
  struct Case {
    const char* text;
    std::int64_t scaled;
  } cases[] = {
      {"0.0000500000000000000000000001", 1},
      {"0.00004999999999999999999999999999999999", 0},
      {"-0.00015000000000000000000000000000000001", -2},
      {"0.00014999999999999999999999999999999999", 1},
      {"3.40282366920938463463374607431768211455", 34028},
      {"922337203685477.5807499999999999999999", INT64_MAX},
      {"-922337203685477.58085", INT64_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Money::FromText(c.text, '.').scaled(), c.scaled) << c.text;
  }
  for (const char* text : {"340282366920938463463374607431768211455", "79228162514264337593543950335",
                           "922337203685477.58075000000000000000001", "-922337203685477.58085000000000000001"}) {
    EXPECT_EQ(ErrorOf([&] { Money::FromText(text, '.'); }), kOverflow) << text;
  }
}

TEST(MoneyTest, FromTextRejectsWhatIsNotANumber) {
  // A number needs at least one digit before any exponent, and a whole exponent after an e.
  // Spaces, a leading plus, hexadecimal, digits outside ASCII and the names of special doubles are
  // refused as well.
  const char* texts[] = {"",    "-",  ".",   "-.", "abc", "1.2.3", " 1",   "1 ", "+1",    "--1", "1-",
                         "1,5", "1e", "1e+", "e5", ".e1", "1.5x",  "0x10", "١",  "1e5.5", "NaN", "inf"};
  for (const char* text : texts) EXPECT_EQ(ErrorOf([&] { Money::FromText(text, '.'); }), kTypeMismatch) << text;
  // With a comma separator the point is no separator at all.
  EXPECT_EQ(ErrorOf([] { Money::FromText("12.5", ','); }), kTypeMismatch);
  // The same separator that is refused under the point is accepted once it is the one asked for.
  EXPECT_EQ(Money::FromText("12,5", ',').scaled(), 125000);
}

TEST(MoneyTest, FromTextOutsideTheRangeOverflows) {
  // The third text is a tie between 5807 and 5808; the even one is past the maximum. In the
  // fourth, the digits alone would fit, so the exponent has to be applied before the range is
  // judged.
  const char* texts[] = {"922337203685477.5808",
                         "-922337203685477.5809",
                         "922337203685477.58075",
                         "922337203685477.58071e1",
                         "99999999999999999999999",
                         "1e15",
                         "-1e15",
                         "1e999999999999999999999"};
  for (const char* text : texts) EXPECT_EQ(ErrorOf([&] { Money::FromText(text, '.'); }), kOverflow) << text;
}

TEST(MoneyTest, TextRoundTrips) {
  // A fixed seed gives the same amounts on every run, so a failure can be repeated.
  std::mt19937_64 random(20080112);
  for (int i = 0; i < 20000; ++i) {
    // The cast keeps all 64 bits, so about half the amounts are negative and most are very large.
    std::int64_t scaled = static_cast<std::int64_t>(random());
    // The remainder keeps its sign and leaves amounts under 10000 in magnitude.
    if (i % 3 == 1) scaled %= 100000000;  // everyday amounts too
    // Whole hundredths below 100 in magnitude, such as 99.99, whose last two stored digits are
    // zero and must be dropped and restored.
    if (i % 3 == 2) scaled = scaled % 10000 * 100;
    const Money m = M(scaled);
    ASSERT_EQ(Money::FromText(m.ToText('.'), '.'), m) << scaled;
    ASSERT_EQ(Money::FromText(m.ToText(','), ','), m) << scaled;
  }
}

TEST(MoneyTest, FromDoubleRoundsTheShortestDecimalOfTheDouble) {
  // The rule is to round the shortest decimal that reads back as the double, not its exact binary
  // value. 2.00005 is stored slightly low but still counts as 20000.5 ten-thousandths and goes to
  // the even 20000.
  struct Case {
    double value;
    std::int64_t scaled;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {0.1, 1000},
      {0.3, 3000},
      {123456.789, 1234567890},
      {-12.5, -125000},
      // 1/32 = 0.03125 is 312.5 ten-thousandths exactly: ties go to even.
      {1.0 / 32, 312},
      {3.0 / 32, 938},
      {5.0 / 32, 1562},
      {-1.0 / 32, -312},
      {-3.0 / 32, -938},
      // A double read as "0.00025" is stored a little above 0.00025, yet
      // rounds as the tie its decimal form is, to even: as its text does.
      {0.00025, 2},
      {0.00035, 4},
      {0.00005, 0},  // stored as 0.0000500000000000000024
      {-0.00005, 0},
      {0.00015, 2},
      // 2.00005 is stored a little below: still a tie, to even.
      {2.00005, 20000},
      {2.00015, 20002},
      {1e-300, 0},
      {5e-324, 0},
      {922337203685477.5, 9223372036854775000},
      {-922337203685477.5, -9223372036854775000},
  };
  for (const Case& c : cases) EXPECT_EQ(Money::FromDouble(c.value).scaled(), c.scaled) << c.value;
  // The neighbouring doubles are no longer ties: just above 312.5 gives 313, and just below 937.5
  // gives 937.
  EXPECT_EQ(Money::FromDouble(std::nextafter(1.0 / 32, 1.0)).scaled(), 313);
  EXPECT_EQ(Money::FromDouble(std::nextafter(3.0 / 32, 0.0)).scaled(), 937);
}

TEST(MoneyTest, FromDoubleOutsideTheRangeOverflows) {
  // Doubles of this size are 0.125 apart, so 922337203685477.625 is the first one past the
  // maximum, right after the .5 that the test before accepts. Infinities and NaN count as overflow
  // too, not as a type mismatch.
  const double values[] = {922337203685477.625,
                           -922337203685477.625,
                           1e20,
                           -1e300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double value : values) EXPECT_EQ(ErrorOf([&] { Money::FromDouble(value); }), kOverflow) << value;
}

TEST(MoneyTest, FromDoubleAgreesWithTheDecimalOfShortDoubles) {
  // Amounts typed with at most four decimals come back as themselves.
  std::mt19937_64 random(1899);
  for (int i = 0; i < 20000; ++i) {
    // The remainder is taken unsigned and cast before the subtraction, which could otherwise wrap.
    // The amounts run from -1000000 to 999999.9999.
    const std::int64_t scaled = static_cast<std::int64_t>(random() % 20000000000) - 10000000000;
    // The division gives the double nearest to the four-decimal amount, the same one that typing
    // the amount would give.
    const double value = static_cast<double>(scaled) / 10000.0;
    ASSERT_EQ(Money::FromDouble(value).scaled(), scaled) << value;
  }
}

TEST(MoneyLocaleTest, CommaLocale) {
  test_support::ScopedLocale locale("de_DE.UTF-8");
  // Without the locale the checks below would say nothing about the comma, so the test stops.
  ASSERT_TRUE(locale.ok()) << "locale de_DE.UTF-8 missing: run scripts/setup-deps";
  EXPECT_EQ(LocaleDecimalSeparator(), ',');
  // No separator is passed from here on: ToText and FromText must both follow the locale.
  EXPECT_EQ(M(12345000).ToText(), "1234,5");
  EXPECT_EQ(M(-2500).ToText(), "-0,25");
  EXPECT_EQ(M(1000000).ToText(), "100");
  EXPECT_EQ(Money::FromText("12,3400").scaled(), 123400);
  // The point is refused outright, not skipped as a grouping mark, which would read 12.34 as 1234.
  EXPECT_EQ(ErrorOf([] { Money::FromText("12.34"); }), kTypeMismatch);
}

TEST(MoneyLocaleTest, CLocale) {
  test_support::ScopedLocale locale("C");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(LocaleDecimalSeparator(), '.');
  EXPECT_EQ(M(12345000).ToText(), "1234.5");
  EXPECT_EQ(Money::FromText("12.3400").scaled(), 123400);
  // The mirror of the comma locale: each locale accepts its own separator only.
  EXPECT_EQ(ErrorOf([] { Money::FromText("12,34"); }), kTypeMismatch);
  // Empty text is an error, not zero.
  EXPECT_EQ(ErrorOf([] { Money::FromText(""); }), kTypeMismatch);
}

}  // namespace
}  // namespace arrevance
