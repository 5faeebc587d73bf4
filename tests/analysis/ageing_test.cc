// The ageing of arrears: schedules laid out by hand show where the credit
// goes and where each age falls; written databases show the ageing taken
// from the check's own schedules, the names of the tenancy table, and, over
// a random portfolio, buckets that add up to every calculated owing.
#include "analysis/ageing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/tenancy_details.h"
#include "analysis/variance_check.h"
#include "base/program_error.h"
#include "tests/support/property_database.h"
#include "tests/support/started_database_test.h"
#include "tools/jetwriter/jet_types.h"

namespace arrevance {
namespace {

using test_support::Cell;
using test_support::Day;
using test_support::kNull;
using test_support::PeriodRow;
using test_support::PropertyDatabase;

Money M(const char* text) { return Money::FromText(text, '.'); }

// Day 0 is 2024-01-01, as Day() of the written databases.
constexpr std::int64_t kDay0 = 45292;
AgeingDay On(int day) { return AgeingDay{kDay0 + day}; }

// A schedule of periods starting on the given days with the given
// balances, as an allocation would leave them.
struct Slot {
  std::optional<int> from_day;  // none: period_from was Null
  const char* balance;
};
RentSchedule ScheduleOf(const std::vector<Slot>& slots) {
  RentSchedule schedule;
  for (const Slot& slot : slots) {
    RentPeriod& period = schedule.Append();
    period.period_from = OleDate{slot.from_day ? static_cast<double>(kDay0 + *slot.from_day) : 0.0};
    period.balance = M(slot.balance);
    if (!slot.from_day) schedule.MarkLastUndated();
  }
  return schedule;
}

Money Sum(const RentSchedule& schedule) { return SumBalances(schedule); }

TEST(AgeScheduleTest, CreditIsSetAgainstTheOldestBalancesFirst) {
  // An overpaid second period and a surplus on the last: 50 of credit,
  // which settles half the oldest period.
  const RentSchedule schedule = ScheduleOf({{0, "100"}, {31, "-30"}, {62, "50"}, {93, "-20"}});
  const TenancyAgeing ageing = AgeSchedule(schedule, Sum(schedule), On(100), AgeingLimits());
  EXPECT_EQ(ageing.calculated_owing, M("100"));
  EXPECT_EQ(ageing.buckets, (std::vector<Money>{M("0"), M("50"), M("0"), M("50")}));
  EXPECT_EQ(ageing.not_yet_due, M("0"));
  EXPECT_EQ(ageing.oldest_unpaid_from, On(0));
  EXPECT_EQ(ageing.days_in_arrears, 100);

  // Credit beyond the oldest balance settles it and goes on to the next,
  // which becomes the oldest unpaid.
  const RentSchedule settled = ScheduleOf({{0, "30.0001"}, {40, "70"}, {70, "-50.0001"}});
  const TenancyAgeing later = AgeSchedule(settled, Sum(settled), On(75), AgeingLimits());
  EXPECT_EQ(later.buckets, (std::vector<Money>{M("0"), M("50"), M("0"), M("0")}));
  EXPECT_EQ(later.oldest_unpaid_from, On(40));
  EXPECT_EQ(later.days_in_arrears, 35);
}

// The arrears as the plain rule states them: every negative balance summed
// into one credit, set against the positive balances oldest first. Throws
// OverflowError where that credit leaves the range of Money.
TenancyArrears OldestFirstArrears(const RentSchedule& schedule, Money calculated_owing) {
  TenancyArrears arrears;
  arrears.calculated_owing = calculated_owing;
  if (calculated_owing <= Money::Zero()) return arrears;
  Money credit;
  for (const RentPeriod& period : schedule.periods()) {
    if (period.balance < Money::Zero()) credit -= period.balance;
  }
  const std::span<const std::size_t> undated = schedule.undated_slots();
  std::size_t next_undated = 0;
  for (std::size_t slot = 1; slot <= schedule.period_count(); ++slot) {
    const bool is_undated = next_undated < undated.size() && undated[next_undated] == slot;
    if (is_undated) ++next_undated;
    const RentPeriod& period = schedule[slot];
    if (period.balance <= Money::Zero()) continue;
    Money unpaid = period.balance;
    if (credit > Money::Zero()) {
      const Money applied = credit < unpaid ? credit : unpaid;
      credit -= applied;
      unpaid -= applied;
      if (unpaid == Money::Zero()) continue;
    }
    arrears.unpaid.push_back({is_undated ? std::nullopt : DayOfStoredDate(period.period_from), unpaid});
  }
  return arrears;
}

// ArrearsOf reads the schedule from the newest period back; the plain rule
// sets the credit against the oldest first. Both must leave the same
// periods unpaid by the same amounts: credit that ends exactly on a period,
// on none, beyond all but the newest, Null first days among them, zero
// balances, 0.0001, and balances near the largest Money.
TEST(AgeScheduleTest, FromTheNewestBackLeavesWhatTheCreditLeaves) {
  auto expect_same = [](const RentSchedule& schedule, const std::string& what) {
    const Money owing = SumBalances(schedule);
    const TenancyArrears plain = OldestFirstArrears(schedule, owing);
    const TenancyArrears fast = ArrearsOf(schedule, owing);
    EXPECT_EQ(fast.calculated_owing, plain.calculated_owing) << what;
    ASSERT_EQ(fast.unpaid.size(), plain.unpaid.size()) << what;
    for (std::size_t i = 0; i < plain.unpaid.size(); ++i) {
      EXPECT_EQ(fast.unpaid[i].from, plain.unpaid[i].from) << what << " #" << i;
      EXPECT_EQ(fast.unpaid[i].unpaid, plain.unpaid[i].unpaid) << what << " #" << i;
    }
  };
  const std::vector<std::vector<Slot>> cases = {
      {},
      {{0, "0"}},
      {{0, "0.0001"}},
      {{0, "100"}, {31, "-30"}, {62, "50"}, {93, "-20"}},
      {{0, "30"}, {31, "70"}, {62, "-30"}},
      {{0, "30"}, {31, "70"}, {62, "-30.0001"}},
      {{0, "30"}, {31, "70"}, {62, "-99.9999"}},
      {{0, "30"}, {31, "70"}, {62, "-100"}},
      {{0, "-5"}, {std::nullopt, "10"}, {31, "0"}, {std::nullopt, "10"}, {62, "-0.0001"}},
      {{std::nullopt, "922337203685477.5807"}, {0, "-922337203685477.5806"}},
      {{0, "922337203685477.5807"}},
      {{0, "-922337203685477"}, {31, "922337203685477.5807"}, {62, "0.0001"}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) expect_same(ScheduleOf(cases[c]), "case " + std::to_string(c));

  std::mt19937_64 random(20261219);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 2000; ++round) {
    RentSchedule schedule;
    for (int p = between(0, 12); p > 0; --p) {
      RentPeriod& period = schedule.Append();
      period.period_from = OleDate{static_cast<double>(kDay0 + between(-100, 100))};
      // Few distinct amounts, so that sums often end exactly on a period.
      period.balance = Money::FromScaled(std::int64_t{between(-4, 6)} * 250000 + (between(0, 5) == 0 ? 1 : 0));
      if (between(0, 8) == 0) schedule.MarkLastUndated();
    }
    expect_same(schedule, "round " + std::to_string(round));
  }
}

// A credit that alone leaves the range of Money while every running total
// fits (only a damaged file holds such amounts): the check's figure is
// sound, and so are its arrears, for the aged report and an explanation
// alike, where summing the credit first would fail.
TEST(AgeScheduleTest, ACreditBeyondTheRangeOfMoneyStillAges) {
  const RentSchedule schedule = ScheduleOf(
      {{0, "922337203685477.5807"}, {31, "-922337203685477.5808"}, {62, "922337203685477.5807"}, {93, "0.0001"}});
  const Money owing = SumBalances(schedule);
  ASSERT_EQ(owing, M("922337203685477.5807"));
  EXPECT_THROW((void)OldestFirstArrears(schedule, owing), OverflowError);
  const TenancyArrears arrears = ArrearsOf(schedule, owing);
  ASSERT_EQ(arrears.unpaid.size(), 2u);
  EXPECT_EQ(arrears.unpaid[0].from, On(62));
  EXPECT_EQ(arrears.unpaid[0].unpaid, M("922337203685477.5806"));
  EXPECT_EQ(arrears.unpaid[1].from, On(93));
  EXPECT_EQ(arrears.unpaid[1].unpaid, M("0.0001"));
  const TenancyAgeing ageing = AgeSchedule(schedule, owing, On(100), AgeingLimits());
  EXPECT_EQ(ageing.oldest_unpaid_from, On(62));
}

TEST(AgeScheduleTest, EachAgeFallsInItsBucket) {
  struct Case {
    int age;            // days from the period's first day to the as-of day
    int bucket;         // -1: not yet due
    std::int64_t days;  // days_in_arrears
  };
  const Case cases[] = {{-1, -1, 0}, {0, 0, 0},   {30, 0, 30}, {31, 1, 31},    {60, 1, 60},
                        {61, 2, 61}, {90, 2, 90}, {91, 3, 91}, {4000, 3, 4000}};
  for (const Case& c : cases) {
    const RentSchedule schedule = ScheduleOf({{0, "12.5"}});
    const TenancyAgeing ageing = AgeSchedule(schedule, Sum(schedule), On(c.age), AgeingLimits());
    std::vector<Money> expected(4, Money::Zero());
    if (c.bucket >= 0) expected[static_cast<std::size_t>(c.bucket)] = M("12.5");
    EXPECT_EQ(ageing.buckets, expected) << "age " << c.age;
    EXPECT_EQ(ageing.not_yet_due, c.bucket < 0 ? M("12.5") : M("0")) << "age " << c.age;
    EXPECT_EQ(ageing.days_in_arrears, c.days) << "age " << c.age;
  }
}

TEST(AgeScheduleTest, TimeOfDayDoesNotAge) {
  // 2024-01-31 23:00 is 30 days before 2024-03-01 less an hour: the date
  // parts count, 30 days, not 29.
  RentSchedule schedule;
  RentPeriod& period = schedule.Append();
  period.period_from = OleDate{static_cast<double>(kDay0 + 30) + 23.0 / 24.0};
  period.balance = M("10");
  const TenancyAgeing ageing = AgeSchedule(schedule, Sum(schedule), On(60), AgeingLimits());
  EXPECT_EQ(ageing.days_in_arrears, 30);
  EXPECT_EQ(ageing.buckets[0], M("10"));

  // Before 1899-12-30 the fraction still counts forward: -1.25 is
  // 1899-12-29 06:00, one day before day 0.
  RentSchedule early;
  RentPeriod& old = early.Append();
  old.period_from = OleDate{-1.25};
  old.balance = M("1");
  const TenancyAgeing aged = AgeSchedule(early, Sum(early), AgeingDay{0}, AgeingLimits());
  EXPECT_EQ(aged.days_in_arrears, 1);
}

TEST(AgeScheduleTest, DatesAtTheEdgesOfTheRange) {
  // 100-01-01 and 9999-12-31, the dates the reader accepts, and a stored
  // value that is no date at all (a damaged field read as NaN).
  const double first = static_cast<double>(AgeingDayOf(100, 1, 1)->ole_day);
  const double last = static_cast<double>(AgeingDayOf(9999, 12, 31)->ole_day);
  RentSchedule schedule;
  for (const double day : {first, last, std::nan("")}) {
    RentPeriod& period = schedule.Append();
    period.period_from = OleDate{day};
    period.balance = M("1");
  }
  const TenancyAgeing ageing = AgeSchedule(schedule, Sum(schedule), On(0), AgeingLimits());
  EXPECT_EQ(ageing.buckets, (std::vector<Money>{M("0"), M("0"), M("0"), M("2")}));
  EXPECT_EQ(ageing.not_yet_due, M("1"));
  EXPECT_EQ(ageing.days_in_arrears, kDay0 - AgeingDayOf(100, 1, 1)->ole_day);
  EXPECT_TRUE(ageing.undated_unpaid);
  EXPECT_EQ(AgeingDayText(*ageing.oldest_unpaid_from), "0100-01-01");
}

TEST(AgeScheduleTest, APeriodWithoutAFirstDayCountsAsOldest) {
  const RentSchedule schedule = ScheduleOf({{std::nullopt, "40"}, {10, "60"}});
  const TenancyAgeing ageing = AgeSchedule(schedule, Sum(schedule), On(15), AgeingLimits());
  EXPECT_TRUE(ageing.undated_unpaid);
  EXPECT_EQ(ageing.buckets, (std::vector<Money>{M("60"), M("0"), M("0"), M("40")}));
  EXPECT_EQ(ageing.oldest_unpaid_from, std::nullopt);
  EXPECT_EQ(ageing.days_in_arrears, 0);

  // Settled by credit, it is not unpaid and earns no note.
  const RentSchedule paid = ScheduleOf({{std::nullopt, "40"}, {10, "60"}, {20, "-40"}});
  const TenancyAgeing settled = AgeSchedule(paid, Sum(paid), On(15), AgeingLimits());
  EXPECT_FALSE(settled.undated_unpaid);
  EXPECT_EQ(settled.oldest_unpaid_from, On(10));
}

TEST(AgeScheduleTest, CreditAndNothingOwedHaveNoBuckets) {
  const RentSchedule credit = ScheduleOf({{0, "100"}, {30, "-150.25"}});
  const TenancyAgeing in_credit = AgeSchedule(credit, Sum(credit), On(100), AgeingLimits());
  EXPECT_TRUE(in_credit.InCredit());
  EXPECT_EQ(in_credit.Credit(), M("50.25"));
  EXPECT_EQ(in_credit.buckets, std::vector<Money>(4, Money::Zero()));
  EXPECT_EQ(in_credit.oldest_unpaid_from, std::nullopt);

  const RentSchedule empty;
  const TenancyAgeing nothing = AgeSchedule(empty, Sum(empty), On(0), AgeingLimits());
  EXPECT_FALSE(nothing.InArrears());
  EXPECT_FALSE(nothing.InCredit());
}

TEST(AgeingLimitsTest, ParsesAscendingWholeDays) {
  struct Case {
    const char* text;
    std::vector<std::int64_t> limits;  // empty: refused
  };
  const Case cases[] = {
      {"30,60,90", {30, 60, 90}},
      {"7", {7}},
      {"0,1", {0, 1}},
      {"1,2,3,4", {1, 2, 3, 4}},
      {"1,2,3,4,5", {}},
      {"30,30", {}},
      {"60,30", {}},
      {"3.5", {}},
      {"", {}},
      {"30,", {}},
      {",30", {}},
      {"-5", {}},
      {" 30", {}},
      {"30 ,60", {}},
      {"1000000", {}},
      {"99999999999999999999", {}},
  };
  for (const Case& c : cases) {
    const std::optional<AgeingLimits> parsed = AgeingLimits::Parse(c.text);
    if (c.limits.empty()) {
      EXPECT_FALSE(parsed.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(std::vector<std::int64_t>(parsed->limits().begin(), parsed->limits().end()), c.limits) << c.text;
  }
}

TEST(AgeingLimitsTest, NamesItsBuckets) {
  const AgeingLimits standard;
  EXPECT_EQ(standard.BucketColumn(0), "days_0_30");
  EXPECT_EQ(standard.BucketColumn(1), "days_31_60");
  EXPECT_EQ(standard.BucketColumn(2), "days_61_90");
  EXPECT_EQ(standard.BucketColumn(3), "days_91_plus");
  EXPECT_EQ(standard.BucketLabel(3), "91+");
  const AgeingLimits weeks = *AgeingLimits::Parse("7,14");
  EXPECT_EQ(weeks.bucket_count(), 3U);
  EXPECT_EQ(weeks.BucketLabel(1), "8-14");
  EXPECT_EQ(weeks.BucketOf(14), 1U);
  EXPECT_EQ(weeks.BucketOf(15), 2U);
}

TEST(AgeingDayTest, ReadsOnlyRealDatesInTheirOneForm) {
  EXPECT_EQ(ParseAgeingDay("2024-01-01"), On(0));
  EXPECT_EQ(ParseAgeingDay("1899-12-30"), AgeingDay{0});
  EXPECT_EQ(ParseAgeingDay("1899-12-29"), AgeingDay{-1});
  EXPECT_TRUE(ParseAgeingDay("2024-02-29").has_value());
  EXPECT_TRUE(ParseAgeingDay("9999-12-31").has_value());
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-2-29", "24-02-29", "2024/02/29",
                          "2024-02-29x", "", "today", "0099-12-31", "+024-01-01"}) {
    EXPECT_FALSE(ParseAgeingDay(bad).has_value()) << bad;
  }
  EXPECT_EQ(AgeingDayText(On(59)), "2024-02-29");
  EXPECT_EQ(AgeingDayText(AgeingDay{-1}), "1899-12-29");
}

// The ageing taken from the check's own run.
class AgeingRunTest : public test_support::StartedDatabaseTest {
 protected:
  AgeingReport Age(const PropertyDatabase& db, AgeingDay as_of, const AgeingLimits& limits = AgeingLimits()) {
    Start(db);
    AgeingCollector collector;
    const VarianceCheckResult result = RunVarianceCheck(database(), context_, nullptr, &collector);
    EXPECT_TRUE(result.completed()) << result.report;
    checks_ = result.checks;
    EXPECT_TRUE(ReadTenantNames(database(), collector.collected()).read());
    return AgeCollected(collector.collected(), as_of, limits);
  }
  std::vector<TenancyCheck> checks_;
};

PropertyDatabase Lettings() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false).Group("SVC", true);
  return db;
}

