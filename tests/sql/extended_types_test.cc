// Decimal, Large Number and Date/Time Extended values in the engine, on a
// table held in memory (no written file has these kinds yet): their text,
// comparisons with every other type, order, aggregates, the types of
// arithmetic results, widening and overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/engine_error.h"
#include "sql/engine.h"
#include "tests/data/fixture.h"
#include "tests/data/memory_jet_file.h"

namespace arrevance {
namespace {

using jet::ColumnKind;
using test_support::kNullField;
using test_support::MemoryField;
using test_support::NumberField;
using test_support::RunCsv;
using test_support::TextField;
using test_support::WholeField;

// Held as text since no built-in number type has all 29 digits. At this value a Decimal has no
// room left: adding 1 overflows.
constexpr const char* kMaxDecimal = "79228162514264337593543950335";  // 2^96 - 1

// Decimals are given as text so that their digits reach the table exactly, without a binary
// floating-point step.
MemoryField Dec(const char* text) { return TextField(text); }
// The amount is in ten-thousandths, the scale of Currency: 105000 is 10.5 and 1000 is 0.1.
MemoryField Cur(std::int64_t scaled) { return WholeField(scaled); }
// The value is rounded to a float first and only then widened, so 50.325f carries the rounding of
// a real Single and is not the Double 50.325.
MemoryField Sgl(float value) { return NumberField(static_cast<double>(value)); }

// The five rows are chosen for their edges: row 3 is Null but for its id and name, row 4 holds the
// largest or smallest value of several types, and rows 1, 2 and 5 have values whose results can be
// worked out by hand.
test_support::MemoryTable Things() {
  test_support::MemoryTable t;
  t.name = "t";
  t.columns = {{"id", ColumnKind::kLong, "Long Integer"},
               {"dec", ColumnKind::kDecimal, "Decimal"},
               {"dec2", ColumnKind::kDecimal, "Decimal"},
               {"cur", ColumnKind::kCurrency, "Currency"},
               {"lng", ColumnKind::kLong, "Long Integer"},
               {"big", ColumnKind::kBigInt, "Large Number"},
               {"dbl", ColumnKind::kDouble, "Double"},
               {"sgl", ColumnKind::kSingle, "Single"},
               {"byt", ColumnKind::kByte, "Byte"},
               {"day", ColumnKind::kDateTime, "Date/Time"},
               {"ext", ColumnKind::kDateTimeExtended, "Date/Time Extended"},
               {"name", ColumnKind::kText, "Text"}};
  // Ten Nulls for the ten columns between id and name. A column added between those two needs one
  // more here, or "c" lands in the wrong column.
  const std::vector<MemoryField> nulls(10, kNullField);
  std::vector<MemoryField> third = {WholeField(3)};
  third.insert(third.end(), nulls.begin(), nulls.end());
  third.push_back(TextField("c"));
  // Row 1's big is 2^53 + 1, the first whole number a Double cannot hold, so a detour through
  // Double shows as ...992. Day 45292 is 2024-01-01, the same moment as row 1's ext; row 2's ext
  // is 100 nanoseconds past its day. Row 4's -1.25 is 1899-12-29 06:00, again equal to its ext.
  t.rows = {
      {WholeField(1), Dec("50.325"), Dec("-0.00005"), Cur(105000), WholeField(3), WholeField(9007199254740993),
       NumberField(0.1), Sgl(50.325f), WholeField(200), NumberField(45292), TextField("2024-01-01 00:00:00.0000000"),
       TextField("a")},
      {WholeField(2), Dec("0.1"), Dec("0.00015"), Cur(1000), WholeField(-2), WholeField(INT64_MIN), NumberField(2.5),
       Sgl(1.5f), WholeField(0), NumberField(45292.5), TextField("2024-01-01 12:00:00.0000001"), TextField("b")},
      third,
      {WholeField(4), Dec(kMaxDecimal), Dec("1"), Cur(INT64_MIN), WholeField(INT32_MAX), WholeField(INT64_MAX),
       NumberField(1e300), Sgl(0.25f), WholeField(255), NumberField(-1.25), TextField("1899-12-29 06:00:00.0000000"),
       TextField("d")},
      {WholeField(5), Dec("-7"), Dec("0.1234567890123456789012345678"), Cur(25000), WholeField(0),
       WholeField(1000000000000), NumberField(-2.5), Sgl(-0.5f), WholeField(1), NumberField(45292),
       TextField("0001-01-01 00:00:00.0000000"), TextField("e")},
  };
  return t;
}

struct Case {
  const char* statement;
  std::string csv;
};

// Every test builds a new engine over a new copy of the table, so nothing carries over between
// tests. Run and ExpectAll compare whole outputs, Ids reduces a condition to the rows it selects,
// and ValueOf gives access to the type, which the text does not show.
class ExtendedTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<sql::Engine>(
        std::make_unique<test_support::MemoryJetFile>(std::vector<test_support::MemoryTable>{Things()}));
  }

