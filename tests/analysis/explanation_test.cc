// The explanation of one tenancy on databases written with the Jet 4
// writer: the calculated figures are the check's, the recorded ones are the
// rows', and the periods where the two differ are marked.
#include "analysis/explanation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "analysis/context_loading.h"
#include "analysis/variance_check.h"
#include "tests/analysis/unread_table.h"
#include "tests/support/property_database.h"
#include "tests/support/started_database_test.h"

namespace arrevance {
namespace {

using test_support::Day;
using test_support::kNull;
using test_support::PeriodRow;
using test_support::PropertyDatabase;
using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::SizeIs;

Money M(std::int64_t units) { return Money::FromInteger(units); }

class ExplanationTest : public test_support::StartedDatabaseTest {
 protected:
  // Writes db, starts it and loads the context as the check does.
  void Start(const PropertyDatabase& db) {
    ASSERT_NO_FATAL_FAILURE(StartedDatabaseTest::Start(db));
    ASSERT_TRUE(LoadAnalysisContext(database(), context_).read());
  }
  ExplainResult Explain(std::string_view reference) { return ExplainTenancy(database(), context_, reference); }
  // Explains reference once to count the statements it opens, then again
  // with the routine labelled label failing with error in the one from_end
  // statements before the last (0: the last, the receipts' reading; 1: the
  // rows' second reading), from its open on.
  ExplainResult ExplainFailingInStatement(std::string_view reference, std::string_view failing, DataError error,
                                          int from_end) {
    int opened = 0;
    database().SetFaultHookForTesting([&](std::string_view label) -> std::optional<DataError> {
      if (label == "Data Create Set") ++opened;
      return std::nullopt;
    });
    EXPECT_EQ(Explain(reference).outcome, ExplainOutcome::kExplained);
    const int statements = opened - from_end;
    opened = 0;
    database().SetFaultHookForTesting([&](std::string_view label) -> std::optional<DataError> {
      if (label == "Data Create Set") ++opened;
      if (opened == statements && label == failing) return error;
      return std::nullopt;
    });
    ExplainResult result = Explain(reference);
    database().SetFaultHookForTesting({});  // it refers to this call's variables
    return result;
  }
  ExplainResult ExplainFailingInRowsSecondReading(std::string_view reference, std::string_view failing,
                                                  DataError error) {
    return ExplainFailingInStatement(reference, failing, std::move(error), 1);
  }

  TenancyExplanation Explained(std::string_view reference) {
    ExplainResult result = Explain(reference);
    std::string shown;
    for (const std::string& message : messages()) shown += "\n" + message;
    EXPECT_EQ(result.outcome, ExplainOutcome::kExplained) << reference << shown;
    return result.explanation;
  }
};

// RENT pays rent, SVC pays extra charges.
PropertyDatabase Lettings() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false).Group("SVC", true);
  return db;
}

// T1: a settled period, a credit period and a part-paid one, whose rows
// record other paid figures than the receipts give.
PropertyDatabase ThreePeriods() {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1");
  db.Period("T1", Day(62), "100", "10", "100", "0");
  db.Period("T1", Day(0), "100", "10", "100", "10");
  db.Period("T1", Day(31), "-40", "5", "0", "0");
  db.Receipt("T1", "RENT", "150").Receipt("T1", "SVC", "12").Receipt("T1", "DEP", "999");
  return db;
}

