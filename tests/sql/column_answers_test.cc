// Column answers (counts from null flags, a condition on one column tested
// once per distinct text or straight on the amounts) against the
// row-by-row evaluation: through statements, each run with and without
// them, on tables with Nulls, trailing blanks, letter case, non-ASCII
// text, texts kept in codes of one byte, two bytes and as the ids
// themselves, and an empty table; and directly, that the forms they take
// are taken and the others left to the evaluation.
#include "sql/column_answers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sql/case_fold.h"
#include "sql/nodes.h"
#include "tests/data/fixture.h"

namespace arrevance {
namespace {

using jetwriter::Currency;
using Value = jetwriter::Value;

// A table of rows whose tenant codes come from distinct_codes texts (with
// letter case, trailing blanks and non-ASCII among them), a few groups,
// amounts and whole numbers, each with Nulls unless the column is said to
// have none. The amounts reach the ends of 64 bits, or (narrow) only those
// of 32 bits, in which the column then keeps them.
test_support::FixtureTable RandomTable(const std::string& name, int rows, int distinct_codes, unsigned seed,
                                       bool narrow = false) {
  const std::vector<std::string> special = {"T1", "t1", "T1 ", " T1", "O'Neil", "\xC3\x84x", "\xC3\xA4X", ""};
  const std::vector<std::string> groups = {"RENT", "rent", "RENT ", "SERV", "\xC3\x84rger", "INS"};
  std::mt19937 random(seed);
  test_support::FixtureTable table{
      name,
      {jetwriter::TextColumn("tenant_code", 20), jetwriter::TextColumn("revenue group", 20),
       jetwriter::CurrencyColumn("amount"), jetwriter::LongColumn("n"), jetwriter::LongColumn("whole"),
       jetwriter::TextColumn("full", 20)},
      {}};
  for (int i = 0; i < rows; ++i) {
    std::vector<Value> row;
    const auto pick = static_cast<int>(random() % static_cast<unsigned>(distinct_codes));
    const std::string code =
        pick < static_cast<int>(special.size()) ? special[static_cast<std::size_t>(pick)] : "C" + std::to_string(pick);
    row.emplace_back(random() % 19 == 0 ? Value() : Value(code));
    row.emplace_back(random() % 13 == 0 ? Value() : Value(groups[random() % groups.size()]));
    if (random() % 11 == 0) {
      row.emplace_back(Value());
    } else if (random() % 50 == 0) {
      const std::int64_t ends[] = {INT64_MAX, INT64_MIN, INT32_MAX, INT32_MIN, 2147480000, -2147480000};
      row.emplace_back(Currency{ends[(narrow ? 2 : 0) + random() % (narrow ? 4 : 2)]});  // 2147480000: 214748
    } else {
      row.emplace_back(Currency{(static_cast<std::int64_t>(random() % 40) - 10) * 5000});  // -5 to 19.5 by halves
    }
    row.emplace_back(random() % 7 == 0 ? Value() : Value(static_cast<std::int64_t>(random() % 100)));
    row.emplace_back(static_cast<std::int64_t>(i));  // never Null
    row.emplace_back(Value(groups[random() % 2]));   // never Null, two texts
    table.rows.push_back(std::move(row));
  }
  return table;
}

// Each fast path alone, and all of them, against the plain scan.
class ColumnAnswersScanTest : public ::testing::TestWithParam<test_support::FastPathCase> {};

TEST_P(ColumnAnswersScanTest, StatementsGiveWhatTheRowByRowEvaluationGives) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "columns.mdb").string();
  // Codes of one byte, of two, and the ids themselves; and no rows.
  test_support::WriteDatabase(path, {RandomTable("few", 3000, 12, 3), RandomTable("many", 6000, 2000, 5),
                                     RandomTable("most", 80000, 1000000000, 7), RandomTable("none", 0, 1, 9),
                                     RandomTable("narrow", 3000, 12, 11, /*narrow=*/true)});
  const std::vector<std::string> conditions = {
      // one text column: in, not in, =, <>, with case, blanks, non-ASCII, quotes, unknown texts
      "[revenue group] in ('RENT','SERV')",
      "[revenue group] in ('rent ','\xC3\xA4RGER','nobody')",
      "[revenue group] not in ('RENT','ins')",
      "[revenue group] in ('RENT','rent','RENT ','SERV','\xC3\x84rger','INS')",  // every text
      "[revenue group] not in ('RENT','rent','RENT ','SERV','\xC3\x84rger','INS')",
      "[revenue group] in ('nobody')",
      "[revenue group] <> 'RENT'",
      "tenant_code not in ('T1','O''Neil','\xC3\xA4x','','C9','C1999')",
      "tenant_code in ('t1 ',' t1','C11','C12','C500','C99999')",
      "tenant_code <> ''",
      "full in ('RENT')",
      "full not in ('nobody')",
      // is null and is not null: text, Currency and Long columns, with and without Nulls
      "tenant_code is null",
      "tenant_code is not null",
      "amount is null",
      "amount is not null",
      "n is null",
      "n is not null",
      "whole is null",
      "whole is not null",
      "full is null",
      "full is not null",
      // a Currency column and a literal
      "amount < 0",
      "0 > amount",
      "amount >= 10",
      "amount <= 5",
      "amount = 0",
      "amount <> 5",
      "amount > 922337203685477",
      "amount < -922337203685477",
      "amount > 2147483647",
      "amount > 214748",  // about the ends of 32 bits of ten-thousandths
      "amount >= 214749",
      "amount = 214748",
      "amount < -214748",
      "amount <= -214749",
      "amount <> -214748",
      "amount = 1.5",  // a Double literal: evaluated row by row
      "amount < -1",   // a negation: evaluated row by row
      "amount >= n",   // two columns: evaluated row by row
      // conditions of other forms, evaluated row by row
      "[revenue group] in ('RENT') or amount is null",
      "tenant_code = 'T1'",
      "not amount is null",
  };
  const std::vector<std::string> forms = {
      "select count(*) as k from {t} where {c}",
      "select count(*), count(*) as again from {t} where {c}",
      "select n, whole from {t} where {c}",
      "select tenant_code, amount from {t} where {c} order by amount desc, whole",
      "select count(amount) from {t} where {c}",  // a column counted with a condition: row by row
  };
  const std::vector<std::string> tables = {"few", "many", "most", "none", "narrow"};
  auto engine = test_support::OpenEngine(path);
  auto scanning = test_support::OpenEngine(path);
  auto check = [&](const std::string& statement) {
    const std::string got = test_support::RunCsv(*engine, statement, GetParam().paths);
    const std::string want = test_support::RunCsv(*scanning, statement, false);
    EXPECT_EQ(got, want) << statement;
    EXPECT_EQ(got.rfind("ERROR", 0), std::string::npos) << statement << ": " << got;
  };
  for (const std::string& table : tables) {
    check(
        "select count(*), count(tenant_code), count(amount), count(n), count(whole), count(full), count([revenue "
        "group]) from " +
        table);
    check("select count(*) + 1 as more, count(n) * 2 from " + table);
    check("select count(*), sum(whole) from " + table);  // not only counts: row by row
    for (const std::string& form : forms) {
      for (const std::string& condition : conditions) {
        std::string statement = form;
        statement.replace(statement.find("{t}"), 3, table);
        statement.replace(statement.find("{c}"), 3, condition);
        check(statement);
      }
    }
  }
}