TEST_F(AgeingRunTest, AgesTheCheckedSchedulesInTheTenancyOrder) {
  PropertyDatabase db = Lettings();
  // T2 owes three months of 100 and has paid 150: the oldest month is
  // settled and half of the second.
  db.Tenancy("T2").Period("T2", Day(0), "100", "0", "0", "0").Period("T2", Day(31), "100", "0", "0", "0");
  db.Period("T2", Day(60), "100", "0", "0", "0").Receipt("T2", "RENT", "150");
  // T1 has overpaid; T3 owes nothing; T4 is closed.
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "0", "0").Receipt("T1", "RENT", "120.5");
  db.Tenancy("T3").Period("T3", Day(0), "100", "0", "100", "0").Receipt("T3", "RENT", "100");
  db.Tenancy("T4", true).Period("T4", Day(0), "100", "0", "0", "0");
  const AgeingReport report = Age(db, On(70));
  EXPECT_FALSE(report.has_tenant_names);
  ASSERT_EQ(report.arrears.size(), 1U);
  const TenancyAgeing& t2 = report.arrears[0];
  EXPECT_EQ(t2.reference, "T2");
  EXPECT_EQ(t2.buckets, (std::vector<Money>{M("100"), M("50"), M("0"), M("0")}));
  EXPECT_EQ(t2.oldest_unpaid_from, On(31));
  EXPECT_EQ(t2.days_in_arrears, 39);
  EXPECT_EQ(t2.tenant_name, "");
  ASSERT_EQ(report.credits.size(), 1U);
  EXPECT_EQ(report.credits[0].reference, "T1");
  EXPECT_EQ(report.credits[0].Credit(), M("20.5"));
  EXPECT_EQ(report.totals.calculated_owing, M("150"));
  EXPECT_EQ(report.totals.credit, M("20.5"));
  EXPECT_EQ(AgeingSummaryLine(report, '.'),
            "Aged 1 tenancies in arrears as of 2024-03-11: total 150; 1 in credit: total 20.5.");
}

