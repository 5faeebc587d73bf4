// The engine's semantics, statement by statement, on a small database
// written with the Jet writer.
#include "sql/engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sql/result_set.h"

#include "tests/data/fixture.h"

namespace arrevance {
namespace {

using jetwriter::Currency;
using jetwriter::DateTime;
using test_support::FixtureTable;
using test_support::RunCsv;

// The parse result is dereferenced unchecked, so the text must be a valid amount. Passing text
// rather than a floating-point number lets a row state its four decimals exactly, as in "0.0001".
Currency Cur(const char* text) { return *Currency::Parse(text); }
// The time parts default to zero, so three arguments give midnight. The result is dereferenced
// unchecked, so the date must be a real one.
DateTime Day(int y, int m, int d, int h = 0, int mi = 0, int s = 0) { return *DateTime::FromCivil(y, m, d, h, mi, s); }

// One SELECT and the whole text expected back: a quoted header line, then one line a row, each
// ended by a newline. For a statement that fails, csv holds the "ERROR number - message" text
// instead, so both kinds go through the same comparison.
struct Case {
  const char* statement;
  const char* csv;
};

// The database is written once for the suite and its path shared through static members, while
// each test opens an engine of its own on it. The statements only read, so the tests can run in
// any order. A change to a row of t can alter the expected totals and orders in several tests at
// once.
class EngineTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The directory is held by a static pointer so
  // that it lives until TearDownTestSuite, past the fixture objects, which are made anew for each
  // test.
  static void SetUpTestSuite() {
    dir_ = new test_support::TempDir();
    path_ = (dir_->path() / "engine.mdb").string();
    using namespace jetwriter;
    // The columns cover one type each apart from the two texts, name and note. Nearly every column
    // has a Null somewhere, so that comparisons, counts and sums meet one.
    FixtureTable t{
        "t",
        {LongColumn("id"), TextColumn("name", 40), CurrencyColumn("amount"), IntegerColumn("qty"),
         DoubleColumn("ratio"), DateTimeColumn("day"), BooleanColumn("flag"), MemoColumn("note"), ByteColumn("b")},
        {}};
    // Row 4's note is an empty text while rows 2 and 7 have Null there: count(note) is 5 because
    // the empty text counts. The two negative dates count days before 1899-12-30 in the whole
    // part, and the fraction is still time after midnight: -1.25 is 1899-12-29 06:00 and -1.5 is
    // 12:00 that day, so the smaller number is the later time.
    t.rows = {
        {1, "Alpha", Cur("10.5"), 3, 0.5, Day(2020, 1, 1), true, "first", 1},
        {2, "alpha", Cur("20.25"), nullptr, 1.5, Day(2019, 6, 30), false, nullptr, 2},
        {3, "\xC3\x84RGER", nullptr, 5, nullptr, DateTime{-1.25}, true, "O'Neil", 3},
        {4, "\xC3\xA4rger", Cur("0.0001"), -2, 2.0, nullptr, false, "", 4},
        {5, nullptr, Cur("-7"), 32767, 1e300, Day(9999, 12, 31, 23, 59, 59), true, "line1\r\nline2", 255},
        // Σίσυφος and ΣΊΣΥΦΟΣ: equal under simple case folding (final sigma too).
        {6, "\xCE\xA3\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82", Cur("1"), 1, 0.1, DateTime{-1.5}, false, "x",
         0},
        {7, "\xCE\xA3\xCE\x8A\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3", Cur("2.5"), 7, 3.0, Day(2021, 3, 4, 5, 6, 7),
         true, nullptr, 7},
    };
    // With no rows, it separates an aggregate's empty result, a Null sum beside a count of 0, from
    // an ordinary one.
    FixtureTable empty{"empty", {LongColumn("id"), CurrencyColumn("amount"), TextColumn("name", 10)}, {}};
    // Both rows hold the largest Currency, (2^63 - 1) / 10000. Each value is valid alone, so an
    // overflow can only come from the statement's own arithmetic.
    FixtureTable big{"big", {CurrencyColumn("amount")}, {{Cur("922337203685477.5807")}, {Cur("922337203685477.5807")}}};
    // Nulls in the first row and after it.
    FixtureTable first{"first",
                       {CurrencyColumn("amount"), LongColumn("n"), DoubleColumn("x")},
                       {{nullptr, nullptr, nullptr}, {Cur("2"), 3, 1.5}, {nullptr, 4, nullptr}}};
    // All four tables go into one file before any test runs, because SetUp opens that path for
    // every test.
    test_support::WriteDatabase(path_, {t, empty, big, first});
  }
  static void TearDownTestSuite() { delete dir_; }

