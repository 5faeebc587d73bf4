// The index path against the scan path: on a table of random rows, every
// statement gives the same result with and without the equality index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/data/fixture.h"

namespace arrevance {
namespace {

// Each fast path alone, and all of them, against the plain scan.
class IndexTest : public ::testing::TestWithParam<test_support::FastPathCase> {};

TEST_P(IndexTest, SameResultsAsAScan) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "random.mdb").string();
  using jetwriter::Currency;
  using jetwriter::CurrencyColumn;
  using jetwriter::LongColumn;
  using jetwriter::TextColumn;
  using Value = jetwriter::Value;
  const std::vector<std::string> codes = {"T1",
                                          "t1",
                                          "T2",
                                          "O'Neil",
                                          "o'neil",
                                          "\xC3\x84"
                                          "1",
                                          "\xC3\xA4"
                                          "1",
                                          "",
                                          "T10",
                                          "x y"};
  const std::vector<std::string> groups = {"RENT", "rent", "SC", "ins", "xcvdfgsdfs"};
  std::mt19937 random(7);
  test_support::FixtureTable revenues{
      "revenues",
      {TextColumn("tenant_code", 20), TextColumn("revenue group", 20), CurrencyColumn("amount"), LongColumn("n")},
      {}};
  for (int i = 0; i < 3000; ++i) {
    std::vector<Value> row;
    row.emplace_back(random() % 23 == 0 ? Value() : Value(codes[random() % codes.size()]));
    row.emplace_back(random() % 17 == 0 ? Value() : Value(groups[random() % groups.size()]));
    if (random() % 11 == 0) {
      row.emplace_back(Value());
    } else {
      row.emplace_back(Currency{static_cast<std::int64_t>(random() % 2000000) - 500000});
    }
    row.emplace_back(static_cast<std::int64_t>(i));
    revenues.rows.push_back(std::move(row));
  }
  test_support::WriteDatabase(path, {revenues});
  auto engine = test_support::OpenEngine(path);

  const std::vector<std::string> literals = {"T1",
                                             "t1",
                                             "O''Neil",
                                             "\xC3\xA4"
                                             "1",
                                             "",
                                             "nobody",
                                             "X Y",
                                             "rent",
                                             "T10"};
  const std::vector<std::string> templates = {
      "select * from revenues where tenant_code = '{}' order by amount",
      "select sum(amount)+0 as paid from revenues where [revenue group] = 'RENT' and tenant_code = '{}'",
      "select sum(amount)+0 as paid from revenues where [revenue group] in ('xcvdfgsdfs','SC','INS')  and "
      "[revenue group]  <> 'rent' and tenant_code = '{}'",
      "select count(*), min(n), max(amount) from revenues where '{}' = tenant_code and n > 100",
      "select n from revenues where tenant_code = '{}' and (amount > 0 or amount is null) order by amount desc, n",
      "select n from revenues where tenant_code = '{}' or [revenue group] = 'SC'",
      "select n from revenues where tenant_code = '{}' and [revenue group] = '{}'",
      "select n from revenues where not tenant_code = '{}' and n < 50",
      // The index's equality first, last, between others, and beside a Null.
      "select sum(amount) from revenues where tenant_code = '{}' and [revenue group] = 'RENT'",
      "select n from revenues where [revenue group] = 'rent' and amount > 0 and tenant_code = '{}'",
      "select n from revenues where amount < 100000 and tenant_code = '{}' and n > 10 and "
      "[revenue group] in ('SC','ins')",
  };
  int compared = 0;
  for (const std::string& t : templates) {
    for (const std::string& literal : literals) {
      std::string statement = t;
      for (std::size_t at; (at = statement.find("{}")) != std::string::npos;) {
        statement.replace(at, 2, literal);
      }
      const std::string indexed = test_support::RunCsv(*engine, statement, GetParam().paths);
      const std::string scanned = test_support::RunCsv(*engine, statement, false);
      EXPECT_EQ(indexed, scanned) << statement;
      EXPECT_EQ(indexed.rfind("ERROR", 0), std::string::npos) << statement << ": " << indexed;
      ++compared;
    }
  }
  EXPECT_EQ(compared, static_cast<int>(templates.size() * literals.size()));
  // The index narrows: T1 and t1 are one key.
  EXPECT_EQ(test_support::RunCsv(*engine, "select count(*) from revenues where tenant_code = 'T1'"),
            test_support::RunCsv(*engine, "select count(*) from revenues where tenant_code = 't1'"));
}