TEST_F(ExplanationTest, PeriodsInOrderWithTheirRecordBeside) {
  Start(ThreePeriods());

  const TenancyExplanation explained = Explained("T1");

  EXPECT_EQ(explained.reference, "T1");
  EXPECT_EQ(explained.rent_group, "RENT");
  EXPECT_EQ(explained.receipts.rent_receipts, M(150));
  EXPECT_EQ(explained.receipts.extra_receipts, M(12));
  EXPECT_FALSE(explained.receipts.rent_group_pays_extras);
  EXPECT_EQ(explained.receipts.surplus.rent, M(0));
  EXPECT_EQ(explained.receipts.surplus.extra_charges, M(0));
  ASSERT_THAT(explained.periods, SizeIs(3));

  // Settled, and recorded so.
  const PeriodExplanation& first = explained.periods[0];
  EXPECT_EQ(first.calculated.period_from, OleDate{45292.0});
  EXPECT_EQ(first.calculated.period_to, OleDate{45322.0});
  EXPECT_EQ(first.calculated.paid, M(100));
  EXPECT_EQ(first.calculated.extra_charges_paid, M(10));
  EXPECT_EQ(first.calculated.balance, M(0));
  EXPECT_THAT(first.recorded.paid, Optional(M(100)));
  EXPECT_THAT(first.recorded.extra_charges_paid, Optional(M(10)));
  EXPECT_THAT(first.recorded.owing, Optional(M(0)));
  EXPECT_FALSE(first.Differs());

  // The credit: the schedule charges its magnitude, the row its sign.
  const PeriodExplanation& credit = explained.periods[1];
  EXPECT_EQ(credit.calculated.rent_due, M(40));
  EXPECT_TRUE(credit.calculated.credit);
  EXPECT_EQ(credit.calculated.extra_charges, M(5));
  EXPECT_EQ(credit.calculated.paid, M(40));
  EXPECT_EQ(credit.calculated.extra_charges_paid, M(2));
  EXPECT_EQ(credit.calculated.balance, M(3));
  EXPECT_THAT(credit.recorded.paid, Optional(M(0)));
  EXPECT_THAT(credit.recorded.owing, Optional(M(-35)));
  EXPECT_TRUE(credit.paid_differs);
  EXPECT_TRUE(credit.extra_charges_paid_differs);
  EXPECT_TRUE(credit.owing_differs);

  // The rest of the rent receipts; the row records the whole rent paid.
  const PeriodExplanation& last = explained.periods[2];
  EXPECT_EQ(last.calculated.paid, M(10));
  EXPECT_EQ(last.calculated.extra_charges_paid, M(0));
  EXPECT_EQ(last.calculated.balance, M(100));
  EXPECT_THAT(last.recorded.owing, Optional(M(10)));
  EXPECT_TRUE(last.paid_differs);
  EXPECT_FALSE(last.extra_charges_paid_differs);
  EXPECT_TRUE(last.owing_differs);

  EXPECT_EQ(explained.calculated_owing, M(103));
  EXPECT_EQ(explained.recorded_owing, M(-25));
  EXPECT_TRUE(explained.Differs());
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(ExplanationTest, TotalsAreTheChecksFigures) {
  PropertyDatabase db = ThreePeriods();
  db.Tenancy("T2").Period("T2", Day(0), "100", "0", "100", "0").Receipt("T2", "RENT", "100");
  db.Tenancy("T3").Receipt("T3", "RENT", "5");
  Start(db);
  AnalysisContext check_context;
  const VarianceCheckResult check = RunVarianceCheck(database(), check_context);
  ASSERT_THAT(check.checks, SizeIs(3));
  EXPECT_EQ(check_context.RentGroup, context_.RentGroup);
  EXPECT_EQ(check_context.PECGroups, context_.PECGroups);

  for (const TenancyCheck& tenancy : check.checks) {
    SCOPED_TRACE(tenancy.reference);
    const TenancyExplanation explained = Explained(tenancy.reference);
    EXPECT_EQ(explained.calculated_owing, tenancy.calculated);
    EXPECT_EQ(explained.recorded_owing, tenancy.stored);
    EXPECT_EQ(explained.Differs(), tenancy.Differs());
  }
}

TEST_F(ExplanationTest, SurplusIsPlacedOnTheLastPeriod) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0");
  db.Receipt("T1", "RENT", "130").Receipt("T1", "SVC", "7");
  // Without periods, the receipts are left over entirely.
  db.Tenancy("T2").Receipt("T2", "RENT", "20").Receipt("T2", "SVC", "3");
  Start(db);

  const TenancyExplanation one = Explained("T1");
  EXPECT_EQ(one.receipts.surplus.rent, M(30));
  EXPECT_EQ(one.receipts.surplus.extra_charges, M(7));
  ASSERT_THAT(one.periods, SizeIs(1));
  EXPECT_EQ(one.periods[0].calculated.paid, M(130));
  EXPECT_EQ(one.periods[0].calculated.extra_charges_paid, M(7));
  EXPECT_EQ(one.periods[0].calculated.balance, M(-37));
  EXPECT_EQ(one.calculated_owing, M(-37));

  const TenancyExplanation none = Explained("T2");
  EXPECT_THAT(none.periods, IsEmpty());
  EXPECT_EQ(none.receipts.surplus.rent, M(20));
  EXPECT_EQ(none.receipts.surplus.extra_charges, M(3));
  EXPECT_EQ(none.calculated_owing, M(0));
  EXPECT_EQ(none.recorded_owing, M(0));
}

