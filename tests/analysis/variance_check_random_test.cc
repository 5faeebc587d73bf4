// The variance check against a plain recomputation: hundreds of tenancies
// generated at random are written to a database and checked, and the report
// is compared with one worked out here from the same generated rows.
//
// The recomputation leans on what the allocation guarantees for the whole
// tenancy: with at least one period, the calculated owing is every rent due
// (as a magnitude) and extra charge, less the rent receipts, less the other
// extra-charge receipts when the rent group does not itself pay extras;
// with no period it is 0. The recorded owing is the sum over the rows whose
// four amounts are all present.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/variance_check.h"
#include "tests/support/property_database.h"
#include "tests/support/started_database_test.h"

namespace arrevance {
namespace {

using test_support::Cell;
using test_support::Day;
using test_support::kNull;
using test_support::PeriodRow;
using test_support::PropertyDatabase;

using Scaled = std::int64_t;  // ten-thousandths

Cell CurrencyCell(std::optional<Scaled> amount) {
  if (!amount) return kNull;
  return jetwriter::Currency{*amount};
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

struct GeneratedPeriod {
  int day;
  std::optional<Scaled> rent_due, extra_charges, paid, extra_charges_paid;
};

struct GeneratedReceipt {
  std::string group;
  std::optional<Scaled> amount;
};

struct GeneratedTenancy {
  std::string reference;
  bool closed = false;
  std::vector<GeneratedPeriod> periods;
  std::vector<GeneratedReceipt> receipts;
};

struct GeneratedGroup {
  std::string code;
  bool pays_extra_charges;
};

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // An amount from low to high units with up to four decimals.
  Scaled Amount(int low, int high) {
    const Scaled units = Between(low, high);
    const Scaled fraction = Chance(0.5) ? 0 : Between(0, 9999);
    return units * 10000 + (units < 0 ? -fraction : fraction);
  }
  std::optional<Scaled> MaybeNull(Scaled amount, double null_chance) {
    if (Chance(null_chance)) return std::nullopt;
    return amount;
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Between(0, static_cast<int>(items.size()) - 1))];
  }

 private:
  std::mt19937_64 random_;
};

struct Scenario {
  std::string rent_group;
  std::vector<GeneratedGroup> groups;
  std::vector<GeneratedTenancy> tenancies;
};

class Model {
 public:
  explicit Model(const Scenario& scenario) : scenario_(scenario) {
    for (const GeneratedGroup& group : scenario.groups) {
      if (!group.pays_extra_charges) continue;
      extra_groups_.push_back(Lower(group.code));
      if (Lower(group.code) == Lower(scenario.rent_group)) rent_group_pays_extras_ = true;
    }
  }

  bool rent_group_pays_extras() const { return rent_group_pays_extras_; }

  Scaled Calculated(const GeneratedTenancy& tenancy) const {
    if (tenancy.periods.empty()) return 0;
    Scaled owing = 0;
    for (const GeneratedPeriod& period : tenancy.periods) {
      const Scaled rent = period.rent_due.value_or(0);
      owing += (rent < 0 ? -rent : rent) + period.extra_charges.value_or(0);
    }
    const std::string rent_group = Lower(scenario_.rent_group);
    for (const GeneratedReceipt& receipt : tenancy.receipts) {
      if (!receipt.amount) continue;
      const std::string group = Lower(receipt.group);
      if (group == rent_group) {
        owing -= *receipt.amount;
      } else if (!rent_group_pays_extras_ && IsExtraGroup(group)) {
        owing -= *receipt.amount;
      }
    }
    return owing;
  }

  static Scaled Stored(const GeneratedTenancy& tenancy) {
    Scaled owing = 0;
    for (const GeneratedPeriod& p : tenancy.periods) {
      if (p.rent_due && p.extra_charges && p.paid && p.extra_charges_paid) {
        owing += *p.rent_due + *p.extra_charges - *p.paid - *p.extra_charges_paid;
      }
    }
    return owing;
  }

  std::string Report() const {
    std::string report;
    for (const GeneratedTenancy& tenancy : scenario_.tenancies) {
      if (tenancy.closed) continue;
      const Scaled stored = Stored(tenancy);
      const Scaled calculated = Calculated(tenancy);
      if (stored == calculated) continue;
      report += tenancy.reference + " will change from " + Money::FromScaled(stored).ToText() + " owing to " +
                Money::FromScaled(calculated).ToText() + " owing.\r\n";
    }
    return report.empty() ? "No variances found in your database" : report;
  }

 private:
  bool IsExtraGroup(const std::string& lower_group) const {
    for (const std::string& code : extra_groups_) {
      if (code == lower_group) return true;
    }
    return false;
  }

  const Scenario& scenario_;
  std::vector<std::string> extra_groups_;
  bool rent_group_pays_extras_ = false;
};

