/*
 * Checks how AllocatePayments spreads rent and extra receipts over a RentSchedule, and how
 * SumBalances adds up the outcome. Build turns whole-unit test data into a schedule,
 * AllocatePayments fills its slots in place, and the slots are then compared with hand-worked
 * tables or with a sum identity. Slot 0 takes the receipts when there are no periods and stays out
 * of the sum; periods are counted from slot 1. Separate tests cover the returned surplus, the
 * fields allocation leaves alone, overflow, reuse after Reset and long schedules.
 */
#include "analysis/allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/program_error.h"

namespace arrevance {
namespace {

Money Units(std::int64_t units) { return Money::FromInteger(units); }

// Division by kScale drops any fraction, so this suits only amounts known to be whole units, as in
// the tables.
std::vector<std::int64_t> ToUnits(const std::vector<Money>& amounts) {
  std::vector<std::int64_t> units;
  for (Money m : amounts) units.push_back(m.scaled() / Money::kScale);
  return units;
}

// Figures in whole units. extra_charges may be negative; the tables keep rent_due at zero or more.
struct Period {
  std::int64_t rent_due;
  std::int64_t extra_charges;
};

// One allocation, in whole units. paid and extra_paid list every slot from
// 0 to n; balance lists slots 1 to n.
struct Case {
  const char* name;
  std::vector<Period> periods;
  std::int64_t rent_receipts;
  // When true, rent left after the rent pass pays the extra charges and extra_receipts is ignored,
  // which is why one row can pass 999 without effect.
  bool rent_group_pays_extras;
  std::int64_t extra_receipts;
  std::vector<std::int64_t> paid;
  std::vector<std::int64_t> extra_paid;
  std::vector<std::int64_t> balance;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Lays the periods end to end, 31 days each with both end days included: the first runs from 39448
// to 39478 and the second starts at 39479.
RentSchedule Build(const std::vector<Period>& periods) {
  RentSchedule schedule;
  double day = 39448;  // 1 January 2008
  for (const Period& p : periods) {
    RentPeriod& slot = schedule.Append();
    slot.period_from = OleDate{day};
    slot.period_to = OleDate{day + 30};
    slot.rent_due = Units(p.rent_due);
    slot.extra_charges = Units(p.extra_charges);
    day += 31;
  }
  return schedule;
}

// In each row a period's balance is rent_due + extra_charges - paid - extra_paid. In the row where
// part payment stops in the middle, 150 of rent gives 100, 50, 0 and 15 of extra receipts gives
// 10, 5, 0, so the balances are 0, 110 - 55 = 55 and 110. A new row needs one more entry in paid
// and extra_paid than in balance.
const Case kCases[] = {
    {"no periods: receipts land on slot 0", {}, 100, false, 30, {100}, {30}, {}},
    {"no periods, rent group pays extras: rent on slot 0, extra receipts unused", {}, 100, true, 30, {100}, {0}, {}},
    {"no receipts: each balance is rent due plus extra charges",
     {{100, 10}, {200, 0}, {50, 20}},
     0,
     false,
     0,
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     {110, 200, 70}},
    {"no receipts, rent group pays extras",
     {{100, 10}, {200, 0}, {50, 20}},
     0,
     true,
     0,
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     {110, 200, 70}},
    {"negative extra charge takes from an empty rent remainder, the rest goes to the last paid",
     {{100, -5}, {100, 0}},
     0,
     true,
     0,
     {0, 0, 5},
     {0, -5, 0},
     {100, 95}},
    {"negative rent receipts sit whole on period 1",
     {{100, 0}, {100, 0}},
     -30,
     false,
     0,
     {0, -30, 0},
     {0, 0, 0},
     {130, 100}},
    {"negative rent receipts sit whole on period 1, rent group pays extras",
     {{100, 10}, {100, 10}},
     -30,
     true,
     0,
     {0, -30, 0},
     {0, 0, 0},
     {140, 110}},
    {"rent receipts beyond all rent due: the excess goes on the last paid",
     {{100, 10}, {100, 10}},
     250,
     false,
     20,
     {0, 100, 150},
     {0, 10, 10},
     {0, -50}},
    {"positive remainder passes a period with no rent due",
     {{0, 0}, {100, 0}},
     60,
     false,
     0,
     {0, 0, 60},
     {0, 0, 0},
     {0, 40}},
    {"negative extra receipts skip periods without extra charges; rent does not skip",
     {{0, 0}, {0, 0}, {20, 20}},
     -10,
     false,
     -10,
     {0, -10, 0, 0},
     {0, 0, 0, -10},
     {10, 0, 50}},
    {"a negative extra charge is not made positive: the remainder grows",
     {{50, -5}, {50, 12}},
     0,
     false,
     10,
     {0, 0, 0},
     {0, -5, 15},
     {50, 47}},
    {"rent group pays extras: leftover rent pays extras, the rest goes to the last paid",
     {{100, 10}, {100, 10}},
     250,
     true,
     999,
     {0, 100, 130},
     {0, 10, 10},
     {0, -30}},
    {"rent group pays no extras: surpluses go to the last paid and extra paid",
     {{100, 10}, {100, 10}},
     250,
     false,
     50,
     {0, 100, 150},
     {0, 10, 40},
     {0, -80}},
    {"a remainder equal to a period's figure settles it and ends the pass",
     {{50, 10}, {50, -5}, {50, 20}},
     0,
     false,
     10,
     {0, 0, 0, 0},
     {0, 10, 0, 0},
     {50, 45, 70}},
    {"a remainder equal to the rent due ends the rent pass",
     {{100, 0}, {0, 0}, {100, 0}},
     100,
     false,
     0,
     {0, 100, 0, 0},
     {0, 0, 0, 0},
     {0, 0, 100}},
    {"part payment stops in the middle",
     {{100, 10}, {100, 10}, {100, 10}},
     150,
     false,
     15,
     {0, 100, 50, 0},
     {0, 10, 5, 0},
     {0, 55, 110}},
    {"part payment stops in the middle, rent group pays extras",
     {{100, 10}, {100, 10}, {100, 10}},
     315,
     true,
     0,
     {0, 100, 100, 100},
     {0, 10, 5, 0},
     {0, 5, 10}},
    {"extra pass skips zero periods when the rent group pays extras",
     {{100, 0}, {100, 0}, {100, 30}},
     320,
     true,
     0,
     {0, 100, 100, 100},
     {0, 0, 0, 20},
     {0, 0, 10}},
};

class AllocationCaseTest : public ::testing::TestWithParam<Case> {};

// The rows also pin down where a pass stops. With extra receipts of 10 against charges of 10, -5
// and 20, period 1 uses up the remainder and the -5 is not reached, so period 2 keeps a balance of
// 45. With charges of -5 and 12 the remainder grows to 15, pays 12, and the last 3 goes on top of
// period 2, giving 15.
TEST_P(AllocationCaseTest, AllocatesInOrder) {
  const Case& c = GetParam();
  RentSchedule schedule = Build(c.periods);
  AllocatePayments(schedule, Units(c.rent_receipts), c.rent_group_pays_extras, Units(c.extra_receipts));

  std::vector<Money> paid, extra_paid, balance;
  // period_count leaves slot 0 out, hence the <=. With no periods the loop still reads slot 0, and
  // balance stays empty.
  for (std::size_t i = 0; i <= schedule.period_count(); ++i) {
    paid.push_back(schedule[i].paid);
    extra_paid.push_back(schedule[i].extra_charges_paid);
    if (i > 0) balance.push_back(schedule[i].balance);
  }
  EXPECT_EQ(ToUnits(paid), c.paid);
  EXPECT_EQ(ToUnits(extra_paid), c.extra_paid);
  EXPECT_EQ(ToUnits(balance), c.balance);
  EXPECT_EQ(schedule[0].balance, Money::Zero()) << "slot 0 has no balance";

  // The tables' balances also sum as the identity says.
  std::int64_t expected_sum = 0;
  for (std::int64_t b : c.balance) expected_sum += b;
  EXPECT_EQ(SumBalances(schedule), Units(expected_sum));
}

// Test names may hold only letters, digits and underscores, so the descriptive case names can't be
// used. The number is the row's position from 0, and a row inserted in the middle renumbers those
// after it.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); }

INSTANTIATE_TEST_SUITE_P(Table, AllocationCaseTest, ::testing::ValuesIn(kCases), CaseName);

// What is left over is what the surplus step adds to the last slot, rent
// and extra charges apart.
TEST(AllocationTest, ReturnsWhatWasLeftOverForTheLastSlot) {
  struct SurplusCase {
    const char* name;
    std::vector<Period> periods;
    std::int64_t rent_receipts;
    bool rent_group_pays_extras;
    std::int64_t extra_receipts;
    std::int64_t rent_surplus;
    std::int64_t extra_surplus;
  };
  // In the row with 245 of rent, 200 pays rent and 20 pays extra charges, leaving 25 as rent
  // surplus; the 99 plays no part. In the negative row, 10 - (-5) leaves 15.
  const SurplusCase cases[] = {
      {"everything settled exactly", {{100, 10}, {100, 10}}, 200, false, 20, 0, 0},
      {"part paid", {{100, 10}, {100, 10}}, 150, false, 5, 0, 0},
      {"rent and extra receipts both over", {{100, 10}, {100, 10}}, 230, false, 27, 30, 7},
      {"rent group pays extras: the rest counts as rent", {{100, 10}, {100, 10}}, 245, true, 99, 25, 0},
      {"negative extra charge raises the remainder", {{100, -5}}, 100, false, 10, 0, 15},
      {"no periods: everything", {}, 100, false, 30, 100, 30},
  };
  for (const SurplusCase& c : cases) {
    RentSchedule schedule = Build(c.periods);
    const AllocationSurplus surplus =
        AllocatePayments(schedule, Units(c.rent_receipts), c.rent_group_pays_extras, Units(c.extra_receipts));
    EXPECT_EQ(surplus.rent, Units(c.rent_surplus)) << c.name;
    EXPECT_EQ(surplus.extra_charges, Units(c.extra_surplus)) << c.name;
  }
}

TEST(AllocationTest, DatesAndCreditAreLeftAlone) {
  RentSchedule schedule = Build({{100, 0}, {50, 0}});
  // Set before allocating, to show that the flag survives and that the balance of 50 is worked out
  // as for any other period.
  schedule[2].credit = true;
  AllocatePayments(schedule, Units(40), false, Money::Zero());
  EXPECT_EQ(schedule[1].period_from, OleDate{39448});
  EXPECT_EQ(schedule[2].period_to, OleDate{39479 + 30});
  EXPECT_FALSE(schedule[1].credit);
  EXPECT_TRUE(schedule[2].credit);
  EXPECT_EQ(schedule[2].balance, Units(50));
}

// The 999 on slot 0 must not show up in the sum, with or without periods after it.
TEST(AllocationTest, SumBalancesLeavesSlotZeroOut) {
  RentSchedule schedule;
  EXPECT_EQ(SumBalances(schedule), Money::Zero());
  schedule[0].balance = Units(999);
  EXPECT_EQ(SumBalances(schedule), Money::Zero());
  schedule.Append().balance = Units(7);
  schedule.Append().balance = Units(-2);
  EXPECT_EQ(SumBalances(schedule), Units(5));
}

TEST(AllocationTest, OverflowIsReportedNotWrapped) {
  RentSchedule schedule;
  schedule.Append().rent_due = Money::Max();
  schedule.Append().rent_due = Money::Max();
  // Must not throw: each balance is exactly Money::Max() and still fits. Only adding the two
  // together overflows.
  AllocatePayments(schedule, Money::Zero(), false, Money::Zero());
  EXPECT_THROW(SumBalances(schedule), OverflowError);

  RentSchedule charges;
  RentPeriod& period = charges.Append();
  period.rent_due = Money::Max();
  period.extra_charges = Units(1);
  // Here a single period is too large, Max plus 1, so the error already comes from
  // AllocatePayments.
  EXPECT_THROW(AllocatePayments(charges, Money::Zero(), false, Money::Zero()), OverflowError);
}

TEST(AllocationTest, ResetKeepsStorageAndClearsSlotZero) {
  RentSchedule schedule;
  AllocatePayments(schedule, Units(100), false, Units(5));
  // With no periods the receipts land on slot 0. Asserting this first makes sure Reset has
  // something to clear.
  ASSERT_EQ(schedule[0].paid, Units(100));
  schedule.Reset();
  EXPECT_EQ(schedule[0].paid, Money::Zero());
  EXPECT_EQ(schedule[0].extra_charges_paid, Money::Zero());

  for (int i = 0; i < 1000; ++i) schedule.Append().rent_due = Units(1);
  // Kept only to compare addresses, never read through.
  const RentPeriod* storage = &schedule[0];
  schedule.Reset();
  EXPECT_EQ(schedule.period_count(), 0u);
  for (int i = 0; i < 1000; ++i) schedule.Append().rent_due = Units(2);
  EXPECT_EQ(&schedule[0], storage) << "refilling to the earlier length must not reallocate";
  EXPECT_EQ(schedule[1000].rent_due, Units(2));
  EXPECT_EQ(schedule[1].paid, Money::Zero());
}

TEST(AllocationTest, TakesMoreThan32766Periods) {
  RentSchedule schedule;
  // Above 32767, the largest signed 16-bit value, so a slot index of that width could not reach
  // the end.
  const std::size_t n = 40000;
  for (std::size_t i = 0; i < n; ++i) {
    RentPeriod& period = schedule.Append();
    period.rent_due = Units(10);
    period.extra_charges = Units(1);
  }
  // Rent covers 39999 periods in full and leaves 4 for the last, while extra receipts match the
  // 40000 charges exactly. The last balance is 10 + 1 - 4 - 1 = 6, and as the others are zero it
  // is also the sum.
  AllocatePayments(schedule, Units(10 * 39999 + 4), false, Units(40000));
  EXPECT_EQ(schedule.period_count(), n);
  EXPECT_EQ(schedule[39999].paid, Units(10));
  EXPECT_EQ(schedule[40000].paid, Units(4));
  EXPECT_EQ(schedule[40000].extra_charges_paid, Units(1));
  EXPECT_EQ(schedule[40000].balance, Units(6));
  EXPECT_EQ(SumBalances(schedule), Units(6));
}

// For a schedule with at least one period, the balances add up to all rent
// due and extra charges less the receipts that count.
TEST(AllocationTest, SumBalancesIdentityHoldsForRandomSchedules) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937_64 random(39448);
  // low and high are in ten-thousandths of a unit. Two draws in four are cut to whole cents: 12345
  // becomes 12300, or 1.23 units.
  auto amount = [&](std::int64_t low, std::int64_t high) {
    std::uniform_int_distribution<std::int64_t> pick(low, high);
    // Mostly cents, sometimes ten-thousandths, sometimes exactly zero.
    switch (random() % 4) {
      case 0: return Money::Zero();
      case 1: return Money::FromScaled(pick(random));
      default: return Money::FromScaled(pick(random) / 100 * 100);
    }
  };
  RentSchedule schedule;
  for (int round = 0; round < 3000; ++round) {
    // One schedule serves all rounds, so figures surviving from a longer earlier round would upset
    // the sum.
    schedule.Reset();
    // At least one period, because otherwise the receipts would sit on slot 0, outside the sum,
    // and the identity would not hold.
    const int n = 1 + static_cast<int>(random() % 40);
    Money charged;
    for (int i = 0; i < n; ++i) {
      RentPeriod& period = schedule.Append();
      period.rent_due = amount(0, 20'000'000);
      period.extra_charges = amount(-1'000'000, 5'000'000);
      charged += period.rent_due + period.extra_charges;
    }
    // Up to 60,000 units against at most 2,000 of rent due per period, so both part payment and
    // surplus can occur. Negative receipts are drawn too.
    const Money rentReceipts = amount(-5'000'000, 600'000'000);
    const Money extraReceipts = amount(-1'000'000, 100'000'000);
    const bool rentGroupPaysExtras = random() % 2 == 0;
    AllocatePayments(schedule, rentReceipts, rentGroupPaysExtras, extraReceipts);

    Money expected = charged - rentReceipts;
    // Extra receipts count only when the rent group does not pay the extra charges.
    if (!rentGroupPaysExtras) expected -= extraReceipts;
    // Stops at the first failing round and prints its inputs.
    ASSERT_EQ(SumBalances(schedule), expected)
        << "round " << round << ", n " << n << ", rent " << rentReceipts.ToText('.') << ", extra "
        << extraReceipts.ToText('.') << ", pays extras " << rentGroupPaysExtras;
  }
}

}  // namespace
}  // namespace arrevance