  void SetUp() override { engine_ = test_support::OpenEngine(path_); }

  std::string Run(const std::string& statement) { return RunCsv(*engine_, statement); }
  void ExpectAll(std::initializer_list<Case> cases);

  static test_support::TempDir* dir_;
  static std::string path_;
  std::unique_ptr<sql::Engine> engine_;
};

test_support::TempDir* EngineTest::dir_ = nullptr;
std::string EngineTest::path_;

// EXPECT_EQ rather than ASSERT_EQ lets the remaining cases run after a mismatch, and the statement
// is printed to tell which of them failed.
void EngineTest::ExpectAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Run(c.statement), c.csv) << c.statement;
}

// A condition selects a row only when it is true, and Null is not true. So "qty not in (3, 5)"
// drops rows 1 and 3 for their values and row 2 for its Null, while "amount > 0 or name is null"
// still takes row 5, whose amount is -7, through its second half.
TEST_F(EngineTest, SelectionAndNulls) {
  // The headers are part of what is checked. An unnamed count(*) is Expr1000, an aggregate of a
  // column is named after both, as CountOfamount, and a qualified t.id is plain id. A Null prints
  // as nothing between the commas.
  ExpectAll({
      {"select count(*) from t", "\"Expr1000\"\n7\n"},
      {"select id from t where amount > 0 order by id", "\"id\"\n1\n2\n4\n6\n7\n"},
      // Row 3's amount is Null: neither the condition nor its negation selects it.
      {"select id from t where not (amount > 0) order by id", "\"id\"\n5\n"},
      {"select id from t where amount > 0 or name is null order by id", "\"id\"\n1\n2\n4\n5\n6\n7\n"},
      {"select id from t where amount is null", "\"id\"\n3\n"},
      {"select id from t where amount is not null and amount < 1", "\"id\"\n4\n5\n"},
      {"select count(note) as n from t", "\"n\"\n5\n"},
      {"select id from t where note = ''", "\"id\"\n4\n"},
      {"select id from t where note = 'O''Neil'", "\"id\"\n3\n"},
      {"select note from t where id = 5", "\"note\"\n\"line1\r\nline2\"\n"},
      {"select name, amount from t where id = 3", "\"name\",\"amount\"\n\"\xC3\x84RGER\",\n"},
      {"select id from t where qty not in (3, 5) order by id", "\"id\"\n4\n5\n6\n7\n"},
      {"select id from t where amount in (1, 2.5)", "\"id\"\n6\n7\n"},
      {"select count(*) from t where flag = true", "\"Expr1000\"\n4\n"},
      {"select count(*) from t where flag = FALSE", "\"Expr1000\"\n3\n"},
      {"select count(*) from t where flag", "\"Expr1000\"\n4\n"},
      {"select t.id, [t].[name] from [t] where [id] = 1", "\"id\",\"name\"\n1,\"Alpha\"\n"},
      {"SeLeCt CoUnT(*) FrOm T WhErE NaMe = 'alpha';", "\"Expr1000\"\n2\n"},
      {"select * from first", "\"amount\",\"n\",\"x\"\n,,\n2,3,1.5\n,4,\n"},
      {"select count(amount), count(n), sum(x) from first", "\"CountOfamount\",\"CountOfn\",\"SumOfx\"\n1,2,1.5\n"},
  });
}

// Case is ignored but accents are not: Ä equals ä, yet both sort after 'b' instead of next to 'a'.
// Among equal texts min and max keep the first one met, so the results are row 1's "Alpha" and row
// 6's spelling of the Greek name, not those of rows 2 and 7.
TEST_F(EngineTest, TextComparesWithoutLetterCase) {
  ExpectAll({
      {"select count(*) as n from t where name = 'ALPHA'", "\"n\"\n2\n"},
      {"select id from t where name = '\xC3\xA4rger' order by id", "\"id\"\n3\n4\n"},
      {"select id from t where name = '\xCF\x83\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x83'", "\"id\"\n6\n7\n"},
      {"select id from t where name <> 'alpha' order by id", "\"id\"\n3\n4\n6\n7\n"},
      {"select id from t where note = 'FIRST'", "\"id\"\n1\n"},
      {"select count(*) from t where name in ('xcvdfgsdfs', 'ALPHA')", "\"Expr1000\"\n2\n"},
      {"select count(*) from t where name = 'nobody'", "\"Expr1000\"\n0\n"},
      {"select id from t where name > 'b' order by id", "\"id\"\n3\n4\n6\n7\n"},
      {"select min(name), max(name) from t",
       "\"MinOfname\",\"MaxOfname\"\n\"Alpha\",\"\xCE\xA3\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82\"\n"},
  });
}