  std::string Run(const std::string& statement) { return RunCsv(*engine_, statement); }
  void ExpectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Run(c.statement), c.csv) << c.statement;
  }
  // The ids a condition selects, in order: "1,4".
  std::string Ids(const std::string& condition) {
    const std::string csv = Run("select id from t where " + condition + " order by id");
    // An error is returned as it stands, so a condition that fails shows its message in the
    // mismatch instead of a garbled list of ids.
    if (csv.rfind("ERROR", 0) == 0) return csv;
    std::string ids;
    // Starts after the header line and moves from newline to newline. For "id", 1 and 4 the text
    // is 9 characters long and the loop takes positions 5 and 7, then stops at 9. It relies on the
    // last row ending in a newline too: without one, find returns npos, and npos + 1 is 0, the
    // start of the text. With no rows the result is empty.
    for (std::size_t at = csv.find('\n') + 1; at < csv.size(); at = csv.find('\n', at) + 1) {
      if (!ids.empty()) ids += ",";
      ids += csv.substr(at, csv.find('\n', at) - at);
    }
    return ids;
  }
  // The value of expression on the row with the id, and its type.
  Value ValueOf(const std::string& expression, int id) {
    const sql::ResultSet results =
        engine_->Execute("select " + expression + " from t where id = " + std::to_string(id));
    // EXPECT, since gtest's ASSERT macros return without a value and so cannot be used in a
    // function that returns one. The id must be one of the table's.
    EXPECT_EQ(results.row_count(), 1u) << expression;
    return results.Get(0, 0);
  }

  std::unique_ptr<sql::Engine> engine_;
};

const char* const kMismatch = "ERROR 3464 - Data type mismatch in criteria expression.";
const char* const kOverflow = "ERROR 3349 - Numeric field overflow.";

// Nothing may be rounded on the way out: the largest Decimal keeps its 29 digits, 9007199254740993
// its final 3, and dates print seven decimals of a second even when they are zero.
TEST_F(ExtendedTypesTest, ValuesComeOutExactly) {
  ExpectAll({
      {"select id, dec, big, ext from t order by id",
       "\"id\",\"dec\",\"big\",\"ext\"\n"
       "1,50.325,9007199254740993,2024-01-01 00:00:00.0000000\n"
       "2,0.1,-9223372036854775808,2024-01-01 12:00:00.0000001\n"
       "3,,,\n"
       "4,79228162514264337593543950335,9223372036854775807,1899-12-29 06:00:00.0000000\n"
       "5,-7,1000000000000,0001-01-01 00:00:00.0000000\n"},
      {"select * from t where id = 3",
       "\"id\",\"dec\",\"dec2\",\"cur\",\"lng\",\"big\",\"dbl\",\"sgl\",\"byt\",\"day\","
       "\"ext\",\"name\"\n3,,,,,,,,,,,\"c\"\n"},
      {"select dec2 from t where id = 5", "\"dec2\"\n0.1234567890123456789012345678\n"},
  });
  // The same values past the text: the column's declared type, then the value itself. For row 3 a
  // Null must still carry the type of its column.
  const sql::ResultSet all = engine_->Execute("select dec, big, ext from t where id = 1");
  EXPECT_EQ(all.columns()[0].type, ValueType::kDecimal);
  EXPECT_EQ(all.columns()[1].type, ValueType::kLargeNumber);
  EXPECT_EQ(all.columns()[2].type, ValueType::kDateTimeExtended);
  EXPECT_EQ(all.Get(0, 0), Value::Decimal(Decimal::FromText("50.325")));
  EXPECT_EQ(all.Get(0, 1), Value::LargeNumber(9007199254740993));
  EXPECT_EQ(all.Get(0, 2), Value::DateTimeExtended("2024-01-01 00:00:00.0000000"));
  const sql::ResultSet nulls = engine_->Execute("select dec, big, ext from t where id = 3");
  EXPECT_EQ(nulls.Get(0, 0), Value::Null(ValueType::kDecimal));
  EXPECT_EQ(nulls.Get(0, 1), Value::Null(ValueType::kLargeNumber));
  EXPECT_EQ(nulls.Get(0, 2), Value::Null(ValueType::kDateTimeExtended));
}