// The pieces directly: a hand-made table and pool, each condition's rows
// and counts against testing each row, and the forms not taken.
struct Table {
  sql::TextPool pool;
  sql::TableData data;
};

std::unique_ptr<Table> MakeTable(std::uint32_t rows, std::uint32_t distinct, std::uint32_t null_every) {
  auto table = std::make_unique<Table>();
  table->data.row_count = rows;
  table->data.rows_known = true;
  sql::ColumnData text;
  text.name = "code";
  text.type = ValueType::kText;
  text.loaded = true;
  sql::ColumnData amount;
  amount.name = "amount";
  amount.type = ValueType::kCurrency;
  amount.loaded = true;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const bool null = null_every != 0 && r % null_every == 0;
    const std::uint32_t k = (r * 7919u) % distinct;
    text.texts.push_back(
        null ? sql::kNullText
             : table->pool.Intern(k % 3 == 0 ? "c" + std::to_string(k) + " " : "C" + std::to_string(k)));
    amount.currency.push_back(null ? 0 : static_cast<std::int64_t>(k) * 10000 - 5000);
    if (null_every != 0) amount.nulls.push_back(null ? 1 : 0);
  }
  text.texts.Seal();
  table->data.columns.push_back(std::move(text));
  table->data.columns.push_back(std::move(amount));
  return table;
}

