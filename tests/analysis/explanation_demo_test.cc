// The explanation of every open tenancy of the demo database, checked against
// the check's own figures and against the rent-period rows as libmdb reads
// them, independently of the engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/context_loading.h"
#include "analysis/explanation.h"
#include "analysis/variance_check.h"
#include "tests/support/started_database.h"
#include "tests/tools/mdb_readers.h"
#include "tools/jetwriter/jet_types.h"

namespace arrevance {
namespace {

using ::testing::SizeIs;

// One rent-period row as libmdb reads it.
struct LibmdbPeriod {
  // Starts at zero because the row reader copies the field's raw bytes over it.
  double period_from = 0;
  // An empty optional is a Null in the file, kept apart from a recorded zero.
  std::optional<std::int64_t> rent_due, extra_charges, paid, extra_charges_paid;  // scaled
};

// Gives the amount in the ten-thousandths that Money::scaled() uses, so 12.5 becomes 125000 and
// the two sides compare as integers. A Null field stays empty instead of becoming 0.
std::optional<std::int64_t> Scaled(const test_support::LibmdbField& field) {
  if (!field.text.has_value()) return std::nullopt;
  return jetwriter::Currency::Parse(*field.text).value().scaled;
}

// Every tenant's rows, each tenant's in ascending period_from (rows starting
// the same day in the file's order).
std::map<std::string, std::vector<LibmdbPeriod>> RentPeriodsByLibmdb(const std::filesystem::path& file) {
  // Stays empty when libmdb cannot read the file or finds no rent_periods rows; the test asserts
  // that it is not empty before using it.
  std::map<std::string, std::vector<LibmdbPeriod>> periods;
  const auto tables = test_support::ReadWithLibmdb(file);
  if (!tables) return periods;
  for (const test_support::LibmdbTable& table : *tables) {
    if (table.name != "rent_periods") continue;
    std::map<std::string, std::size_t> column;
    // Columns are found by name, so their order in the file does not matter; at() below throws if
    // one is missing.
    for (std::size_t c = 0; c < table.columns.size(); ++c) column[table.columns[c].name] = c;
    for (const auto& row : table.rows) {
      LibmdbPeriod period;
      // The date is taken from the field's stored bytes rather than its text, so no date
      // formatting or rounding comes between the file and the comparison.
      const std::string& raw = row[column.at("period_from")].raw;
      EXPECT_EQ(raw.size(), sizeof period.period_from);
      // The expectation above does not stop the function, so the copy is limited to the bytes that
      // are there.
      std::memcpy(&period.period_from, raw.data(), std::min(raw.size(), sizeof period.period_from));
      period.rent_due = Scaled(row[column.at("rent_due")]);
      period.extra_charges = Scaled(row[column.at("extra_charges")]);
      period.paid = Scaled(row[column.at("paid")]);
      period.extra_charges_paid = Scaled(row[column.at("extra_charges_paid")]);
      periods[*row[column.at("tenant_code")].text].push_back(period);
    }
  }
  for (auto& [tenant, rows] : periods) {
    // The sort has to be stable: the test pairs these rows with the explained periods by index,
    // and rows of the same day would otherwise be free to swap.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LibmdbPeriod& a, const LibmdbPeriod& b) { return a.period_from < b.period_from; });
  }
  return periods;
}

// The counterpart of Scaled for the engine's side: comparing the two optionals passes only if both
// are empty or both hold the same amount.
std::optional<std::int64_t> ScaledOf(const std::optional<Money>& amount) {
  if (!amount.has_value()) return std::nullopt;
  return amount->scaled();
}

TEST(ExplanationDemoTest, EveryTenancyIsExplainedByTheDatabasesFigures) {
  test_support::StartedDatabase started(ARREVANCE_DEMO_DATABASE);
  ASSERT_TRUE(started.started());
  AnalysisContext check_context;
  const VarianceCheckResult check = RunVarianceCheck(started.database(), check_context);
  ASSERT_TRUE(check.completed());
  ASSERT_EQ(check.variance_count, 6u);
  AnalysisContext context;
  // The explanations get a context loaded on its own, not the one the check was run with.
  ASSERT_TRUE(LoadAnalysisContext(started.database(), context).read());
  const auto rows = RentPeriodsByLibmdb(ARREVANCE_DEMO_DATABASE);
  ASSERT_FALSE(rows.empty());

  // Every open tenancy, the six variances among them.
  bool saw_credit = false;
  for (const TenancyCheck& tenancy : check.checks) {
    SCOPED_TRACE(tenancy.reference);
    const ExplainResult result = ExplainTenancy(started.database(), context, tenancy.reference);
    ASSERT_EQ(result.outcome, ExplainOutcome::kExplained);
    const TenancyExplanation& explained = result.explanation;

    // The two figures the report lists.
    EXPECT_EQ(explained.calculated_owing, tenancy.calculated);
    EXPECT_EQ(explained.recorded_owing, tenancy.stored);
    Money balances, recorded;
    std::size_t marked = 0;
    for (const PeriodExplanation& period : explained.periods) {
      balances += period.calculated.balance;
      // A period without a recorded owing adds nothing, so that the sum can still meet the stored
      // total.
      recorded += period.recorded.owing.value_or(Money::Zero());
      if (period.Differs()) ++marked;
      if (period.calculated.credit) saw_credit = true;
    }
    EXPECT_EQ(balances, tenancy.calculated);
    EXPECT_EQ(recorded, tenancy.stored);
    // Tested in one direction only: periods can differ and cancel out, one by +10 and another by
    // -10, while the totals agree.
    if (tenancy.Differs()) {
      EXPECT_GT(marked, 0u) << "totals that differ have a period that differs";
    }

    // The rows as libmdb reads them, in the schedule's order.
    const std::vector<LibmdbPeriod>& file_rows = rows.at(tenancy.reference);
    // Stops here on a different count, since the loop indexes both lists by the same i.
    ASSERT_THAT(explained.periods, SizeIs(file_rows.size()));
    for (std::size_t i = 0; i < file_rows.size(); ++i) {
      SCOPED_TRACE(i);
      const PeriodExplanation& period = explained.periods[i];
      const LibmdbPeriod& row = file_rows[i];
      EXPECT_EQ(period.calculated.period_from.days, row.period_from);
      ASSERT_TRUE(row.rent_due && row.extra_charges);
      // The schedule holds a credit as a positive amount with a flag, the row as a negative one: a
      // row of -40 is 40 with credit set, and is negated back to -400000 scaled.
      EXPECT_EQ(period.calculated.credit ? -period.calculated.rent_due.scaled() : period.calculated.rent_due.scaled(),
                *row.rent_due);
      EXPECT_EQ(period.calculated.extra_charges.scaled(), *row.extra_charges);
      EXPECT_EQ(ScaledOf(period.recorded.paid), row.paid);
      EXPECT_EQ(ScaledOf(period.recorded.extra_charges_paid), row.extra_charges_paid);
      // The amounts are dereferenced below, so a Null has to end the test first.
      ASSERT_TRUE(row.paid && row.extra_charges_paid);
      EXPECT_EQ(ScaledOf(period.recorded.owing),
                *row.rent_due + *row.extra_charges - *row.paid - *row.extra_charges_paid);
      // Checks the mark both ways: it must be set when the paid figures differ and clear when they
      // agree.
      EXPECT_EQ(period.paid_differs, period.calculated.paid.scaled() != *row.paid);
    }
  }
  // Without a credit period in the data, the sign reversal above would pass without ever being
  // exercised.
  EXPECT_TRUE(saw_credit) << "the demo's credit period is among the variances";
}

}  // namespace
}  // namespace arrevance