// An aggregate query returns its one row even when no row matches. There sum is Null, and stays
// Null after + 0, while count is 0. With rows, the Nulls are skipped: amount has 6 values among 7
// rows, and 10.5 + 20.25 + 0.0001 - 7 + 1 + 2.5 = 27.2501.
TEST_F(EngineTest, AggregatesYieldOneRow) {
  ExpectAll({
      {"select sum(amount) as s, count(amount) as c, min(amount), max(amount) from t",
       "\"s\",\"c\",\"MinOfamount\",\"MaxOfamount\"\n27.2501,6,-7,20.25\n"},
      {"select sum(amount) as s from t where id > 100", "\"s\"\n\n"},
      {"select count(*), sum(amount)+0 as paid from empty", "\"Expr1000\",\"paid\"\n0,\n"},
      {"select sum(amount)+0 as paid from t where name = 'alpha'", "\"paid\"\n30.75\n"},
      {"select sum(amount)+0 as paid from t where name in ('xcvdfgsdfs','ALPHA','\xC3\xA4rger')  "
       "and name  <> 'alpha' and id > 0",
       "\"paid\"\n0.0001\n"},
      // Row 2's qty is Null, so its difference is Null and the sum skips it.
      {"select sum(amount - qty) as result from t  where name = 'alpha'", "\"result\"\n7.5\n"},
      {"select sum(amount + qty) as result from t  where name = 'alpha'", "\"result\"\n13.5\n"},
      {"select sum(qty), count(qty), min(day), max(day) from t",
       "\"SumOfqty\",\"CountOfqty\",\"MinOfday\",\"MaxOfday\"\n32781,6,1899-12-29 06:00:00,"
       "9999-12-31 23:59:59\n"},
  });
}

// A whole-number product too large for Long widens to Double on some rows;
// the sum of an expression that is Currency by its types then keeps every
// row, as one Double. (Row 4's 0.0001 is left out to keep the totals exact.)
TEST_F(EngineTest, SumOfValuesWidenedToDoubleKeepsEveryRow) {
  // Row 3 drops out of the first two sums because its amount is Null, so the 21 is 1 + 2 + 5 + 6 +
  // 7 and the amounts give 10.5 + 20.25 - 7 + 1 + 2.5 = 27.25. The limit for a Long is 2147483647:
  // 5^12 = 244140625 fits, 6^12 = 2176782336 does not.
  ExpectAll({
      // Every row widens: 21e10 + 27.25.
      {"select sum(id * 100000 * 100000 + amount) as s from t where id <> 4", "\"s\"\n210000000027.25\n"},
      // Rows 1, 2 and 5 stay Currency, 6 and 7 (id^12 > 2^31) widen.
      {"select sum(id*id*id*id*id*id*id*id*id*id*id*id + amount) as s from t where id <> 4", "\"s\"\n16262214286.25\n"},
      // Whole numbers alike: 3 and 7 stay Long (3^12 = 531441), 6 widens.
      {"select sum(id*id*id*id*id*id*id*id*id*id*id*id) as s from t where id in (3, 6, 7)", "\"s\"\n16018600978\n"},
  });
}

// Each concatenation's text is its own, however many are alive at once: two
// sides of one comparison, one inside another, several in one row.
TEST_F(EngineTest, ConcatenationsKeepTheirOwnTexts) {
  // In the second statement row 2's note is Null, so its first comparison is Null, but Null or
  // true is true and the row is selected. In the third, row 1 compares "Alphafirst" with "Alphag".
  // Row 4 qualifies because adding its empty note leaves the name a prefix of the other side.
  ExpectAll({
      {"select name + '!' as x, note + '?' as y, (name + '-') + note as z from t where id = 1",
       "\"x\",\"y\",\"z\"\n\"Alpha!\",\"first?\",\"Alpha-first\"\n"},
      {"select id from t where name + '!' = note + '!' or name + 'a' = 'alphaa' order by id", "\"id\"\n1\n2\n"},
      {"select id from t where name + note < name + 'g' order by id", "\"id\"\n1\n4\n"},
      {"select max(name + '!') as m, min(note + name) as n from t where id < 3",
       "\"m\",\"n\"\n\"Alpha!\",\"firstAlpha\"\n"},
      {"select count(*) as n from t where name + '!' = 'ALPHA!'", "\"n\"\n2\n"},
  });
}

