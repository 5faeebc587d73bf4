// Values and their conversions, OLE dates, and the text decoders.
#include "sql/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "base/ole_date.h"
#include "base/program_error.h"
#include "jet/text_decoding.h"
#include "sql/case_fold.h"
#include "tests/support/scoped_locale.h"

namespace arrevance {
namespace {

// Checks values and what they turn into: text, Money, day numbers and extended date texts, then
// the decoding of stored text bytes and the folding of letter case. Most tests walk a table of
// inputs with exact expected results, and several take a value there and back, or by two routes,
// and require the same answer. Text and Money conversions depend on the process locale, so tests
// that expect a certain decimal separator set the locale first and stop if it is not available.
TEST(ValueTest, KnowsItsTypeWhenNull) {
  const Value v = Value::Null(ValueType::kCurrency);
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.type(), ValueType::kCurrency);
  // A Null is refused by each conversion instead of becoming an empty text, a zero or the epoch.
  // Callers that want a substitute have to ask for one through ValueOrDefault.
  EXPECT_THROW(ValueText(v), ConversionError);
  EXPECT_THROW(MoneyFromValue(v), ConversionError);
  EXPECT_THROW(DateFromValue(v), ConversionError);
  // The default comes back as it is, a Text here, and is not converted to the Null's own type,
  // Currency.
  EXPECT_EQ(ValueOrDefault(v, Value::Text("")), Value::Text(""));
  EXPECT_EQ(ValueOrDefault(Value::Long(3), Value::Text("")), Value::Long(3));
}

TEST(ValueTest, TextOfValues) {
  test_support::ScopedLocale locale("en_GB.UTF-8");
  ASSERT_TRUE(locale.ok());
  // Currency counts ten-thousandths, so 1234500 is 123.45, and trailing zeros are dropped.
  // Floating values get the shortest digits that read back the same, judged in their own width:
  // the Single 0.1 stays "0.1", while 0.1 + 0.2 as a Double needs all 17 digits. 9007199254740993
  // has no exact Double, so it would come out wrong if it passed through one.
  const struct {
    Value value;
    const char* text;
  } cases[] = {
      {Value::Text("O'Neil"), "O'Neil"},
      {Value::Memo("a\r\nb"), "a\r\nb"},
      {Value::Currency(Money::FromScaled(1234500)), "123.45"},
      {Value::Currency(Money::FromScaled(-1)), "-0.0001"},
      {Value::Boolean(true), "-1"},
      {Value::Boolean(false), "0"},
      {Value::Byte(255), "255"},
      {Value::Integer(-32768), "-32768"},
      {Value::Long(2147483647), "2147483647"},
      {Value::Double(0.1 + 0.2), "0.30000000000000004"},
      {Value::Double(1e20), "100000000000000000000"},
      {Value::Double(-2.5), "-2.5"},
      {Value::Single(0.1f), "0.1"},
      {Value::DateTime(-1.25), "1899-12-29 06:00:00"},
      {Value::DateTime(2958465.999988426), "9999-12-31 23:59:59"},
      {Value::Decimal(Decimal::FromText("50.3250")), "50.325"},
      {Value::Decimal(Decimal::FromText("-0.00005")), "-0.00005"},
      {Value::Decimal(Decimal::FromText("1234567890123456789.012345678")), "1234567890123456789.012345678"},
      {Value::Decimal(Decimal::FromText("-7.000")), "-7"},
      {Value::Decimal(Decimal()), "0"},
      {Value::LargeNumber(INT64_MIN), "-9223372036854775808"},
      {Value::LargeNumber(9007199254740993), "9007199254740993"},
      {Value::DateTimeExtended("0001-01-01 00:00:00.0000001"), "0001-01-01 00:00:00.0000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueText(c.value), c.text) << c.text;
}

TEST(ValueTest, TextAndMoneyFollowTheLocaleSeparator) {
  test_support::ScopedLocale locale("de_DE.UTF-8");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(ValueText(Value::Currency(Money::FromScaled(1234500))), "123,45");
  EXPECT_EQ(ValueText(Value::Double(2.5)), "2,5");
  EXPECT_EQ(ValueText(Value::Decimal(Decimal::FromText("-50.325"))), "-50,325");
  // Only the decimal separator follows the locale; no thousands separators are put in.
  EXPECT_EQ(ValueText(Value::LargeNumber(1234567)), "1234567");
  EXPECT_EQ(MoneyFromValue(Value::Text("12,5")), Money::FromScaled(125000));
  // A Decimal's text reads back as the same Money in the same locale.
  EXPECT_EQ(Money::FromText(ValueText(Value::Decimal(Decimal::FromText("-50.32505")))), Money::FromScaled(-503250));
}

TEST(ValueTest, KindsAndEqualityOfTheWiderTypes) {
  const Value decimal = Value::Decimal(Decimal::FromText("1.50"));
  EXPECT_TRUE(decimal.IsNumber());
  EXPECT_FALSE(decimal.IsIntegral());
  EXPECT_FALSE(decimal.IsFloating());
  EXPECT_EQ(decimal, Value::Decimal(Decimal::FromText("1.5")));
  EXPECT_NE(decimal, Value::Decimal(Decimal::FromText("1.51")));
  // Both amounts are 1.5, yet they are unequal: equality takes the type into account and does not
  // compare across numeric types.
  EXPECT_NE(decimal, Value::Currency(Money::FromScaled(15000)));
  EXPECT_NE(decimal, Value::Null(ValueType::kDecimal));
  const Value large = Value::LargeNumber(INT64_MAX);
  EXPECT_TRUE(large.IsIntegral());
  EXPECT_TRUE(large.IsNumber());
  EXPECT_EQ(large.AsInteger(), INT64_MAX);
  EXPECT_NE(large, Value::Long(7));
  EXPECT_EQ(Value::LargeNumber(7), Value::LargeNumber(7));
  const Value extended = Value::DateTimeExtended("2024-02-29 13:45:30.1234567");
  EXPECT_FALSE(extended.IsNumber());
  // An extended date is held as text but does not count as a text value, and further down it is
  // unequal to a Text of the same characters.
  EXPECT_FALSE(extended.IsText());
  EXPECT_EQ(extended.AsExtendedDate(), "2024-02-29 13:45:30.1234567");
  EXPECT_EQ(extended, Value::DateTimeExtended("2024-02-29 13:45:30.1234567"));
  EXPECT_NE(extended, Value::DateTimeExtended("2024-02-29 13:45:30.1234568"));
  EXPECT_NE(extended, Value::Text("2024-02-29 13:45:30.1234567"));
}

TEST(ValueTest, MoneyFromValue) {
  test_support::ScopedLocale locale("en_GB.UTF-8");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(MoneyFromValue(Value::Currency(Money::FromScaled(7))), Money::FromScaled(7));
  EXPECT_EQ(MoneyFromValue(Value::Long(-3)), Money::FromScaled(-30000));
  // True is -1 as a number, so it becomes minus one whole unit, -10000 ten-thousandths.
  EXPECT_EQ(MoneyFromValue(Value::Boolean(true)), Money::FromScaled(-10000));
  EXPECT_EQ(MoneyFromValue(Value::Double(0.1)), Money::FromScaled(1000));
  EXPECT_EQ(MoneyFromValue(Value::Text("12.3400")), Money::FromScaled(123400));
  // An empty text is an error and not an amount of zero.
  EXPECT_THROW(MoneyFromValue(Value::Text("")), ConversionError);
  EXPECT_THROW(MoneyFromValue(Value::Text("abc")), ConversionError);
  // Too large an amount has its own exception type, so callers can tell it from input that is no
  // number at all.
  EXPECT_THROW(MoneyFromValue(Value::Double(1e300)), OverflowError);
}

// A Decimal becomes Money as any other number does: to the nearest
// 0.0001, an exact tie to even, as Money::FromText rounds its text.
TEST(ValueTest, MoneyFromDecimalLargeNumberAndExtendedDate) {
  // Worked in ten-thousandths: 0.00015 is 1.5 and goes to the even 2, -0.00025 is -2.5 and goes to
  // -2, but -0.000250001 is past the tie and goes to -3. The digits beyond the tie must therefore
  // not be cut off before rounding.
  const struct {
    const char* decimal;
    std::int64_t scaled;
  } cases[] = {
      {"50.325", 503250},
      {"0.00005", 0},
      {"0.00015", 2},
      {"0.000150000001", 2},
      {"-0.00015", -2},
      {"-0.00025", -2},
      {"-0.000250001", -3},
      {"2.99995", 30000},
      {"922337203685477.5807", INT64_MAX},
      {"-922337203685477.5808", INT64_MIN},
      {"0.1234567890123456789012345678", 1235},
  };
  for (const auto& c : cases) {
    const Value value = Value::Decimal(Decimal::FromText(c.decimal));
    EXPECT_EQ(MoneyFromValue(value), Money::FromScaled(c.scaled)) << c.decimal;
    EXPECT_EQ(MoneyFromValue(value), Money::FromText(ValueText(value))) << c.decimal;
  }
  // This lies half a unit above INT64_MAX. The tie goes to the even neighbour, which is one too
  // large, so the range has to be checked after rounding.
  EXPECT_THROW(MoneyFromValue(Value::Decimal(Decimal::FromText("922337203685477.58075"))), OverflowError);
  EXPECT_THROW(MoneyFromValue(Value::Decimal(Decimal::FromText("79228162514264337593543950335"))), OverflowError);
  // The whole number is multiplied by 10000. This one still fits in 64 bits, while 922337203685478
  // on the next line would give 9223372036854780000, above INT64_MAX.
  EXPECT_EQ(MoneyFromValue(Value::LargeNumber(-922337203685477)), Money::FromScaled(-9223372036854770000));
  EXPECT_THROW(MoneyFromValue(Value::LargeNumber(922337203685478)), OverflowError);
  EXPECT_THROW(MoneyFromValue(Value::LargeNumber(INT64_MIN)), OverflowError);
  EXPECT_THROW(MoneyFromValue(Value::DateTimeExtended("2024-01-01 00:00:00.0000000")), ConversionError);
  EXPECT_THROW(MoneyFromValue(Value::Null(ValueType::kDecimal)), ConversionError);
}

// A Double field becomes Money either directly (the calculated owing reads
// its fields) or through the text of the value (the recorded owing comes
// back from a query as text): both must give the same amount, ties
// included, or a false variance of 0.0001 appears.
TEST(ValueTest, DoubleToMoneyDirectlyAndThroughItsTextAgree) {
  // The route through text writes and reads the locale's separator, so the agreement is checked
  // with a point and with a comma.
  for (const char* name : {"en_GB.UTF-8", "de_DE.UTF-8"}) {
    test_support::ScopedLocale locale(name);
    ASSERT_TRUE(locale.ok()) << name;
    std::mt19937_64 random(0x5eed);
    const auto agree = [](double d) {
      const Value value = Value::Double(d);
      // A failed ASSERT leaves only this lambda, so the loops carry on with the next number.
      ASSERT_EQ(MoneyFromValue(value), Money::FromText(ValueText(value))) << ValueText(value);
    };
    // Most of these decimal ties have no exact binary form. A direct conversion that rounded the
    // binary value could fall to the other side of the tie than one that rounds the printed
    // digits.
    for (const double tie : {0.00005, -0.00005, 0.00015, 0.00025, 2.00005, 1234.56785, 0.5e-4}) agree(tie);
    for (int i = 0; i < 20000; ++i) {
      // Any double in range, by its bits.
      double bits_value = 0;
      // Copied with memcpy because reading the integer through a double pointer would break the
      // aliasing rules.
      const std::uint64_t bits = random();
      std::memcpy(&bits_value, &bits, sizeof bits_value);
      // Leaves out NaN, the infinities and what exceeds Money's range of about 9.22e14, since
      // those would throw instead of giving two amounts to compare.
      if (std::isfinite(bits_value) && std::fabs(bits_value) < 9.2e14) agree(bits_value);
      // Amounts with five to eight decimals, a tie among them often.
      const int places = 5 + static_cast<int>(random() % 4);
      // The remainder is cast to signed before the subtraction; in unsigned arithmetic the lower
      // half of the range would wrap to huge values instead of going negative.
      const auto units = static_cast<std::int64_t>(random() % 2000000000000) - 1000000000000;
      agree(static_cast<double>(units) / std::pow(10.0, places));
      // Exact ties of a ten-thousandth: an odd count of half-units.
      const auto halves = static_cast<std::int64_t>(random() % 200000001) - 100000000;
      // With halves = 1 this is 3 / 20000 = 0.00015, one and a half ten-thousandths.
      agree(static_cast<double>(2 * halves + 1) / 20000.0);
    }
  }
}

TEST(ValueTest, DateFromValue) {
  EXPECT_EQ(DateFromValue(Value::DateTime(-1.25)), -1.25);
  // A number is taken as a day number as it stands, so 2 is two days after 1899-12-30.
  EXPECT_EQ(DateFromValue(Value::Long(2)), 2.0);
  EXPECT_EQ(DateFromValue(Value::LargeNumber(45000)), 45000.0);
  EXPECT_EQ(DateFromValue(Value::Decimal(Decimal::FromText("45000.25"))), 45000.25);
  EXPECT_EQ(DateFromValue(Value::DateTimeExtended("2024-01-01 12:00:00.0000000")), 45292.5);
  EXPECT_EQ(DateFromValue(Value::DateTimeExtended("1899-12-29 06:00:00.0000000")), -1.25);
  // A valid extended date, but the OLE range starts at 0100-01-01. That makes it an overflow and
  // not a failed conversion.
  EXPECT_THROW(DateFromValue(Value::DateTimeExtended("0099-12-31 23:59:59.9999999")), OverflowError);
  // Text is not parsed here, even when it spells a date.
  EXPECT_THROW(DateFromValue(Value::Text("2020-01-01")), ConversionError);
  EXPECT_THROW(DateFromValue(Value::Null(ValueType::kDateTimeExtended)), ConversionError);
}

TEST(ExtendedDateTest, TheReadersForm) {
  // The form has a fixed width of 27 characters with exactly seven fraction digits, and the date
  // has to exist: 2000 has a 29 February, 1900 and 2023 have none.
  for (const char* good : {"0001-01-01 00:00:00.0000000", "9999-12-31 23:59:59.9999999", "2024-02-29 13:45:30.1234567",
                           "2000-02-29 00:00:00.0000000"}) {
    EXPECT_TRUE(IsExtendedDateText(good)) << good;
  }
  for (const char* bad :
       {"", "0000-01-01 00:00:00.0000000", "2023-02-29 00:00:00.0000000", "1900-02-29 00:00:00.0000000",
        "2024-04-31 00:00:00.0000000", "2024-00-01 00:00:00.0000000", "2024-01-00 00:00:00.0000000",
        "2024-01-01 24:00:00.0000000", "2024-01-01 00:60:00.0000000", "2024-01-01 00:00:60.0000000",
        "2024-01-01 00:00:00", "2024-01-01 00:00:00.000000", "2024-01-01 00:00:00.00000000",
        "2024-01-01T00:00:00.0000000", "2024/01/01 00:00:00.0000000", "2024-01-01 00:00:00,0000000",
        "2024-01-01 00:00:00.000000x", "-024-01-01 00:00:00.0000000"}) {
    EXPECT_FALSE(IsExtendedDateText(bad)) << bad;
  }
}

TEST(ExtendedDateTest, OleDatesAndExtendedTexts) {
  // Each pair is checked in both directions with exact equality. Before the epoch the time of day
  // is counted away from zero: 06:00 on 1899-12-29 is -1 - 0.25 = -1.25, and half a second into
  // 1899-12-28 is -2 - 0.5 / 86400.
  const struct {
    const char* text;
    double ole;
  } cases[] = {
      {"1899-12-30 00:00:00.0000000", 0},
      {"1899-12-31 12:00:00.0000000", 1.5},
      {"1899-12-29 06:00:00.0000000", -1.25},
      {"1899-12-29 00:00:00.0000000", -1},
      {"0100-01-01 00:00:00.0000000", -657434},
      {"9999-12-31 00:00:00.0000000", 2958465},
      {"2024-01-01 18:00:00.0000000", 45292.75},
      {"1899-12-31 00:00:00.5000000", 1 + 0.5 / 86400},
      {"1899-12-28 00:00:00.5000000", -2 - 0.5 / 86400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OleDateOfExtendedDate(c.text), c.ole) << c.text;
    EXPECT_EQ(ExtendedDateOfOleDate(c.ole), c.text) << c.text;
  }
  // Shorter fractions, and none.
  EXPECT_EQ(OleDateOfExtendedDate("1899-12-31 12:00:00"), 1.5);
  // The conversion is looser about the fraction than IsExtendedDateText: fewer than seven digits
  // are read, though eight, or a point with nothing after it, are refused.
  EXPECT_EQ(OleDateOfExtendedDate("1899-12-31 00:00:00.5"), 1 + 0.5 / 86400);
  // A time that rounds to the next midnight.
  EXPECT_EQ(ExtendedDateOfOleDate(43831.999999999999), "2020-01-02 00:00:00.0000000");
  // 0001-01-01 is among the refused although its form is right, because no OLE date reaches back
  // that far.
  for (const char* bad : {"", "2024-01-01", "2024-01-01T00:00:00.0000000", "2024-13-01 00:00:00.0000000",
                          "2023-02-29 00:00:00.0000000", "2024-01-01 24:00:00.0000000", "2024-01-01 00:60:00.0000000",
                          "2024-01-01 00:00:00.", "2024-01-01 00:00:00.12345678", "2024-01-01 00:00:00,5",
                          "0001-01-01 00:00:00.0000000", "2024-01-01 00:00:0x.0000000"}) {
    EXPECT_EQ(OleDateOfExtendedDate(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(ExtendedDateOfOleDate(NAN), std::nullopt);
  // One day before the first OLE date; the next line is one day after the last.
  EXPECT_EQ(ExtendedDateOfOleDate(-657435), std::nullopt);
  EXPECT_EQ(ExtendedDateOfOleDate(2958466), std::nullopt);
}

TEST(OleDateTest, CalendarBothSidesOfTheEpoch) {
  // -0.5 is noon on 1899-12-30, the same moment as 0.5, because the fraction's sign does not turn
  // the clock back. A number outside the calendar is printed as a plain number instead of failing.
  const struct {
    double ole;
    const char* text;
  } cases[] = {
      {0, "1899-12-30 00:00:00"},
      {1.5, "1899-12-31 12:00:00"},
      {-1, "1899-12-29 00:00:00"},
      {-1.25, "1899-12-29 06:00:00"},
      {-0.5, "1899-12-30 12:00:00"},
      {-657434, "0100-01-01 00:00:00"},
      {2958465, "9999-12-31 00:00:00"},
      {2958465.999988426, "9999-12-31 23:59:59"},
      {43831.99999999, "2020-01-02 00:00:00"},  // rounds to the next midnight
      {2958466, "2958466"},
      {NAN, "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatOleDate(c.ole), c.text) << c.ole;
  // -0.5 is left out of the round trip: it shares its moment with 0.5, so the civil date cannot
  // tell which of the two it came from.
  for (double ole : {0.0, -1.25, -700.75, 45000.5, -657434.0, 2958465.0}) {
    const auto civil = OleDateToCivil(ole);
    ASSERT_TRUE(civil);
    EXPECT_DOUBLE_EQ(*OleDateFromCivil(*civil), ole);
  }
  // As plain numbers -1.25 is greater than -1.5, although it is the earlier time. In true days
  // they are -1 + 0.25 = -0.75 and -1 + 0.5 = -0.5, and comparisons need that order.
  EXPECT_LT(OleDateLinear(-1.25), OleDateLinear(-1.5));  // 06:00 before 12:00 on 1899-12-29
  EXPECT_LT(OleDateLinear(-2.0), OleDateLinear(-1.99));
}

TEST(TextDecodingTest, Jet4TextForms) {
  // The bytes come as a std::string with its own length, and the literals use the s suffix,
  // because text in two-byte characters contains zero bytes that would end a C string early.
  auto decode = [](std::string bytes) {
    std::string out;
    jet::AppendJet4Text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
    return out;
  };
  using namespace std::string_literals;
  EXPECT_EQ(decode("A\0b\0"s), "Ab");
  // The leading FF FE marks text kept in one byte a character. The literal is split after it
  // because a hex escape takes in every hex digit that follows, and "abc" consists of them.
  EXPECT_EQ(decode("\xFF\xFE"
                   "abc"s),
            "abc");
  EXPECT_EQ(decode("\xFF\xFE"
                   "caf\xE9"s),
            "caf\xC3\xA9");
  // A zero byte switches to two-byte characters and back.
  EXPECT_EQ(decode("\xFF\xFE"
                   "a\0\xAC\x20\0b"s),
            "a\xE2\x82\xAC"
            "b");
  // Two-byte units with the low byte first, D83D and DE00, which together make one character of
  // four UTF-8 bytes.
  EXPECT_EQ(decode("\x3D\xD8\x00\xDE"s), "\xF0\x9F\x98\x80");  // a surrogate pair
  EXPECT_EQ(decode("\x3D\xD8"
                   "a\0"s),
            "\xEF\xBF\xBD"
            "a");                   // a lone surrogate
  EXPECT_EQ(decode("a\0b"s), "a");  // an odd byte is dropped
  // The mark alone is an empty text and does not show up in the output.
  EXPECT_EQ(decode("\xFF\xFE"s), "");
}

TEST(TextDecodingTest, Jet3CodePages) {
  auto decode = [](int code_page, std::string bytes) {
    // A new decoder for each call, so nothing from one text, such as a cut-off first byte, can
    // carry over into the next.
    jet::CodePageDecoder decoder(code_page);
    std::string out;
    decoder.Append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
    return out;
  };
  EXPECT_EQ(decode(1252, "Ums\xE4tze \x80"), "Ums\xC3\xA4tze \xE2\x82\xAC");
  EXPECT_EQ(decode(1251, "\xC4\xE0"), "\xD0\x94\xD0\xB0");
  EXPECT_EQ(decode(932,
                   "a\x82\xA0"
                   "b\x81"),
            "a\xE3\x81\x82"
            "b?");                               // Shift-JIS, a cut-off last byte
  EXPECT_EQ(decode(12345, "\xE4"), "\xC3\xA4");  // an unknown code page reads as Western
}

TEST(CaseFoldTest, SimpleFoldingOfAllOfUnicode) {
  EXPECT_TRUE(sql::EqualIgnoringCase("Rent", "rENT"));
  EXPECT_TRUE(sql::EqualIgnoringCase("\xC3\x84rger", "\xC3\xA4RGER"));
  // The final form of the small sigma differs from the ordinary one, yet both have to match the
  // capital.
  EXPECT_TRUE(sql::EqualIgnoringCase("\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"));  // ΣΑΣ σας
  // The sign takes three bytes and the letter one, so texts of different byte lengths can be
  // equal, and a comparison may not reject them by length.
  EXPECT_TRUE(sql::EqualIgnoringCase("\xE2\x84\xAA", "k"));                                     // KELVIN SIGN
  EXPECT_FALSE(
      sql::EqualIgnoringCase("stra\xC3\x9F"
                             "e",
                             "STRASSE"));  // simple folding keeps ß
  EXPECT_FALSE(sql::EqualIgnoringCase("a", "ab"));
  // Folding goes to small letters, also outside the Latin alphabet; the letter that is already
  // small stays as it is.
  EXPECT_EQ(sql::FoldCase("\xD0\x94\xD0\xB0"), "\xD0\xB4\xD0\xB0");
}

}  // namespace
}  // namespace arrevance
