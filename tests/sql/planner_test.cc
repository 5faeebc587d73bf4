// The planner's choice: which plan each kind of statement is answered by,
// with every fast path, with each alone and with none, and that the answer
// is the plain scan's whichever it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sql/planner.h"
#include "tests/data/fixture.h"

namespace arrevance {
namespace {

using sql::FastPaths;
using sql::PlanKind;

class PlannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using jetwriter::Currency;
    using jetwriter::CurrencyColumn;
    using jetwriter::LongColumn;
    using jetwriter::TextColumn;
    test_support::FixtureTable revenues{
        "revenues", {TextColumn("tenant_code", 20), CurrencyColumn("amount"), LongColumn("n")}, {}};
    const std::vector<std::string> codes = {"A", "B", "C", "a"};
    for (int i = 0; i < 40; ++i) {
      std::vector<jetwriter::Value> row;
      row.emplace_back(codes[static_cast<std::size_t>(i) % codes.size()]);
      row.emplace_back(Currency{std::int64_t{10000} * (i - 7)});
      row.emplace_back(static_cast<std::int64_t>(i));
      revenues.rows.push_back(std::move(row));
    }
    path_ = (dir_.path() / "planned.mdb").string();
    test_support::WriteDatabase(path_, {revenues});
  }

  // The plans of statements run in turn on one engine with paths, each
  // result checked against the plain scan's.
  std::vector<PlanKind> PlansOf(const std::vector<std::string>& statements, const FastPaths& paths) {
    auto engine = test_support::OpenEngine(path_);
    auto scanning = test_support::OpenEngine(path_);
    std::vector<PlanKind> plans;
    for (const std::string& statement : statements) {
      const std::string got = test_support::RunCsv(*engine, statement, paths);
      EXPECT_EQ(got, test_support::RunCsv(*scanning, statement, false)) << statement;
      EXPECT_EQ(got.rfind("ERROR", 0), std::string::npos) << statement << ": " << got;
      EXPECT_EQ(scanning->last_plan(), PlanKind::kScan) << statement;
      plans.push_back(engine->last_plan());
    }
    return plans;
  }

  test_support::TempDir dir_;
  std::string path_;
};

TEST_F(PlannerTest, EachStatementGetsThePlanItsSwitchesAllow) {
  const std::vector<std::string> statements = {
      "select n from revenues where tenant_code = 'A' order by n",  // an equality on a text column
      "select count(*) from revenues",                              // a count over the whole table
      "select n from revenues where amount < 0",                    // one column's amount
      "select sum(amount) from revenues where tenant_code = 'A'",   // totals: at once where no index was made
      "select sum(amount) from revenues where tenant_code = 'B'",   // the same form again
      "select sum(amount) from revenues where tenant_code = 'C'",   // and once more
      "select n from revenues where n > 30 or amount is null",      // nothing but the scan
  };
  struct Case {
    const char* name;
    FastPaths paths;
    std::vector<PlanKind> plans;
  };
  const std::vector<Case> cases = {
      // The first statement made the index: the totals wait for the form to come again.
      {"all",
       FastPaths{},
       {PlanKind::kIndexRows, PlanKind::kColumnAnswer, PlanKind::kColumnAnswer, PlanKind::kIndexRows,
        PlanKind::kTotalsPerKey, PlanKind::kRemembered, PlanKind::kScan}},
      {"none",
       FastPaths::None(),
       {PlanKind::kScan, PlanKind::kScan, PlanKind::kScan, PlanKind::kScan, PlanKind::kScan, PlanKind::kScan,
        PlanKind::kScan}},
      {"index rows",
       FastPaths::Only(PlanKind::kIndexRows),
       {PlanKind::kIndexRows, PlanKind::kScan, PlanKind::kScan, PlanKind::kIndexRows, PlanKind::kIndexRows,
        PlanKind::kIndexRows, PlanKind::kScan}},
      {"column answer",
       FastPaths::Only(PlanKind::kColumnAnswer),
       {PlanKind::kColumnAnswer, PlanKind::kColumnAnswer, PlanKind::kColumnAnswer, PlanKind::kScan, PlanKind::kScan,
        PlanKind::kScan, PlanKind::kScan}},
      {"totals per key",
       FastPaths::Only(PlanKind::kTotalsPerKey),
       {PlanKind::kScan, PlanKind::kScan, PlanKind::kScan, PlanKind::kTotalsPerKey, PlanKind::kTotalsPerKey,
        PlanKind::kTotalsPerKey, PlanKind::kScan}},
      {"remembered",
       FastPaths::Only(PlanKind::kRemembered),
       {PlanKind::kScan, PlanKind::kScan, PlanKind::kScan, PlanKind::kTotalsPerKey, PlanKind::kRemembered,
        PlanKind::kRemembered, PlanKind::kScan}},
  };
  for (const Case& c : cases) {
    const std::vector<PlanKind> plans = PlansOf(statements, c.paths);
    ASSERT_EQ(plans.size(), c.plans.size());
    for (std::size_t i = 0; i < plans.size(); ++i) {
      EXPECT_EQ(sql::PlanName(plans[i]), sql::PlanName(c.plans[i])) << c.name << ": " << statements[i];
    }
  }
}

TEST_F(PlannerTest, ARememberedPlanIsNotTakenForAStatementThatDiffersElsewhere) {
  // Another text than the key's differs ('X' for 'x'): planned afresh and
  // remembered in place of the first; the first form's statement then comes
  // from its totals, still kept, and is answered alike.
  const std::vector<PlanKind> plans = PlansOf(
      {
          "select sum(amount) from revenues where tenant_code = 'A' and tenant_code <> 'x'",
          "select sum(amount) from revenues where tenant_code = 'B' and tenant_code <> 'x'",
          "select sum(amount) from revenues where tenant_code = 'B' and tenant_code <> 'X'",
          "select sum(amount) from revenues where tenant_code = 'C' and tenant_code <> 'x'",
      },
      FastPaths{});
  EXPECT_EQ(plans[1], PlanKind::kRemembered);
  EXPECT_NE(plans[2], PlanKind::kRemembered);
  EXPECT_EQ(plans[2], PlanKind::kTotalsPerKey);
  EXPECT_EQ(plans[3], PlanKind::kTotalsPerKey);
}

}  // namespace
}  // namespace arrevance