sql::KeyId KeyOf(const sql::TextPool& pool, const std::string& literal) {
  const sql::KeyId key = pool.FindKey(sql::FoldCase(literal));
  return key == sql::kNoKey ? sql::kAbsentKey : key;
}

INSTANTIATE_TEST_SUITE_P(FastPaths, ColumnAnswersScanTest, ::testing::ValuesIn(test_support::EachFastPath()),
                         test_support::FastPathName);

TEST(ColumnAnswersTest, EachFormTakenGivesTheRowsAndCountsOfTestingEachRow) {
  struct Case {
    const char* name;
    std::uint32_t rows, distinct, null_every;
    int width;  // bytes a row the text column is kept in
  };
  const Case cases[] = {{"one byte a row", 5000, 40, 9, 1},
                        {"two bytes a row", 5000, 3000, 0, 2},
                        {"the ids themselves", 90000, 80000, 13, 4},
                        {"one text", 100, 1, 0, 1},
                        {"no rows", 0, 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Table> table = MakeTable(c.rows, c.distinct, c.null_every);
    ASSERT_EQ(table->data.columns[0].texts.width(), c.width);
    ASSERT_TRUE(table->data.columns[1].currency.narrow());  // amounts of 32 bits
    const sql::TextPool& pool = table->pool;
    std::vector<sql::NodePtr> taken;
    const std::vector<sql::KeyId> keys = {KeyOf(pool, "C1"), KeyOf(pool, "c3 "), KeyOf(pool, "C3"),
                                          KeyOf(pool, "nobody")};
    for (const bool negated : {false, true}) {
      taken.push_back(std::make_unique<sql::TextKeyInNode>(0, keys, negated));
      taken.push_back(std::make_unique<sql::TextKeyCompareNode>(0, KeyOf(pool, "c2"), !negated));
      taken.push_back(
          std::make_unique<sql::IsNullNode>(std::make_unique<sql::ColumnNode>(0, ValueType::kText), negated));
      taken.push_back(
          std::make_unique<sql::IsNullNode>(std::make_unique<sql::ColumnNode>(1, ValueType::kCurrency), negated));
    }
    for (const sql::BinaryOp op :
         {sql::BinaryOp::kLess, sql::BinaryOp::kGreaterEqual, sql::BinaryOp::kEqual, sql::BinaryOp::kNotEqual}) {
      sql::Scalar whole;
      whole.type = ValueType::kLong;
      whole.null = false;
      whole.integer = 7;
      sql::Scalar money = whole;
      money.type = ValueType::kCurrency;
      money.integer = 25000;  // 2.5
      taken.push_back(std::make_unique<sql::CompareNode>(op, std::make_unique<sql::ColumnNode>(1, ValueType::kCurrency),
                                                         std::make_unique<sql::ConstNode>(whole)));
      taken.push_back(std::make_unique<sql::CompareNode>(op, std::make_unique<sql::ConstNode>(money),
                                                         std::make_unique<sql::ColumnNode>(1, ValueType::kCurrency)));
    }
    sql::EvalContext context;
    context.table = &table->data;
    context.pool = &pool;
    std::vector<sql::AggregateSlot> count_star(2);
    for (sql::AggregateSlot& slot : count_star) slot.fn = sql::AggregateFn::kCount;
    for (const sql::NodePtr& node : taken) {
      std::vector<sql::RowId> want;
      for (sql::RowId row = 0; row < c.rows; ++row) {
        context.row = row;
        if (node->Test(context) == sql::Truth::kTrue) want.push_back(row);
      }
      std::vector<sql::RowId> got;
      ASSERT_TRUE(sql::SelectByColumn(*node, table->data, pool, got));
      EXPECT_EQ(got, want);
      const auto counts = sql::CountByColumn(count_star, node.get(), table->data, pool);
      ASSERT_TRUE(counts.has_value());
      EXPECT_EQ(*counts, (std::vector<std::int64_t>(2, static_cast<std::int64_t>(want.size()))));
    }

    // Counts without a condition: the rows, and those not Null.
    std::vector<sql::AggregateSlot> slots(3);
    for (sql::AggregateSlot& slot : slots) slot.fn = sql::AggregateFn::kCount;
    slots[1].argument = std::make_unique<sql::ColumnNode>(0, ValueType::kText);
    slots[2].argument = std::make_unique<sql::ColumnNode>(1, ValueType::kCurrency);
    std::int64_t texts = 0;
    std::int64_t amounts = 0;
    for (sql::RowId row = 0; row < c.rows; ++row) {
      texts += table->data.columns[0].IsNull(row) ? 0 : 1;
      amounts += table->data.columns[1].IsNull(row) ? 0 : 1;
    }
    const auto counts = sql::CountByColumn(slots, nullptr, table->data, pool);
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(*counts, (std::vector<std::int64_t>{c.rows, texts, amounts}));
    if (c.null_every != 0) {
      EXPECT_LT(texts, static_cast<std::int64_t>(c.rows));
    }

    // Not taken: a column counted with a condition, a sum, "or", a
    // comparison with a Double, a text column compared by order.
    EXPECT_FALSE(sql::CountByColumn(slots, taken[0].get(), table->data, pool).has_value());
    std::vector<sql::AggregateSlot> sum(1);
    sum[0].fn = sql::AggregateFn::kSum;
    sum[0].argument = std::make_unique<sql::ColumnNode>(1, ValueType::kCurrency);
    EXPECT_FALSE(sql::CountByColumn(sum, nullptr, table->data, pool).has_value());
    sql::Scalar real;
    real.type = ValueType::kDouble;
    real.null = false;
    real.real = 2.5;
    const sql::CompareNode with_real(sql::BinaryOp::kLess, std::make_unique<sql::ColumnNode>(1, ValueType::kCurrency),
                                     std::make_unique<sql::ConstNode>(real));
    const sql::CompareNode text_order(sql::BinaryOp::kLess, std::make_unique<sql::ColumnNode>(0, ValueType::kText),
                                      std::make_unique<sql::ConstNode>("C5", "c5", KeyOf(pool, "C5")));
    const sql::LogicNode either(
        sql::BinaryOp::kOr, std::make_unique<sql::TextKeyInNode>(0, keys, false),
        std::make_unique<sql::IsNullNode>(std::make_unique<sql::ColumnNode>(1, ValueType::kCurrency), false));
    for (const sql::Node* node : std::vector<const sql::Node*>{&with_real, &text_order, &either}) {
      std::vector<sql::RowId> rows;
      EXPECT_FALSE(sql::SelectByColumn(*node, table->data, pool, rows));
      EXPECT_TRUE(rows.empty());
      EXPECT_FALSE(sql::CountByColumn(count_star, node, table->data, pool).has_value());
    }
  }
}

}  // namespace
}  // namespace arrevance