// A Decimal compares exactly with Decimals, whole numbers and Currency,
// and with a Double or Single by the digits the number shows.
TEST_F(ExtendedTypesTest, DecimalComparesExactlyWithEveryNumber) {
  const struct {
    const char* condition;
    const char* ids;
  } cases[] = {
      {"dec = 0.1", "2"},
      {"dec <> 0.1", "1,4,5"},
      {"dec = cur", "2"},
      {"dec > cur", "1,4"},
      {"dec >= cur", "1,2,4"},
      {"dec > 50", "1,4"},
      {"dec < 0", "5"},
      {"dec = -7", "5"},
      {"dec2 = 0.00015", "2"},
      {"dec2 < 0", "1"},
      {"dec2 > -0.00005", "2,4,5"},
      {"dec < big", "1,5"},
      {"dec = sgl", "1"},
      {"dec < dbl", "2,4,5"},
      {"dec in (0.1, 50.325, -7)", "1,2,5"},
      {"dec not in (0.1, 50.325)", "4,5"},
      // The literal is the Double 7.922816251426434E+28, just above 2^96 - 1.
      {"dec = 79228162514264337593543950335", ""},
      {"dec < 79228162514264337593543950335", "1,2,4,5"},
      {"dec > 79228162514264337593543950335", ""},
      {"dec = dec2 * 1", ""},
      {"dec2", "1,2,4,5"},
      {"not dec2", ""},
      {"dec is null", "3"},
      {"dec is not null and dec2 is not null", "1,2,4,5"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ids(c.condition), c.ids) << c.condition;
}

// A Large Number compares exactly, with a Double too (2^53 + 1 is not 2^53).
TEST_F(ExtendedTypesTest, LargeNumberComparesExactly) {
  const struct {
    const char* condition;
    const char* ids;
  } cases[] = {
      {"big = 9007199254740992", ""},
      {"big > 9007199254740992", "1,4"},
      {"big = 9007199254740993", ""},  // the literal is the Double 2^53
      {"big = dbl", ""},
      {"big < 0", "2"},
      {"big > cur", "1,4,5"},
      {"big > lng", "1,4,5"},
      {"big >= -9223372036854775808", "1,2,4,5"},
      {"big = 1000000000000", "5"},
      {"big is null", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ids(c.condition), c.ids) << c.condition;
}

// A Date/Time Extended orders by its time, compares with a Date/Time to
// 100 nanoseconds and with nothing else.
TEST_F(ExtendedTypesTest, ExtendedDatesCompareWithDates) {
  const struct {
    const char* condition;
    const char* ids;
  } cases[] = {
      {"ext = #2024-01-01#", "1"},
      {"ext > #2024-01-01#", "2"},
      {"ext <= #1900-01-01#", "4,5"},
      {"ext = day", "1,4"},
      {"ext <> day", "2,5"},
      {"day < ext", "2"},
      {"ext in (#2024-01-01#, day)", "1,4"},
      {"ext >= ext", "1,2,4,5"},
      {"ext is null", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ids(c.condition), c.ids) << c.condition;
  // A type mismatch is an error, not a condition that is merely false, and arithmetic on a
  // Date/Time Extended is refused as well, even the difference from a Date/Time.
  ExpectAll({
      {"select id from t where ext = 'x'", kMismatch},
      {"select id from t where ext = 1", kMismatch},
      {"select id from t where ext = dec", kMismatch},
      {"select id from t where ext in (1)", kMismatch},
      {"select id from t where ext and dec", kMismatch},
      {"select ext + 1 from t", kMismatch},
      {"select ext - day from t", kMismatch},
      {"select -ext from t", kMismatch},
      {"select sum(ext) from t", kMismatch},
      {"select id from t where dec = 'x'", kMismatch},
  });
}

// sum(dec2) needs all 28 decimals: 1.0001 from rows 1, 2 and 4, plus row 5's fraction. sum(big)
// takes in both ends of the 64-bit range, which cancel to -1, leaving 2^53 + 1 - 1 + 10^12 =
// 9008199254740992. sum(dec) without a condition adds 43.425 to the largest Decimal and overflows.
TEST_F(ExtendedTypesTest, OrderAndAggregates) {
  ExpectAll({
      {"select id from t order by dec", "\"id\"\n3\n5\n2\n1\n4\n"},
      {"select id from t order by dec desc", "\"id\"\n4\n1\n2\n5\n3\n"},
      {"select id from t order by dec2", "\"id\"\n3\n1\n2\n5\n4\n"},
      {"select id from t order by big", "\"id\"\n3\n2\n5\n1\n4\n"},
      {"select id from t order by ext", "\"id\"\n3\n5\n4\n1\n2\n"},
      {"select count(dec), count(big), count(ext), count(*) from t",
       "\"CountOfdec\",\"CountOfbig\",\"CountOfext\",\"Expr1000\"\n4,4,4,5\n"},
      {"select min(dec), max(dec), min(big), max(big), min(ext), max(ext) from t",
       "\"MinOfdec\",\"MaxOfdec\",\"MinOfbig\",\"MaxOfbig\",\"MinOfext\",\"MaxOfext\"\n"
       "-7,79228162514264337593543950335,-9223372036854775808,9223372036854775807,"
       "0001-01-01 00:00:00.0000000,2024-01-01 12:00:00.0000001\n"},
      {"select sum(dec) from t where id <> 4", "\"SumOfdec\"\n43.425\n"},
      {"select sum(dec2) from t", "\"SumOfdec2\"\n1.1235567890123456789012345678\n"},
      {"select sum(dec + cur) from t where id in (1, 2, 5)", "\"Expr1000\"\n56.525\n"},
      {"select sum(dec) from t", kOverflow},
      {"select sum(big) from t", "\"SumOfbig\"\n9008199254740992\n"},
      {"select sum(dec) + 0 from t where id = 1", "\"Expr1000\"\n50.325\n"},
  });
}

// The type of a sum follows its argument's; a sum of no rows is a Null of
// that type.
TEST_F(ExtendedTypesTest, SumsKeepTheirType) {
  const struct {
    const char* statement;
    ValueType type;
  } cases[] = {
      {"select sum(dec) from t where id <> 4", ValueType::kDecimal},
      {"select sum(dec) from t where id = 99", ValueType::kDecimal},
      {"select sum(dec) + 0 from t where id = 99", ValueType::kDecimal},
      {"select sum(dec + cur) from t where id = 1", ValueType::kDecimal},
      {"select sum(big) from t", ValueType::kLargeNumber},
      {"select sum(big) from t where id = 99", ValueType::kLargeNumber},
      {"select sum(lng) from t where id <> 4", ValueType::kLong},
      {"select sum(big * 1.5) from t where id = 99", ValueType::kDouble},
  };
  for (const auto& c : cases) {
    const sql::ResultSet results = engine_->Execute(c.statement);
    EXPECT_EQ(results.columns()[0].type, c.type) << c.statement;
    EXPECT_EQ(results.Get(0, 0).type(), c.type) << c.statement;
  }
  EXPECT_TRUE(engine_->Execute("select sum(dec) from t where id = 99").Get(0, 0).IsNull());
  // Large Numbers whose total passes 2^63 - 1 go on as a Double, never wrapping.
  const Value widened = engine_->Execute("select sum(big) from t where id in (1, 4)").Get(0, 0);
  // The type is asserted first because AsDouble is meant for a Double. The total is about
  // 9.2324e18, past 2^63 - 1 = 9.2234e18.
  ASSERT_EQ(widened.type(), ValueType::kDouble);
  EXPECT_DOUBLE_EQ(widened.AsDouble(), 9223372036854775807.0 + 9007199254740993.0);
}

// Result types of + - * / as OLE Automation's VarAdd, VarMul and VarDiv
// rank them: a Decimal outranks every number and the date; a Large Number
// is the widest whole number, below Currency, Single and Double.
TEST_F(ExtendedTypesTest, ArithmeticResultTypes) {
  // An empty csv is not the same as nullptr: it expects a Null, as for "dec2 + 1" on row 3, where
  // the type is still that of the expression.
  const struct {
    const char* expression;
    int id;
    ValueType type;
    const char* csv;  // nullptr: the type alone is checked
  } cases[] = {
      {"dec + cur", 1, ValueType::kDecimal, "60.825"},
      {"cur + dec", 1, ValueType::kDecimal, "60.825"},
      {"dec - lng", 1, ValueType::kDecimal, "47.325"},
      {"dec * byt", 1, ValueType::kDecimal, "10065"},
      {"dec + big", 1, ValueType::kDecimal, "9007199254741043.325"},
      // With a Single or Double, + - * give a Double; a division stays Decimal.
      {"dec + dbl", 1, ValueType::kDouble, nullptr},
      {"dbl - dec", 2, ValueType::kDouble, nullptr},
      {"dec * sgl", 2, ValueType::kDouble, nullptr},
      {"dec / dbl", 2, ValueType::kDecimal, "0.04"},
      {"dec2 * 10000", 1, ValueType::kDecimal, "-0.5"},
      {"dec + day", 1, ValueType::kDecimal, "45342.325"},
      {"day - dec", 1, ValueType::kDecimal, "45241.675"},
      {"dec / 3", 2, ValueType::kDecimal, "0.0333333333333333333333333333"},
      {"dec / lng", 1, ValueType::kDecimal, "16.775"},
      {"dec / cur", 1, ValueType::kDecimal, "4.7928571428571428571428571429"},
      {"dec / dec2", 1, ValueType::kDecimal, "-1006500"},
      {"2 / dec", 2, ValueType::kDecimal, "20"},
      {"-dec", 5, ValueType::kDecimal, "7"},
      {"dec2 + 1", 3, ValueType::kDecimal, ""},
      {"not dec", 1, ValueType::kBoolean, "0"},
      {"cur / 2", 1, ValueType::kDouble, "5.25"},
      {"big + 1", 1, ValueType::kLargeNumber, "9007199254740994"},
      {"big + lng", 1, ValueType::kLargeNumber, "9007199254740996"},
      {"big - byt", 1, ValueType::kLargeNumber, "9007199254740793"},
      {"byt * big", 5, ValueType::kLargeNumber, "1000000000000"},
      {"-big", 1, ValueType::kLargeNumber, "-9007199254740993"},
      {"not big", 5, ValueType::kLargeNumber, "-1000000000001"},
      {"big * cur", 5, ValueType::kCurrency, "2500000000000"},
      {"big + cur", 5, ValueType::kCurrency, "1000000000002.5"},
      {"big + sgl", 1, ValueType::kDouble, nullptr},
      {"big + dbl", 1, ValueType::kDouble, nullptr},
      {"big / 2", 5, ValueType::kDouble, nullptr},
      {"big + day", 5, ValueType::kDateTime, nullptr},
      {"big + 1", 3, ValueType::kLargeNumber, ""},
      {"lng + byt", 1, ValueType::kLong, "203"},
      {"byt * sgl", 1, ValueType::kSingle, nullptr},
      {"lng * sgl", 1, ValueType::kDouble, nullptr},
  };
  for (const auto& c : cases) {
    // Each expression runs twice, first for the type of its value and then, where a text is given,
    // for how it prints.
    const Value value = ValueOf(c.expression, c.id);
    EXPECT_EQ(value.type(), c.type) << c.expression << " on " << c.id;
    if (c.csv != nullptr) {
      EXPECT_EQ(Run("select " + std::string(c.expression) + " as x from t where id = " + std::to_string(c.id)),
                "\"x\"\n" + std::string(c.csv) + "\n")
          << c.expression << " on " << c.id;
    }
  }
}

// Whole numbers that leave their type widen to a Double (a Long too, as in
// OLE Automation, not to a Large Number); a Decimal out of range, or a
// Double that no Decimal holds, is a numeric overflow as Currency's is.
TEST_F(ExtendedTypesTest, WideningAndOverflow) {
  const struct {
    const char* expression;
    int id;
    double value;
  } widened[] = {
      {"big + 1", 4, 9223372036854775808.0}, {"big - 1", 2, -9223372036854775809.0},
      {"-big", 2, 9223372036854775808.0},    {"big * big", 1, 9007199254740993.0 * 9007199254740993.0},
      {"lng + lng", 4, 4294967294.0},
  };
  for (const auto& c : widened) {
    const Value value = ValueOf(c.expression, c.id);
    ASSERT_EQ(value.type(), ValueType::kDouble) << c.expression;
    EXPECT_DOUBLE_EQ(value.AsDouble(), c.value) << c.expression;
  }
  // The Decimal range has the same limit below zero, so -dec - 1 overflows too. big * cur is a
  // Currency, and 9007199254740993 * 10.5 is far beyond its 922337203685477.5807. In the last case
  // the added 0.4 is lost in rounding, as 29 digits leave no place for a decimal, and the result
  // is the maximum, not an overflow.
  ExpectAll({
      {"select dec + 1 from t where id = 4", kOverflow},
      {"select dec * 10 from t where id = 4", kOverflow},
      {"select -dec - 1 from t where id = 4", kOverflow},
      {"select dec / 0.5 from t where id = 4", kOverflow},
      {"select dec * cur from t where id = 4", kOverflow},
      {"select big * cur from t where id = 1", kOverflow},
      {"select dec / 0 from t where id = 1", "ERROR 11 - Division by zero"},
      {"select dec / (dec2 - dec2) from t where id = 1", "ERROR 11 - Division by zero"},
      {"select dec + (dec2 / 5) * 2 as x from t where id = 4", "\"x\"\n79228162514264337593543950335\n"},
  });
}

// A Decimal or Date/Time Extended field not of the reader's form is
// damage, as any field; the other columns of the table still read.
TEST(ExtendedTypesLoadTest, FieldsNotOfTheReadersFormAreDamage) {
  test_support::MemoryTable t;
  t.name = "t";
  t.columns = {{"dec", ColumnKind::kDecimal, "Decimal"},
               {"ext", ColumnKind::kDateTimeExtended, "Date/Time Extended"},
               {"n", ColumnKind::kLong, "Long Integer"}};
  // The first row is well formed and the second is not: its Decimal has an exponent and its date
  // lacks the seven decimals. The Long in both rows is sound.
  t.rows = {{TextField("1.5"), TextField("2024-01-01 00:00:00.0000000"), WholeField(1)},
            {TextField("1.5e3"), TextField("2024-01-01 00:00:00"), WholeField(2)}};
  // The file name is passed so that the test can look for it in the error message.
  sql::Engine engine(
      std::make_unique<test_support::MemoryJetFile>(std::vector<test_support::MemoryTable>{t}, "odd.mdb"));
  for (const char* statement : {"select dec from t", "select ext from t"}) {
    const std::string csv = RunCsv(engine, statement);
    // Only the number is compared, in the first 10 characters; the rest of the message is required
    // just to name the file.
    EXPECT_EQ(csv.substr(0, 10), "ERROR 3049") << statement << ": " << csv;
    EXPECT_NE(csv.find("odd.mdb"), std::string::npos) << csv;
  }
  // 1 + 2 = 3 takes the second row's n as well, so damage in two of its fields does not cost the
  // row.
  EXPECT_EQ(RunCsv(engine, "select sum(n) from t"), "\"SumOfn\"\n3\n");
}

}  // namespace
}  // namespace arrevance