// A field is the first column of its name ignoring case, whether the name
// is written as stored or not, asked once or on every row.
TEST(ResultSetTest, FindsTheFirstColumnOfANameIgnoringCase) {
  // Several names are equal once case is ignored, 1 with 2 and 4 with 5, so that the lookup has to
  // choose between them.
  std::vector<sql::ResultSet::Column> columns(6);
  columns[0].name = "Rent";
  columns[1].name = "amount";
  columns[2].name = "Amount";
  columns[3].name = "\xC3\x84rger";
  // The text is joined from two pieces because a hex escape takes in every hex digit that follows:
  // written as one literal, the "e" would become part of \xAA.
  columns[4].name = std::string("\xE2\x84\xAA") + "ey";  // KELVIN SIGN, which folds to k
  columns[5].name = "key";
  // The lookup needs nothing but the column list, so the other arguments are null, empty or zero.
  const sql::ResultSet set(nullptr, nullptr, std::move(columns), {}, 0);
  // The second pass asks the same names again, so an answer must not depend on what was looked up
  // before it.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(set.FindColumn("Rent"), std::optional<std::size_t>(0));
    EXPECT_EQ(set.FindColumn("RENT"), std::optional<std::size_t>(0));
    EXPECT_EQ(set.FindColumn("amount"), std::optional<std::size_t>(1));
    // The first position wins even over an exact spelling further on: column 2 is "Amount" to the
    // letter, yet the answer is 1.
    EXPECT_EQ(set.FindColumn("Amount"), std::optional<std::size_t>(1));
    EXPECT_EQ(set.FindColumn("AMOUNT"), std::optional<std::size_t>(1));
    EXPECT_EQ(set.FindColumn("\xC3\xA4RGER"), std::optional<std::size_t>(3));
    // The same rule across characters: column 5 is exactly "key", but column 4 folds to it and
    // comes first.
    EXPECT_EQ(set.FindColumn("key"), std::optional<std::size_t>(4));
    EXPECT_EQ(set.FindColumn("KEY"), std::optional<std::size_t>(4));
    // A name must match in full; a prefix finds nothing, nor does an empty name when no column has
    // one.
    EXPECT_EQ(set.FindColumn("Amoun"), std::nullopt);
    EXPECT_EQ(set.FindColumn(""), std::nullopt);
  }
}

// Whole numbers widen rather than wrap: 32767 * 2 gives 65534 although qty is an Integer. Division
// keeps its fraction, so 32767 / 2 is 16383.5, and 0.0001 / 4 is 2.5e-05, finer than the four
// decimals of Currency.
TEST_F(EngineTest, ArithmeticAndItsTypes) {
  ExpectAll({
      {"select amount + qty as x from t where id = 1", "\"x\"\n13.5\n"},
      {"select amount * ratio as x from t where id = 1", "\"x\"\n5.25\n"},
      {"select -qty as m, qty * 2 as d, qty / 2 as h from t where id = 5", "\"m\",\"d\",\"h\"\n-32767,65534,16383.5\n"},
      {"select qty * 100000 * 100000 as x from t where id = 5", "\"x\"\n3.2767e+14\n"},
      {"select ratio + 0.2 as x from t where id = 6", "\"x\"\n0.30000000000000004\n"},
      {"select name + '!' as x from t where id = 1", "\"x\"\n\"Alpha!\"\n"},
      {"select amount * 2, amount / 4 from t where id = 4", "\"Expr1000\",\"Expr1001\"\n0.0002,2.5e-05\n"},
      {"select 1 + 2 * 3 - -4 as x from t where id = 1", "\"x\"\n11\n"},
  });

  // CSV text cannot show a value's type, nor which type a Null has, so these statements are
  // checked on the value itself. The type can depend on the row: b + b is a Byte for 1 + 1, but an
  // Integer for 255 + 255 = 510.
  struct TypeCase {
    const char* statement;
    ValueType type;
    bool null;
  } types[] = {
      {"select sum(amount) from empty", ValueType::kCurrency, true},
      {"select sum(amount)+0 from t", ValueType::kCurrency, false},
      {"select amount + qty from t where id = 1", ValueType::kCurrency, false},
      {"select amount - 1 from t where id = 3", ValueType::kCurrency, true},
      {"select amount * ratio from t where id = 1", ValueType::kDouble, false},
      {"select count(*) from t", ValueType::kLong, false},
      {"select qty + qty from t where id = 1", ValueType::kInteger, false},
      {"select b + b from t where id = 5", ValueType::kInteger, false},
      {"select b + b from t where id = 1", ValueType::kByte, false},
      {"select day from t where id = 1", ValueType::kDateTime, false},
      {"select sum(qty) from t", ValueType::kLong, false},
      {"select flag from t where id = 1", ValueType::kBoolean, false},
      {"select max(name) from empty", ValueType::kText, true},
  };
  for (const TypeCase& c : types) {
    const sql::ResultSet result = engine_->Execute(c.statement);
    // ASSERT, because the Get below needs a first row; a failure here ends the test.
    ASSERT_EQ(result.row_count(), 1u) << c.statement;
    const Value v = result.Get(0, 0);
    EXPECT_EQ(v.type(), c.type) << c.statement;
    EXPECT_EQ(v.IsNull(), c.null) << c.statement;
  }
}