TEST_F(ExplanationTest, RentGroupThatPaysExtrasLeavesItsRestAsRent) {
  PropertyDatabase db;
  db.RentGroup("rent").Group("RENT", true).Group("SVC", true);
  db.Tenancy("T1").Period("T1", Day(0), "100", "10", "100", "10");
  db.Receipt("T1", "rent", "125").Receipt("T1", "SVC", "50");
  Start(db);

  const TenancyExplanation explained = Explained("T1");

  EXPECT_TRUE(explained.receipts.rent_group_pays_extras);
  EXPECT_EQ(explained.receipts.extra_receipts, M(0));
  EXPECT_EQ(explained.receipts.surplus.rent, M(15));
  EXPECT_EQ(explained.receipts.surplus.extra_charges, M(0));
  EXPECT_EQ(explained.periods[0].calculated.paid, M(115));
}

TEST_F(ExplanationTest, NullRecordedFiguresAreNothingAndDiffer) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1");
  db.Period("T1",
            PeriodRow{Day(0), Day(30), test_support::Cur("50"), test_support::Cur("0"), kNull, test_support::Cur("0")});
  db.Period("T1", Day(31), "50", "0", "0", "0");
  Start(db);

  const TenancyExplanation explained = Explained("T1");

  ASSERT_THAT(explained.periods, SizeIs(2));
  const PeriodExplanation& null_paid = explained.periods[0];
  EXPECT_EQ(null_paid.recorded.paid, std::nullopt);
  EXPECT_THAT(null_paid.recorded.extra_charges_paid, Optional(M(0)));
  EXPECT_EQ(null_paid.recorded.owing, std::nullopt);
  EXPECT_TRUE(null_paid.paid_differs);
  EXPECT_FALSE(null_paid.extra_charges_paid_differs);
  EXPECT_TRUE(null_paid.owing_differs);
  EXPECT_FALSE(explained.periods[1].Differs());
  // The database's sum leaves the row with the Null out.
  EXPECT_EQ(explained.recorded_owing, M(50));
  EXPECT_EQ(explained.calculated_owing, M(100));
}

TEST_F(ExplanationTest, PeriodsStartingTheSameDayKeepTheDatabasesOrder) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1");
  db.Period("T1", Day(0), "20", "0", "0", "0").Period("T1", Day(0), "10", "0", "0", "0");
  db.Period("T1", Day(0), "30", "0", "0", "0");
  db.Receipt("T1", "RENT", "25");
  Start(db);

  const TenancyExplanation explained = Explained("T1");

  ASSERT_THAT(explained.periods, SizeIs(3));
  EXPECT_EQ(explained.periods[0].calculated.rent_due, M(20));
  EXPECT_EQ(explained.periods[1].calculated.rent_due, M(10));
  EXPECT_EQ(explained.periods[1].calculated.paid, M(5));
  EXPECT_EQ(explained.periods[2].calculated.rent_due, M(30));
}

TEST_F(ExplanationTest, ReferenceIsLookedUpAmongTheOpenTenanciesThenTheClosedOnes) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Tenancy("O'Brien").Tenancy("T5", /*closed=*/true).Tenancy("ab").Tenancy("AB");
  // T6 is closed and open again: the open row is the one checked.
  db.Tenancy("T6", /*closed=*/true).Tenancy("T6");
  db.Period("T1", Day(0), "100", "0", "0", "0");
  db.Period("T5", Day(0), "100", "0", "0", "0").Receipt("T5", "RENT", "40");
  Start(db);

  EXPECT_EQ(Explained("t1").reference, "T1");
  EXPECT_FALSE(Explained("t1").closed);
  EXPECT_EQ(Explained("o'brien").reference, "O'Brien");
  // An exact match wins over an earlier one that differs in letter case.
  EXPECT_EQ(Explained("AB").reference, "AB");
  // A closed tenancy is explained as the check would recalculate it, marked closed.
  const TenancyExplanation closed = Explained("t5");
  EXPECT_EQ(closed.reference, "T5");
  EXPECT_TRUE(closed.closed);
  EXPECT_EQ(closed.calculated_owing, M(60));
  EXPECT_EQ(closed.recorded_owing, M(100));
  EXPECT_FALSE(Explained("T6").closed);
  EXPECT_EQ(Explain("T9").outcome, ExplainOutcome::kNoSuchTenancy);
  EXPECT_EQ(Explain("").outcome, ExplainOutcome::kNoSuchTenancy);
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(ExplanationTest, UnreadableTenancyTableIsSaid) {
  PropertyDatabase db = Lettings();
  db.Without("tenancy");
  Start(db);

  EXPECT_EQ(Explain("T1").outcome, ExplainOutcome::kTenanciesNotRead);
  EXPECT_THAT(messages(), SizeIs(1));
}