Scenario Generate(std::uint64_t seed, int tenancy_count) {
  Generator g(seed);
  Scenario s;
  s.rent_group = "RENT";
  // The rent group's own glcodes row, in another letter case, pays extra
  // charges in about half the scenarios.
  s.groups = {{"Rent", g.Chance(0.5)}, {"SVC", true}, {"park", true}, {"DEP", false}, {"MISC", false}};
  const std::vector<std::string> receipt_groups = {"RENT", "rent", "SVC", "Svc", "PARK", "DEP", "MISC", "XYZ"};

  for (int i = 0; i < tenancy_count; ++i) {
    GeneratedTenancy t;
    t.reference = (g.Chance(0.05) ? "O'T" : "T") + std::to_string(i + 1);
    t.closed = g.Chance(0.1);
    const int period_count = g.Chance(0.05) ? 0 : g.Between(1, 8);
    for (int k = 0; k < period_count; ++k) {
      GeneratedPeriod p;
      p.day = g.Between(0, 6) * 30;  // equal start dates happen
      p.rent_due = g.MaybeNull(g.Chance(0.05) ? g.Amount(-300, -1) : g.Amount(0, 900), 0.02);
      p.extra_charges = g.MaybeNull(g.Chance(0.5) ? 0 : g.Amount(-20, 120), 0.02);
      p.paid = g.MaybeNull(g.Amount(0, 900), 0.01);
      p.extra_charges_paid = g.MaybeNull(g.Chance(0.5) ? 0 : g.Amount(0, 120), 0.01);
      t.periods.push_back(p);
    }
    const int receipt_count = g.Between(0, 10);
    for (int k = 0; k < receipt_count; ++k) {
      t.receipts.push_back({g.Pick(receipt_groups), g.MaybeNull(g.Amount(-200, 900), 0.02)});
    }
    s.tenancies.push_back(t);
  }

  // Most tenancies agree: their first period's paid figure is set so that
  // the rows record what the recalculation gives; some of those then miss
  // by a small amount.
  const Model model(s);
  for (GeneratedTenancy& t : s.tenancies) {
    if (t.periods.empty() || !g.Chance(0.7)) continue;
    GeneratedPeriod& first = t.periods.front();
    if (!first.rent_due || !first.extra_charges || !first.paid || !first.extra_charges_paid) continue;
    const Scaled missing = Model::Stored(t) - model.Calculated(t);
    *first.paid += missing;
    if (g.Chance(0.1)) *first.paid += g.Chance(0.5) ? 1 : g.Between(-100000, 100000);
  }
  return s;
}

PropertyDatabase Write(const Scenario& s, Generator& g) {
  PropertyDatabase db;
  db.RentGroup(s.rent_group);
  for (const GeneratedGroup& group : s.groups) db.Group(group.code, group.pays_extra_charges);
  for (const GeneratedTenancy& t : s.tenancies) db.Tenancy(t.reference, t.closed);

  // Rows of all tenants interleaved, as a real ledger holds them.
  struct PendingPeriod {
    const GeneratedTenancy* tenancy;
    const GeneratedPeriod* period;
  };
  std::vector<PendingPeriod> periods;
  for (const GeneratedTenancy& t : s.tenancies) {
    for (const GeneratedPeriod& p : t.periods) periods.push_back({&t, &p});
  }
  std::shuffle(periods.begin(), periods.end(), std::mt19937_64(static_cast<std::uint64_t>(g.Between(0, 1 << 30))));
  for (const PendingPeriod& pending : periods) {
    const GeneratedPeriod& p = *pending.period;
    db.Period(pending.tenancy->reference,
              PeriodRow{Day(p.day), Day(p.day + 29), CurrencyCell(p.rent_due), CurrencyCell(p.extra_charges),
                        CurrencyCell(p.paid), CurrencyCell(p.extra_charges_paid)});
  }
  for (const GeneratedTenancy& t : s.tenancies) {
    for (const GeneratedReceipt& r : t.receipts) db.Receipt(t.reference, r.group, CurrencyCell(r.amount));
  }
  db.Receipt("NOBODY", "RENT", "1000");
  return db;
}

class RandomizedCheckTest : public test_support::StartedDatabaseTest,
                            public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(RandomizedCheckTest, ReportMatchesAPlainRecomputation) {
  const std::uint64_t seed = GetParam();
  const Scenario scenario = Generate(seed, 400);
  Generator shuffle(seed + 1);
  ASSERT_NO_FATAL_FAILURE(Start(Write(scenario, shuffle)));
  const VarianceCheckResult result = RunVarianceCheck(database(), context_);

  const Model model(scenario);
  EXPECT_EQ(result.report, model.Report()) << "seed " << seed;
  EXPECT_TRUE(result.completed());
  EXPECT_TRUE(messages().empty());
  // The scenario shows both kinds of tenancy.
  EXPECT_GT(result.variance_count, 10u) << "seed " << seed;
  EXPECT_LT(result.variance_count, result.checks.size() - 10) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomizedCheckTest, ::testing::Values(1u, 2u, 3u, 20240603u));

}  // namespace
}  // namespace arrevance