// Totals asked again and again with another code are made for every code in
// one pass: each must be what its own statement gives by a scan, on codes
// that differ only in letter case or trailing blanks, with apostrophes, Null
// codes and amounts, one code whose sum overflows, text minimums and
// Double sums whose rounding depends on the order of the rows.
TEST_P(IndexTest, TotalsPerKeyAsEachStatementByAScan) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "totals.mdb").string();
  using jetwriter::Currency;
  using Value = jetwriter::Value;
  std::vector<std::string> codes = {"T1",
                                    "t1",
                                    "T1 ",
                                    " T1",
                                    "O'Neil",
                                    "O''Neil",
                                    "o'NEIL",
                                    "",
                                    "BIG",
                                    "\xC3\x84"
                                    "x",
                                    "\xC3\xA4"
                                    "x"};
  for (int i = 0; i < 40; ++i) codes.push_back("C" + std::to_string(i));
  const std::vector<std::string> groups = {"RENT", "rent", "SERV", "Serv ", "INS"};
  std::mt19937 random(11);
  test_support::FixtureTable revenues{
      "revenues",
      {jetwriter::TextColumn("tenant_code", 20), jetwriter::TextColumn("revenue group", 20),
       jetwriter::CurrencyColumn("amount"), jetwriter::DoubleColumn("real"), jetwriter::TextColumn("note", 20)},
      {}};
  for (int i = 0; i < 4000; ++i) {
    const std::string& code = codes[random() % codes.size()];
    std::vector<Value> row;
    row.emplace_back(random() % 29 == 0 ? Value() : Value(code));
    row.emplace_back(random() % 13 == 0 ? Value() : Value(groups[random() % groups.size()]));
    if (random() % 9 == 0) {
      row.emplace_back(Value());
    } else if (code == "BIG") {
      row.emplace_back(Currency{INT64_MAX / 3});  // three of them overflow
    } else {
      row.emplace_back(Currency{static_cast<std::int64_t>(random() % 4000000) - 1000000});
    }
    row.emplace_back(static_cast<double>(random() % 1000) * 1e-7 + (random() % 2 == 0 ? 1e12 : -1e12));
    row.emplace_back(random() % 5 == 0 ? Value() : Value("n" + std::to_string(random() % 300)));
    revenues.rows.push_back(std::move(row));
  }
  test_support::WriteDatabase(path, {revenues});
  const std::vector<std::string> forms = {
      "select sum(amount)+0 as paid from revenues where [revenue group] = 'RENT' and tenant_code = '{}'",
      "select sum(amount)+0 as paid from revenues where [revenue group] in ('xcvdfgsdfs','SERV','INS')  and "
      "[revenue group]  <> 'RENT' and tenant_code = '{}'",
      "select sum(rEaL), count(amount), count(*), min(note), max(note) as m from revenues where tenant_code = '{}'",
      "select sum(amount) from revenues where tenant_code = '{}' and amount > 0",
      "select max(amount) - min(amount) as spread from revenues where '{}' = tenant_code",
  };
  std::vector<std::string> literals = {"T1",
                                       "t1",
                                       "T1 ",
                                       " T1",
                                       "O''Neil",
                                       "O''''Neil",
                                       "o''neil",
                                       "",
                                       "BIG",
                                       "big",
                                       "\xC3\xA4"
                                       "X",
                                       "nobody",
                                       "C7",
                                       "c39"};
  // Each statement once in an engine that answers from totals per key and
  // once in one that scans, in both orders of the codes; in the second
  // order the totals are summed in ranges of 50 rows on several threads,
  // so that the overflowing code's running total crosses from one range
  // to the next.
  for (int pass = 0; pass < 2; ++pass) {
    auto keyed = test_support::OpenEngine(path);
    auto scanning = test_support::OpenEngine(path);
    sql::Engine::Options ranged;
    ranged.fast_paths = GetParam().paths;
    if (pass == 1) ranged.rows_per_range = 50;
    int errors = 0;
    for (const std::string& form : forms) {
      for (const std::string& literal : literals) {
        std::string statement = form;
        statement.replace(statement.find("{}"), 2, literal);
        const std::string got = test_support::RunCsv(*keyed, statement, ranged);
        const std::string want = test_support::RunCsv(*scanning, statement, false);
        EXPECT_EQ(got, want) << statement;
        if (want.rfind("ERROR", 0) == 0) ++errors;
      }
    }
    // The overflowing code (in either letter case) fails in the sums of
    // amounts, and only there.
    EXPECT_GE(errors, 2) << "pass " << pass;
    // Sums of Currency columns joined by + and - are what the same sums
    // give when evaluated node by node (the "* 1" keeps them to that road),
    // the overflow of a row's own value included; and the first forms asked
    // once more, after other statements have pooled more texts, are
    // answered as before.
    const std::vector<std::pair<std::string, std::string>> alike = {
        {forms[0], forms[0]},
        {forms[1], forms[1]},
        {"select sum(amount + amount - amount) as s from revenues where tenant_code = '{}'",
         "select sum(amount * 1 + amount - amount) as s from revenues where tenant_code = '{}'"},
        {"select sum(amount + amount + amount + amount) as s from revenues where tenant_code = '{}'",
         "select sum(amount * 1 + amount + amount + amount) as s from revenues where tenant_code = '{}'"},
        {"select sum(amount - amount) as s, sum(amount) as t from revenues where tenant_code = '{}'",
         "select sum(amount * 1 - amount) as s, sum(amount * 1) as t from revenues where tenant_code = '{}'"},
    };
    for (const auto& [fast, by_nodes] : alike) {
      for (const std::string& literal : literals) {
        std::string a = fast;
        a.replace(a.find("{}"), 2, literal);
        std::string b = by_nodes;
        b.replace(b.find("{}"), 2, literal);
        EXPECT_EQ(test_support::RunCsv(*keyed, a, ranged), test_support::RunCsv(*scanning, b, false)) << a;
      }
    }
    std::reverse(literals.begin(), literals.end());
  }
}