// A tenancy whose periods, receipts or recorded owing cannot be read is not
// explained from what was read (the recorded owing would read as 0).
TEST_F(ExplanationTest, UnreadableRecordedOwingIsSaid) {
  namespace jw = jetwriter;
  PropertyDatabase db = Lettings();
  db.Tenancy("T1");
  db.ReplaceColumns("rent_periods", {jw::TextColumn("tenant_code", 20), jw::DateTimeColumn("period_from"),
                                     jw::DateTimeColumn("period_to"), jw::CurrencyColumn("rent_due"),
                                     jw::CurrencyColumn("extra_charges"), jw::CurrencyColumn("paid")});
  Start(db);
  EXPECT_EQ(Explain("T1").outcome, ExplainOutcome::kRentPeriodsNotRead);
  EXPECT_THAT(messages(), SizeIs(1));
}

TEST_F(ExplanationTest, UnreadableReceiptsAreSaid) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "0", "0").Without("revenues");
  Start(db);
  EXPECT_EQ(Explain("T1").outcome, ExplainOutcome::kReceiptsNotRead);
  EXPECT_THAT(messages(), SizeIs(1));
}

// A read of the rows that stops short does not line up with the schedule,
// so nothing is explained rather than a part.
TEST_F(ExplanationTest, RowsThatDoNotReadAgainGiveNoExplanation) {
  Start(ThreePeriods());
  const ExplainResult result =
      ExplainFailingInRowsSecondReading("T1", "Move Next", DataError{3021, kEngineSource, "No current record."});

  EXPECT_EQ(result.outcome, ExplainOutcome::kRowsNotMatched);
  EXPECT_THAT(result.explanation.periods, IsEmpty());
  EXPECT_THAT(messages(), SizeIs(1));
}

// The second reading of the rows is a read like the others: when its
// statement cannot be opened, the periods were not read, whether the
// tenancy has periods or none.
class SecondReadingTest : public ExplanationTest, public ::testing::WithParamInterface<int> {};

TEST_P(SecondReadingTest, StatementThatDoesNotOpenMeansRentPeriodsNotRead) {
  PropertyDatabase db = Lettings();
  db.Tenancy("T1");
  for (int i = 0; i < GetParam(); ++i) db.Period("T1", Day(31 * i), "100", "0", "0", "0");
  Start(db);
  const ExplainResult result = ExplainFailingInRowsSecondReading(
      "T1", "Data Create Set",
      DataError{3078, kEngineSource, "The Microsoft Jet database engine cannot find the input table."});

  EXPECT_EQ(result.outcome, ExplainOutcome::kRentPeriodsNotRead);
  EXPECT_THAT(result.explanation.periods, IsEmpty());
  EXPECT_THAT(messages(), SizeIs(1));
}

INSTANTIATE_TEST_SUITE_P(PeriodCounts, SecondReadingTest, ::testing::Values(0, 2));