TEST_F(AgeingRunTest, TakesTheNamesTheTenancyTableKeeps) {
  PropertyDatabase db = Lettings();
  db.ReplaceColumns("tenancy", {jetwriter::TextColumn("reference", 20), jetwriter::TextColumn("tenant_name", 50),
                                jetwriter::BooleanColumn("closed_yn")});
  db.Row("tenancy", {"A1", "Ann Example", false}).Row("tenancy", {"B2", kNull, false});
  db.Row("tenancy", {"A1", "Closed Twin", true});
  db.Period("A1", Day(0), "10", "0", "0", "0").Period("B2", Day(0), "20", "0", "0", "0");
  const AgeingReport report = Age(db, On(5));
  EXPECT_TRUE(report.has_tenant_names);
  ASSERT_EQ(report.arrears.size(), 2U);
  EXPECT_EQ(report.arrears[0].tenant_name, "Ann Example");
  EXPECT_EQ(report.arrears[1].tenant_name, "");
}

// The ageing keeps the names of the tenancies it ages alone: each must be
// the one the whole name table gives its reference, the first open row's
// name that is neither Null nor empty.
TEST_F(AgeingRunTest, NamesEachAgedTenancyAsTheWholeNameTableDoes) {
  PropertyDatabase db = Lettings();
  db.ReplaceColumns("tenancy", {jetwriter::TextColumn("reference", 20), jetwriter::TextColumn("tenant_name", 50),
                                jetwriter::BooleanColumn("closed_yn")});
  db.Row("tenancy", {"A1", kNull, false}).Row("tenancy", {"A1", "Ann Second", false});
  db.Row("tenancy", {"A1", "Ann Third", false}).Row("tenancy", {"B2", "", false});
  db.Row("tenancy", {"C3", "Closed Carl", true}).Row("tenancy", {"C3", "Open Carl", false});
  db.Row("tenancy", {"D4", "Dee Nothing Owed", false}).Row("tenancy", {"E5", "Eve Unaged", false});
  db.Period("A1", Day(0), "10", "0", "0", "0").Period("B2", Day(0), "20", "0", "0", "0");
  db.Period("C3", Day(0), "30", "0", "0", "0").Receipt("C3", "RENT", "45");
  db.Period("D4", Day(0), "5", "0", "5", "0").Receipt("D4", "RENT", "5");
  const AgeingReport report = Age(db, On(5));
  ASSERT_TRUE(report.has_tenant_names);
  const std::map<std::string, std::string> table = TenantNames(database());
  std::vector<std::string> named;
  for (const std::vector<TenancyAgeing>* ageings : {&report.arrears, &report.credits}) {
    for (const TenancyAgeing& ageing : *ageings) {
      const auto found = table.find(ageing.reference);
      EXPECT_EQ(ageing.tenant_name, found == table.end() ? "" : found->second) << ageing.reference;
      named.push_back(ageing.reference + "=" + ageing.tenant_name);
    }
  }
  // A1's three open rows are three tenancies checked, all in arrears.
  EXPECT_EQ(named,
            (std::vector<std::string>{"A1=Ann Second", "A1=Ann Second", "A1=Ann Second", "B2=", "C3=Open Carl"}));
}