// The same sums over columns whose amounts all fit 32 bits (the extremes
// included), keyed by more codes than one byte holds, with Null codes,
// groups and amounts and a column without Nulls: made in ranges of 50 rows,
// each must be what its statement gives by a scan.
TEST_P(IndexTest, TotalsPerKeyOfNarrowAmountsOverManyCodes) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "narrow.mdb").string();
  using jetwriter::Currency;
  using Value = jetwriter::Value;
  const std::vector<std::string> groups = {"RENT", "rent", "SERV", "INS", "OTHER"};
  std::mt19937 random(5);
  test_support::FixtureTable revenues{
      "revenues",
      {jetwriter::TextColumn("tenant_code", 20), jetwriter::TextColumn("revenue group", 20),
       jetwriter::CurrencyColumn("amount"), jetwriter::CurrencyColumn("other"), jetwriter::CurrencyColumn("fee")},
      {}};
  for (int i = 0; i < 6000; ++i) {
    std::vector<Value> row;
    row.emplace_back(random() % 31 == 0 ? Value() : Value("K" + std::to_string(random() % 600)));
    row.emplace_back(random() % 17 == 0 ? Value() : Value(groups[random() % groups.size()]));
    for (int c = 0; c < 2; ++c) {
      const auto pick = random() % 40;
      if (pick == 0) {
        row.emplace_back(Value());
      } else if (pick == 1) {
        row.emplace_back(Currency{INT32_MIN});
      } else if (pick == 2) {
        row.emplace_back(Currency{INT32_MAX});
      } else {
        row.emplace_back(Currency{static_cast<std::int64_t>(random() % 2000000) - 1000000});
      }
    }
    row.emplace_back(Currency{i % 7 == 0 ? INT32_MAX : static_cast<std::int64_t>(random() % 50000)});  // never Null
    revenues.rows.push_back(std::move(row));
  }
  test_support::WriteDatabase(path, {revenues});
  const std::vector<std::string> forms = {
      "select sum(amount)+0 as paid from revenues where [revenue group] = 'RENT' and tenant_code = '{}'",
      "select sum(amount)+0 as paid from revenues where [revenue group] in ('xcvdfgsdfs','SERV','INS')  and "
      "[revenue group]  <> 'RENT' and tenant_code = '{}'",
      "select sum(amount + other - amount - other) as s, sum(other) as t from revenues where tenant_code = '{}'",
      "select sum(amount) from revenues where tenant_code = '{}'",
      "select sum(amount - (other - amount)) as s from revenues where [revenue group] <> 'INS' and tenant_code = '{}'",
      "select sum(fee)+0 as paid from revenues where [revenue group] = 'RENT' and tenant_code = '{}'",
      "select sum(fee - fee + fee) as s, sum(fee) as t from revenues where tenant_code = '{}'",
  };
  std::vector<std::string> literals = {"K0", "k1", "K599", "K300 ", "nobody", ""};
  for (int k = 2; k < 600; k += 37) literals.push_back("K" + std::to_string(k));
  auto keyed = test_support::OpenEngine(path);
  auto scanning = test_support::OpenEngine(path);
  sql::Engine::Options ranged;
  ranged.fast_paths = GetParam().paths;
  ranged.rows_per_range = 50;
  for (const std::string& form : forms) {
    for (const std::string& literal : literals) {
      std::string statement = form;
      statement.replace(statement.find("{}"), 2, literal);
      EXPECT_EQ(test_support::RunCsv(*keyed, statement, ranged), test_support::RunCsv(*scanning, statement, false))
          << statement;
    }
  }
}