// The receipts one by one: each marked as the totals count it, the one that
// neither pays rent nor extra charges said so, oldest first; the marks add
// up to the totals the allocation used.
TEST_F(ExplanationTest, ReceiptsAreListedAsTheTotalsCountThem) {
  PropertyDatabase db = Lettings();
  db.Group("DEP", false).Tenancy("T1").Period("T1", Day(0), "100", "10", "100", "10");
  db.Receipt("T1", "rent", "100")  // the engine's letter case rule
      .Receipt("T1", "SVC", "10")
      .Receipt("T1", "DEP", "875")
      .Receipt("T1", kNull, "5")
      .Receipt("T1", "RENT", kNull)
      .Receipt("T2", "RENT", "1");
  Start(db);
  const TenancyExplanation explanation = Explained("T1");
  ASSERT_THAT(explanation.receipt_rows, SizeIs(5));
  std::vector<ReceiptUse> uses;
  std::vector<std::string> why;
  Money rent, extra;
  for (const ExplainedReceipt& receipt : explanation.receipt_rows) {
    uses.push_back(receipt.use);
    why.push_back(receipt.why_not_counted);
    if (receipt.use == ReceiptUse::kRent) rent += receipt.amount.value_or(Money::Zero());
    if (receipt.use == ReceiptUse::kExtraCharges) extra += receipt.amount.value_or(Money::Zero());
  }
  EXPECT_EQ(uses, (std::vector<ReceiptUse>{ReceiptUse::kRent, ReceiptUse::kExtraCharges, ReceiptUse::kNotCounted,
                                           ReceiptUse::kNotCounted, ReceiptUse::kRent}));
  EXPECT_EQ(why, (std::vector<std::string>{"", "", "revenue group DEP pays neither rent nor extra charges",
                                           "it has no revenue group", ""}));
  EXPECT_EQ(rent, explanation.receipts.rent_receipts);
  EXPECT_EQ(extra, explanation.receipts.extra_receipts);
  EXPECT_THAT(explanation.receipt_rows[2].amount, Optional(M(875)));
  EXPECT_EQ(explanation.receipt_rows[4].amount, std::nullopt);
}

// When the rent group pays extra charges, the other extra-charge groups'
// receipts are not read by the schedule, and are listed as not counted.
TEST_F(ExplanationTest, RentGroupThatPaysExtrasLeavesTheOtherGroupsUncounted) {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", true).Group("SVC", true);
  db.Tenancy("T1").Period("T1", Day(0), "100", "10", "0", "0").Receipt("T1", "RENT", "100").Receipt("T1", "SVC", "10");
  Start(db);
  const TenancyExplanation explanation = Explained("T1");
  ASSERT_THAT(explanation.receipt_rows, SizeIs(2));
  EXPECT_EQ(explanation.receipt_rows[0].use, ReceiptUse::kRent);
  EXPECT_EQ(explanation.receipt_rows[1].use, ReceiptUse::kNotCounted);
  EXPECT_EQ(explanation.receipt_rows[1].why_not_counted,
            "the rent group pays extra charges itself; revenue group SVC's receipts are not read");
}

// The receipts' reading is a read like the others.
TEST_F(ExplanationTest, ReceiptsThatCannotBeReadGiveNoExplanation) {
  Start(ThreePeriods());
  const ExplainResult result = ExplainFailingInStatement(
      "T1", "Data Create Set",
      DataError{3078, kEngineSource, "The Microsoft Jet database engine cannot find the input table."}, 0);
  EXPECT_EQ(result.outcome, ExplainOutcome::kReceiptsNotRead);
  EXPECT_THAT(result.explanation.receipt_rows, IsEmpty());
  EXPECT_THAT(messages(), SizeIs(1));
}

// The context an explanation is given is loaded by the check's own steps.
class ContextLoadingTest : public ExplanationTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ContextLoadingTest, UnreadableTableIsNamed) {
  PropertyDatabase db = Lettings();
  db.Without(GetParam());
  ASSERT_NO_FATAL_FAILURE(StartedDatabaseTest::Start(db));

  const ReadOutcome load = LoadAnalysisContext(database(), context_);

  EXPECT_FALSE(load.read());
  EXPECT_EQ(UnreadTable(load), GetParam());
  EXPECT_THAT(messages(), SizeIs(1));
}

INSTANTIATE_TEST_SUITE_P(Tables, ContextLoadingTest, ::testing::Values("options", "glcodes"));

TEST_F(ExplanationTest, ContextIsTheChecks) {
  PropertyDatabase db = Lettings();
  db.Group("O'X", true).Group(kNull, true);
  Start(db);
  EXPECT_EQ(context_.RentGroup, "RENT");
  EXPECT_EQ(context_.PECGroups, "('xcvdfgsdfs','SVC','O''X','')");
}

}  // namespace
}  // namespace arrevance
