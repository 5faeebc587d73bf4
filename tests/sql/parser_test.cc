// The parser: DAO's numbers for malformed statements, with the position
// found, the nesting cap, date literals, and that no input crashes it.
#include "sql/syntax/parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/ole_date.h"
#include "tests/data/fixture.h"

namespace arrevance::sql {
namespace {

// Feeds statements and date texts to the parser and compares what comes back: the fields of a
// parsed statement, the number, position and description a ParseFailure carries, or the day number
// of a date. Except for the last test, the tests work on strings alone and touch no database. The
// last one writes a small table and passes each generated statement first to Parse and then to an
// engine kept open for the whole run. The tests share no state, so their order does not matter.
TEST(ParserTest, ReadsTheStatementsTheCheckRuns) {
  for (const char* s : {
           "select * from rent_periods where tenant_code = 'T''1' order by period_from",
           "select sum(amount)+0 as paid from revenues where [revenue group] = 'R' and tenant_code = 'X'",
           "select sum(amount)+0 as paid from revenues where [revenue group] in ('xcvdfgsdfs','A','B')  "
           "and [revenue group]  <> 'R' and tenant_code = 'X'",
           "select sum(rent_due + extra_charges - paid - extra_charges_paid) as result from rent_periods  "
           "where tenant_code = 'X'",
           "select * from options",
           "select * from glcodes where pay_extra_charges<>0",
           "select reference from tenancy where closed_yn = 0",
       }) {
    EXPECT_NO_THROW(Parse(s)) << s;
  }
  // Keywords in capitals, a bracketed name with a blank in it, a star beside an aliased column,
  // and a NOT in front of IS NULL, all in one statement.
  const SelectStatement s = Parse("SELECT a AS x, * FROM [my table] WHERE NOT b IS NULL ORDER BY a DESC, c");
  EXPECT_EQ(s.table, "my table");
  // Fatal on a wrong size, because the lines after it index the items and would read past the end
  // of the vector.
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].alias, "x");
  EXPECT_TRUE(s.items[1].star);
  ASSERT_EQ(s.order_by.size(), 2u);
  EXPECT_TRUE(s.order_by[0].descending);
  EXPECT_FALSE(s.order_by[1].descending);
}

TEST(ParserTest, ErrorsHaveJetNumbersAndPositions) {
  const struct {
    const char* statement;
    int number;
    // Counted from 0 in the statement. Where something is missing at the end it is the statement's
    // length, so "select" gives 6; for an unclosed string or bracket it is where that opens, so
    // 'abc gives 26.
    std::size_t position;
    const char* description;  // empty: not checked
  } cases[] = {
      {"", 3129, 0, ""},
      {"update t set a = 1", 3129, 0, ""},
      {"select", 3141, 6, ""},
      {"select from t", 3141, 7, ""},
      {"select a b from t", 3075, 9, "Syntax error (missing operator) in query expression 'a b'."},
      {"select * from", 3131, 13, "Syntax error in FROM clause."},
      {"select * from select", 3131, 14, ""},
      {"select * from t u", 3131, 16, ""},
      {"select * from t where", 3075, 21, ""},
      {"select * from t where a = = 1", 3075, 26, "Syntax error (missing operator) in query expression 'a = = 1'."},
      {"select * from t where a = 'abc", 3075, 26, "Syntax error in string in query expression 'a = 'abc'."},
      {"select * from t where d = #1/2", 3075, 26, ""},
      {"select * from t where d = #13/45/2020#", 3075, 26,
       "Syntax error in date in query expression 'd = #13/45/2020#'."},
      {"select * from t where (a = 1", 3075, 28, ""},
      {"select * from t where a in (1, 2", 3075, 32, ""},
      {"select * from t where a is 1", 3075, 27, ""},
      {"select * from t where a = 1 order a", 3138, 34, ""},
      {"select * from t order by", 3138, 24, ""},
      {"select * from t order by a,", 3138, 27, ""},
      {"select * from t; x", 3142, 17, ""},
      {"select * from t where a = $", 3075, 26, ""},
      {"select * from t where [a = 1", 3075, 22, ""},
      {"select foo(a) from t", 3075, 10, ""},
      {"select a as from t", 3141, 12, ""},
  };
  for (const auto& c : cases) {
    try {
      Parse(c.statement);
      // Reached only when Parse returned without throwing. It records the failure and goes on, so
      // one accepted statement does not hide the cases after it.
      ADD_FAILURE() << "accepted: " << c.statement;
    } catch (const ParseFailure& failure) {
      EXPECT_EQ(failure.error().number, c.number) << c.statement;
      EXPECT_EQ(failure.position(), c.position) << c.statement;
      EXPECT_EQ(failure.error().source, kEngineSource);
      if (*c.description != '\0') {
        EXPECT_EQ(failure.error().description, c.description) << c.statement;
      }
    }
  }
}