// Rows with equal keys stay in table order unless a later key separates them, also under desc: by
// name desc alone the two Greek names would stay 6, 7, and "id desc" turns them round. Nulls count
// as lowest, so they come first ascending and last descending. True sorts before False.
TEST_F(EngineTest, OrderByIsStableWithNullsFirst) {
  ExpectAll({
      {"select id from t order by amount", "\"id\"\n3\n5\n4\n6\n7\n1\n2\n"},
      {"select id from t order by amount desc", "\"id\"\n2\n1\n7\n6\n4\n5\n3\n"},
      {"select id from t order by flag", "\"id\"\n1\n3\n5\n7\n2\n4\n6\n"},
      {"select id from t order by name", "\"id\"\n5\n1\n2\n3\n4\n6\n7\n"},
      {"select id from t order by name desc, id", "\"id\"\n6\n7\n3\n4\n1\n2\n5\n"},
      {"select id from t order by name desc, id desc", "\"id\"\n7\n6\n4\n3\n2\n1\n5\n"},
      // Dates before 1899-12-30 in the order of time, not of the stored number.
      {"select id, day from t where day < #1900-01-01# order by day",
       "\"id\",\"day\"\n3,1899-12-29 06:00:00\n6,1899-12-29 12:00:00\n"},
      {"select id from t order by day", "\"id\"\n4\n3\n6\n2\n1\n7\n5\n"},
      {"select id from t order by day desc, id", "\"id\"\n5\n7\n1\n2\n6\n3\n4\n"},
      {"select id from t where id = 1 order by day", "\"id\"\n1\n"},
      {"select id from t where id = 0 order by day", "\"id\"\n"},
      {"select id from t where day = #12/29/1899 12:00 PM#", "\"id\"\n6\n"},
      {"select id from t where day >= #3/4/2021 5:06:07# order by id", "\"id\"\n5\n7\n"},
  });
}

// Number and message are both compared, to the letter. Names that cannot be resolved count as
// parameters, each once whatever its case: foo, bar and FOO make 2. An unknown table qualifier, as
// in x.id, counts the same way.
TEST_F(EngineTest, ErrorsCarryJetNumbers) {
  ExpectAll({
      {"select * from t where name = 1", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select * from t where amount = 'x'", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select name + 1 from t", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select sum(name) from t", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select * from t where name in (1, 2)", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select sum(amount) from big", "ERROR 3349 - Numeric field overflow."},
      {"select amount + amount from big", "ERROR 3349 - Numeric field overflow."},
      {"select amount * 2 from big", "ERROR 3349 - Numeric field overflow."},
      {"select qty / 0 from t", "ERROR 11 - Division by zero"},
      {"select id, sum(amount) from t",
       "ERROR 3122 - You tried to execute a query that does not include the specified expression "
       "'id' as part of an aggregate function."},
      {"select * from t where sum(amount) > 1",
       "ERROR 3096 - Can't have aggregate function in WHERE clause (sum(amount) > 1)."},
      {"select foo, bar from t where FOO = 1", "ERROR 3061 - Too few parameters. Expected 2."},
      {"select x.id from t", "ERROR 3061 - Too few parameters. Expected 1."},
      {"select * from nope", "ERROR 3078 - The database engine cannot find the input table or query 'nope'."},
      {"select * from [no pe]", "ERROR 3078 - The database engine cannot find the input table or query 'no pe'."},
      {"select sum(sum(amount)) from t", "ERROR 3095 - Cannot have aggregate function in expression (sum(amount))."},
  });
}

}  // namespace
}  // namespace arrevance