TEST_F(AgeingRunTest, ANullFirstDayIsNotedAndCountedOldest) {
  PropertyDatabase db = Lettings();
  db.Tenancy("N1").Period("N1", PeriodRow{kNull, kNull, test_support::Cur("25"), test_support::Cur("0"),
                                          test_support::Cur("0"), test_support::Cur("0")});
  db.Period("N1", Day(0), "10", "0", "0", "0");
  const AgeingReport report = Age(db, On(1));
  ASSERT_EQ(report.arrears.size(), 1U);
  EXPECT_TRUE(report.arrears[0].undated_unpaid);
  EXPECT_EQ(report.arrears[0].buckets, (std::vector<Money>{M("10"), M("0"), M("0"), M("25")}));
  EXPECT_EQ(UndatedNote(report.arrears[0], report.limits),
            "N1: a rent period without a period_from (Null) is unpaid; it is counted in the oldest bucket (91+ "
            "days).");
}

TEST_F(AgeingRunTest, BucketsAddUpToEveryCalculatedOwingOfARandomPortfolio) {
  std::mt19937_64 random(20261219);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto amount = [&](int low, int high) {
    return std::to_string(between(low, high)) + "." + std::to_string(between(0, 9999));
  };
  PropertyDatabase db = Lettings();
  for (int t = 0; t < 300; ++t) {
    const std::string reference = "R" + std::to_string(t);
    db.Tenancy(reference.c_str());
    const int periods = between(0, 8);
    int day = between(-400, 200);
    for (int p = 0; p < periods; ++p) {
      // Equal first days, Null first days and Null amounts among them.
      if (between(0, 3) != 0) day += between(0, 40);
      const Cell from = between(0, 15) == 0 ? kNull : Day(day);
      const std::string rent = between(0, 10) == 0 ? "-" + amount(0, 50) : amount(0, 900);
      const std::string extra = amount(-20, 60);
      db.Period(reference.c_str(), PeriodRow{from, kNull, test_support::Cur(rent.c_str()),
                                             between(0, 20) == 0 ? kNull : test_support::Cur(extra.c_str()),
                                             test_support::Cur("0"), test_support::Cur("0")});
    }
    for (int r = between(0, 3); r > 0; --r) {
      db.Receipt(reference.c_str(), between(0, 2) == 0 ? "SVC" : "RENT", amount(-50, 2000).c_str());
    }
  }
  const AgeingReport report = Age(db, On(30), *AgeingLimits::Parse("15,45,120,365"));
  std::size_t aged = 0;
  for (const TenancyCheck& check : checks_) {
    if (check.calculated == Money::Zero()) continue;
    const std::vector<TenancyAgeing>& list = check.calculated > Money::Zero() ? report.arrears : report.credits;
    ASSERT_LT(aged, report.arrears.size() + report.credits.size());
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const TenancyAgeing& a) { return a.reference == check.reference; });
    ASSERT_NE(found, list.end()) << check.reference;
    ++aged;
    if (found->InCredit()) {
      EXPECT_EQ(found->Credit(), Money::Zero() - check.calculated) << check.reference;
      continue;
    }
    Money sum = found->not_yet_due;
    for (const Money bucket : found->buckets) {
      EXPECT_GE(bucket, Money::Zero()) << check.reference;
      sum += bucket;
    }
    EXPECT_EQ(sum, check.calculated) << check.reference;
  }
  EXPECT_EQ(aged, report.arrears.size() + report.credits.size());
  EXPECT_GT(report.arrears.size(), 50U);
  EXPECT_GT(report.credits.size(), 5U);
}

}  // namespace
}  // namespace arrevance