TEST(ParserTest, NestingIsCapped) {
  // Each of the four statements is deep in its own way: parentheses, a chain of additions without
  // any parentheses, signs and NOTs. A parser that recursed freely could exhaust the stack, which
  // no catch block can handle.
  const std::string deep_parens = "select * from t where " + std::string(5000, '(') + "1" + std::string(5000, ')');
  std::string long_sum = "select 1";
  for (int i = 0; i < 100000; ++i) long_sum += "+1";
  long_sum += " from t";
  // The run of minus signs has to be read as nested negation. Were two of them taken as the start
  // of a comment, the statement would end after "select" and give 3141 instead of 3360.
  const std::string minus = "select " + std::string(100000, '-') + "1 from t";
  std::string nots = "select * from t where ";
  for (int i = 0; i < 10000; ++i) nots += "not ";
  nots += "a";
  for (const std::string* s : std::vector<const std::string*>{&deep_parens, &long_sum, &minus, &nots}) {
    try {
      Parse(*s);
      ADD_FAILURE() << "accepted";
    } catch (const ParseFailure& failure) {
      EXPECT_EQ(failure.error().number, 3360);
      EXPECT_EQ(failure.error().description, "Query is too complex.");
    }
  }
  // Well within the cap.
  EXPECT_NO_THROW(Parse("select * from t where " + std::string(50, '(') + "1" + std::string(50, ')')));
}

TEST(ParserTest, DateLiterals) {
  const struct {
    // The text between the # marks, without them. A slashed date is month first unless it starts
    // with a four-digit year, and of the two-digit years 29 means 2029 while 30 means 1930.
    const char* text;
    double ole;
  } good[] = {
      {"1/2/2020", 43832},
      {"2020-01-02", 43832},
      {"2020/1/2", 43832},
      {"12/30/1899", 0},
      {"12/29/1899 6:00", -1.25},
      {"12/29/1899 12:00:00 PM", -1.5},
      {"12:00", 0.5},
      {"1/1/30", 10959},
      {"1/1/29", 47119},
      {"12/31/9999 23:59:59", 2958465.999988426},
  };
  for (const auto& c : good) {
    double ole = 0;
    ASSERT_TRUE(ParseDateLiteral(c.text, ole)) << c.text;
    // The tolerance is in days, about 0.09 milliseconds, which leaves room for the expected value
    // of 23:59:59 being written with nine decimals.
    EXPECT_NEAR(ole, c.ole, 1e-9) << c.text;
  }
  for (const char* bad :
       {"", "13/1/2020", "2/30/2020", "1/1/10000", "1/2", "x", "25:00", "1/2/2020 1:2:3:4", "0/1/2020", "1/1/99999"}) {
    double ole = 0;
    EXPECT_FALSE(ParseDateLiteral(bad, ole)) << bad;
  }
}

// Random statements made of pieces of the language and of junk: each is
// either read or refused with a ParseFailure, and running it on a database
// fails, if at all, only with an EngineFailure.
TEST(ParserTest, NeverCrashesOnAnyInput) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "f.mdb").string();
  using namespace jetwriter;
  // The column names are among the pieces below, so some statements reach real data. The second
  // row is Null throughout, so expressions meet Nulls too.
  test_support::WriteDatabase(path, {{"t",
                                      {TextColumn("a", 10), CurrencyColumn("b"), LongColumn("c")},
                                      {{"x", *Currency::Parse("1.5"), 1}, {nullptr, nullptr, nullptr}}}});
  auto engine = test_support::OpenEngine(path);
  const char* pieces[] = {"select", "from",       "where", "order",       "by",   "t",  "a",    "b",     "c",
                          "*",      ",",          "(",     ")",           "=",    "<>", "<",    ">=",    "+",
                          "-",      "/",          "and",   "or",          "not",  "is", "null", "in",    "'x'",
                          "'",      "#1/2/2020#", "#",     "[a]",         "[",    "1",  "0",    "2.5",   "1e308",
                          "sum(",   "count(*)",   "min(",  "as",          "desc", ";",  ".",    "\"q\"", "\xC3\xA4",
                          "\x01",   "true",       "false", "99999999999", "t.a",  "asc"};
  // A fixed seed, so that a failure comes back on the next run with the same standard library.
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 14);
  std::uniform_int_distribution<int> byte(0, 255);
  int parsed = 0;
  // The remainders of i mix the shapes: even ones start with "select ", multiples of 7 are filled
  // with random bytes, multiples of 3 end in " from t". So 6 is pieces between both, and 42 is
  // bytes between both.
  for (int i = 0; i < 20000; ++i) {
    std::string s = i % 2 == 0 ? "select " : "";
    const int n = length(random);
    for (int k = 0; k < n; ++k) {
      if (i % 7 == 0) {
        s.push_back(static_cast<char>(byte(random)));
      } else {
        s += pieces[pick(random)];
        s += ' ';
      }
    }
    if (i % 3 == 0) s += " from t";
    try {
      Parse(s);
      ++parsed;
    } catch (const ParseFailure&) {
    }
    try {
      // Run even when Parse has just refused the text, so the engine meets malformed input as
      // well. An exception of another type than the one caught escapes and fails the test.
      engine->Execute(s);
    } catch (const EngineFailure&) {
    }
  }
  // Guards the test itself: if the generator produced nothing but refused statements, the loop
  // would exercise the error paths alone.
  EXPECT_GT(parsed, 0);
}

}  // namespace
}  // namespace arrevance::sql
