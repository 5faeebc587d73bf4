// The index path against the scan path: on a table of random rows, every
// statement gives the same result with and without the equality index.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/data/fixture.h"

namespace arrevance {
namespace {

// Each statement runs twice on one engine, with fast paths on and off, and the two CSV texts must
// match exactly, row order included. The scan serves as the expected answer, so no results are
// written out by hand.
TEST(IndexTest, SameResultsAsAScan) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "random.mdb").string();
  using jetwriter::Currency;
  using jetwriter::TextColumn;
  using jetwriter::CurrencyColumn;
  using jetwriter::LongColumn;
  using Value = jetwriter::Value;
  // Pairs that differ only in case, one of them outside ASCII, an apostrophe, an empty string, and
  // T10, which begins like T1. The literal is split before the 1 because a hex escape would
  // otherwise take that digit in as well.
  const std::vector<std::string> codes = {"T1", "t1", "T2", "O'Neil", "o'neil", "\xC3\x84" "1",
                                          "\xC3\xA4" "1", "", "T10", "x y"};
  const std::vector<std::string> groups = {"RENT", "rent", "SC", "ins", "xcvdfgsdfs"};
  // The fixed seed gives the same rows on every run, so a failure can be repeated.
  std::mt19937 random(7);
  testing::FixtureTable revenues{"revenues",
                                 {TextColumn("tenant_code", 20), TextColumn("revenue group", 20),
                                  CurrencyColumn("amount"), LongColumn("n")},
                                 {}};
  for (int i = 0; i < 3000; ++i) {
    std::vector<Value> row;
    // About one row in 23 gets a Null code, which is a separate case from the empty string in
    // codes.
    row.emplace_back(random() % 23 == 0 ? Value() : Value(codes[random() % codes.size()]));
    row.emplace_back(random() % 17 == 0 ? Value() : Value(groups[random() % groups.size()]));
    if (random() % 11 == 0) {
      row.emplace_back(Value());
    } else {
      // The cast comes before the subtraction because random() is unsigned: a remainder of 0 must
      // give -500000, not wrap around. The values run from -500000 to 1499999.
      row.emplace_back(Currency{static_cast<std::int64_t>(random() % 2000000) - 500000});
    }
    // n is the row's position and is unique, so a list of n shows exactly which rows a statement
    // picked.
    row.emplace_back(static_cast<std::int64_t>(i));
    revenues.rows.push_back(std::move(row));
  }
  testing::WriteDatabase(path, {revenues});
  auto engine = testing::OpenEngine(path);

  // The quote in O''Neil is doubled for SQL. X Y differs in case from the stored x y, nobody is in
  // no row, and rent is a group but not a code.
  const std::vector<std::string> literals = {"T1", "t1", "O''Neil", "\xC3\xA4" "1", "", "nobody", "X Y",
                                             "rent", "T10"};
  // Some templates put the equality under OR or NOT, where it alone does not narrow the rows. The
  // first orders by amount only, so rows with equal or Null amounts must also come out in the same
  // order on both paths.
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
      // Fills every placeholder with the same literal, as one template has two. The loop ends
      // because no literal contains a placeholder itself.
      for (std::size_t at; (at = statement.find("{}")) != std::string::npos;) {
        statement.replace(at, 2, literal);
      }
      const std::string indexed = testing::RunCsv(*engine, statement, true);
      const std::string scanned = testing::RunCsv(*engine, statement, false);
      EXPECT_EQ(indexed, scanned) << statement;
      // Two identical errors would pass the comparison above, so a result that starts with ERROR
      // fails here.
      EXPECT_EQ(indexed.rfind("ERROR", 0), std::string::npos) << statement << ": " << indexed;
      ++compared;
    }
  }
  // Guards against loops that compare nothing: 11 templates by 9 literals make 99 comparisons.
  EXPECT_EQ(compared, static_cast<int>(templates.size() * literals.size()));
  // The index narrows: T1 and t1 are one key.
  EXPECT_EQ(testing::RunCsv(*engine, "select count(*) from revenues where tenant_code = 'T1'"),
            testing::RunCsv(*engine, "select count(*) from revenues where tenant_code = 't1'"));
}

}  // namespace
}  // namespace arrevance