// A statement run without changing the engine is answered as Execute
// answers it, or not at all: before its table, columns, index or totals are
// there, and where Execute would remember its answer.
TEST_P(IndexTest, WithoutChangesAnswersAsExecuteOrNotAtAll) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "periods.mdb").string();
  using Value = jetwriter::Value;
  const std::vector<std::string> codes = {"T1", "t1", "O'Neil", "", "T2"};
  std::mt19937 random(5);
  test_support::FixtureTable periods{
      "rent_periods",
      {jetwriter::TextColumn("tenant_code", 20), jetwriter::DateTimeColumn("period_from"),
       jetwriter::CurrencyColumn("rent_due"), jetwriter::CurrencyColumn("paid")},
      {}};
  for (int i = 0; i < 600; ++i) {
    std::vector<Value> row;
    row.emplace_back(random() % 19 == 0 ? Value() : Value(codes[random() % codes.size()]));
    row.emplace_back(random() % 13 == 0 ? Value()
                                        : Value(jetwriter::DateTime{static_cast<double>(random() % 50) - 3.5}));
    row.emplace_back(jetwriter::Currency{static_cast<std::int64_t>(random() % 100000) - 20000});
    row.emplace_back(random() % 7 == 0 ? Value()
                                       : Value(jetwriter::Currency{static_cast<std::int64_t>(random() % 9000)}));
    periods.rows.push_back(std::move(row));
  }
  test_support::WriteDatabase(path, {periods});
  auto engine = test_support::OpenEngine(path);
  sql::Engine::Options options;
  options.fast_paths = GetParam().paths;
  const auto statements = [](const std::string& code) {
    const std::string quoted = code == "O'Neil" ? "O''Neil" : code;
    return std::vector<std::string>{
        "select * from rent_periods where tenant_code = '" + quoted + "' order by period_from",
        "select sum(rent_due - paid) as result from rent_periods where tenant_code = '" + quoted + "'",
        "select count(*) from rent_periods where paid is null",
        "select period_from from rent_periods where tenant_code = '" + quoted +
            "' and rent_due > 0 order by period_from desc",
    };
  };
  sql::StatementLiterals scratch;
  // Nothing read yet: nothing answered.
  for (const std::string& statement : statements("T1")) {
    EXPECT_FALSE(engine->ExecuteWithoutChanges(statement, options, scratch)) << statement;
  }
  // Each answer, where there is one, is Execute's; asked again until every
  // statement is answered (each form remembered, its totals made).
  std::size_t answered = 0;
  for (int round = 0; round < 4; ++round) {
    for (const std::string& code : codes) {
      for (const std::string& statement : statements(code)) {
        std::optional<sql::ResultSet> without = engine->ExecuteWithoutChanges(statement, options, scratch);
        const std::string executed = test_support::RunCsv(*engine, statement, options);
        if (!without) continue;
        ++answered;
        EXPECT_EQ(test_support::Csv(*without), executed) << statement;
      }
    }
  }
  EXPECT_GT(answered, 0u);
  for (const std::string& code : codes) {
    for (const std::string& statement : statements(code)) {
      std::optional<sql::ResultSet> without = engine->ExecuteWithoutChanges(statement, options, scratch);
      ASSERT_TRUE(without) << statement;
      EXPECT_EQ(test_support::Csv(*without), test_support::RunCsv(*engine, statement, options)) << statement;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FastPaths, IndexTest, ::testing::ValuesIn(test_support::EachFastPath()),
                         test_support::FastPathName);

}  // namespace
}  // namespace arrevance
