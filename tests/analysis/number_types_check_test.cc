// The variance check on amounts of other number types, Decimal above all:
// the recorded owing (the engine's sum of the period rows, read back as
// text) and the recalculation (each field read as Money) follow the
// engine's type rules and come out exact, so a database whose amounts are
// Decimal, or a mix of types, gives the report its Currency twin gives.
// The Jet writer writes no Decimal, Large Number or Date/Time Extended, so
// those columns are written as Text and read as the kind (rekinded_jet_file.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/variance_check.h"
#include "data/database.h"
#include "data/open_database.h"
#include "errors/error_report.h"
#include "jet/jet_file.h"
#include "tests/analysis/rekinded_jet_file.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/property_database.h"
#include "tests/support/scoped_locale.h"

namespace arrevance {
namespace {

namespace jw = jetwriter;
using jet::ColumnKind;
using test_support::Cell;
using test_support::Day;
using test_support::kNull;
using test_support::PropertyDatabase;
using test_support::Rekinding;

struct PeriodAmounts {
  const char* tenant;
  int day;
  const char* rent_due;
  const char* extra_charges;
  const char* paid;
  const char* extra_charges_paid;
};

struct ReceiptAmount {
  const char* tenant;
  const char* group;
  const char* amount;
};

// How each amount column is written: as Currency, or as its text for the
// engine to read as another kind.
enum class Written { kCurrency, kText };

Cell Amount(const char* text, Written written) {
  if (text == nullptr) return kNull;
  return written == Written::kCurrency ? test_support::Cur(text) : Cell(text);
}

jw::Column AmountColumn(const char* name, Written written) {
  return written == Written::kCurrency ? jw::CurrencyColumn(name) : jw::TextColumn(name, 60);
}

PropertyDatabase Lettings(const std::vector<PeriodAmounts>& periods, const std::vector<ReceiptAmount>& receipts,
                          Written written) {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false).Group("SVC", true);
  std::set<std::string> tenants;
  for (const PeriodAmounts& p : periods) {
    if (tenants.insert(p.tenant).second) db.Tenancy(p.tenant);
  }
  db.ReplaceColumns("rent_periods", {jw::TextColumn("tenant_code", 20), jw::DateTimeColumn("period_from"),
                                     jw::DateTimeColumn("period_to"), AmountColumn("rent_due", written),
                                     AmountColumn("extra_charges", written), AmountColumn("paid", written),
                                     AmountColumn("extra_charges_paid", written)});
  for (const PeriodAmounts& p : periods) {
    db.Row("rent_periods",
           {p.tenant, Day(p.day), Day(p.day + 30), Amount(p.rent_due, written), Amount(p.extra_charges, written),
            Amount(p.paid, written), Amount(p.extra_charges_paid, written)});
  }
  db.ReplaceColumns("revenues", {jw::TextColumn("tenant_code", 20), jw::TextColumn("revenue group", 10),
                                 AmountColumn("amount", written), jw::DateTimeColumn("date")});
  for (const ReceiptAmount& r : receipts) {
    db.Row("revenues", {r.tenant, r.group, Amount(r.amount, written), Day(0)});
  }
  return db;
}

std::vector<Rekinding> AllDecimal() {
  std::vector<Rekinding> rekindings;
  for (const char* column : {"rent_due", "extra_charges", "paid", "extra_charges_paid"}) {
    rekindings.push_back({"rent_periods", column, ColumnKind::kDecimal, "Decimal"});
  }
  rekindings.push_back({"revenues", "amount", ColumnKind::kDecimal, "Decimal"});
  return rekindings;
}

class NumberTypesCheckTest : public ::testing::Test {
 protected:
  NumberTypesCheckTest()
      : clock_({test_support::LocalInstant(2024, 6, 3, 9, 30, 0)}), reporter_(sink_, clock_, program_folder_.path()) {}

  // Writes db, reads it with the rekindings as the shared database and
  // runs the check.
  VarianceCheckResult Check(const PropertyDatabase& db, const std::vector<Rekinding>& rekindings = {}) {
    const std::filesystem::path folder = folder_.path() / std::to_string(++files_);
    std::filesystem::create_directory(folder);
    auto file =
        std::make_unique<test_support::RekindedJetFile>(jet::JetFile::Open(db.WriteIn(folder).string()), rekindings);
    databases_.push_back(std::make_unique<SharedDatabase>(reporter_));
    databases_.back()->set_database(std::make_shared<OpenDatabase>(std::move(file)));
    AnalysisContext context;
    return RunVarianceCheck(*databases_.back(), context);
  }

  // The check of the same amounts written as Currency and as Decimal:
  // both reports, which must agree.
  std::string CheckBothWays(const std::vector<PeriodAmounts>& periods, const std::vector<ReceiptAmount>& receipts) {
    const VarianceCheckResult currency = Check(Lettings(periods, receipts, Written::kCurrency));
    const VarianceCheckResult decimal = Check(Lettings(periods, receipts, Written::kText), AllDecimal());
    EXPECT_TRUE(currency.completed());
    EXPECT_TRUE(decimal.completed());
    EXPECT_EQ(decimal.report, currency.report);
    EXPECT_EQ(decimal.checks.size(), currency.checks.size());
    for (std::size_t i = 0; i < decimal.checks.size() && i < currency.checks.size(); ++i) {
      EXPECT_EQ(decimal.checks[i].stored, currency.checks[i].stored) << decimal.checks[i].reference;
      EXPECT_EQ(decimal.checks[i].calculated, currency.checks[i].calculated) << decimal.checks[i].reference;
    }
    return decimal.report;
  }

  test_support::TempFolder folder_;
  test_support::TempFolder program_folder_;
  test_support::RecordingSink sink_;
  test_support::ListClock clock_;
  ErrorReporter reporter_;
  std::vector<std::unique_ptr<SharedDatabase>> databases_;
  int files_ = 0;
};

const std::vector<PeriodAmounts> kPeriods = {
    // Paid as recorded: 60.6234 owing.
    {"T1", 0, "100.1234", "10.5", "100.1234", "10.5"},
    {"T1", 31, "100.1234", "10.5", "50", "0"},
    // The rows say 100 owing; the receipts leave 0.0001.
    {"T2", 0, "99.9999", "0.0001", "0", "0"},
    // Thirty periods of a third, paid but for the last.
    {"T3", 0, "33.3333", "0", "33.3333", "0"},
    {"T3", 31, "33.3333", "0", "33.3333", "0"},
    {"T3", 62, "33.3334", "0", "0", "0"},
    // Nothing recorded at all: Nulls.
    {"T4", 0, "0", nullptr, nullptr, nullptr},
};
const std::vector<ReceiptAmount> kReceipts = {
    {"T1", "RENT", "150.1234"}, {"T1", "SVC", "10.5"},     {"T2", "RENT", "33.3333"}, {"T2", "RENT", "33.3333"},
    {"T2", "RENT", "33.3333"},  {"T3", "RENT", "66.6666"}, {"T4", "RENT", "0.0001"},
};

TEST_F(NumberTypesCheckTest, DecimalAmountsGiveTheReportOfTheirCurrencyTwin) {
  for (const char* locale_name : {"en_GB.UTF-8", "de_DE.UTF-8"}) {
    test_support::ScopedLocale locale(locale_name);
    ASSERT_TRUE(locale.ok()) << locale_name;
    const std::string report = CheckBothWays(kPeriods, kReceipts);
    const std::string comma = std::string(locale_name) == "de_DE.UTF-8" ? "," : ".";
    EXPECT_EQ(report, "T2 will change from 100 owing to 0" + comma + "0001 owing.\r\n" +
                          "T4 will change from 0 owing to -0" + comma + "0001 owing.\r\n")
        << locale_name;
  }
  EXPECT_TRUE(sink_.messages.empty());
}

// More decimals than Money keeps: the recorded owing is the exact sum of
// the rows rounded once, the recalculation rounds each field as it reads
// it (ties to even both ways), so a single field's tie gives no false
// variance, and 28-digit values are no trouble.
TEST_F(NumberTypesCheckTest, DecimalsBeyondFourPlacesRoundAsMoneyDoes) {
  const VarianceCheckResult result = Check(Lettings({{"T1", 0, "100.00005", "0", "0", "0"},
                                                     {"T2", 0, "100.00015", "0", "100.00015", "0"},
                                                     {"T3", 0, "100", "0.1234567890123456789012345678", "0", "0"},
                                                     {"T4", 0, "-0.00005", "50.000049999", "0", "0"},
                                                     // Two ties: each field rounds to 0, their total to 0.0001.
                                                     {"T5", 0, "0.00005", "0", "0", "0"},
                                                     {"T5", 31, "0.00005", "0", "0", "0"},
                                                     // Totals that are exactly a tie, 0.00005, which doubles
                                                     // would miss (0.1 + 0.2 - 0.29995 is 5.000000000004e-05
                                                     // in doubles): within a row, and across rows.
                                                     {"T6", 0, "0.1", "0.2", "0.29995", "0"},
                                                     {"T7", 0, "0.1", "0", "0", "0"},
                                                     {"T7", 31, "0.2", "0", "0", "0"},
                                                     {"T7", 62, "0", "0", "0.29995", "0"}},
                                                    {{"T1", "RENT", "0.00004"},
                                                     {"T2", "RENT", "100.00015"},
                                                     {"T6", "RENT", "0.1"},
                                                     {"T6", "SVC", "0.2"},
                                                     {"T7", "RENT", "0.3"}},
                                                    Written::kText),
                                           AllDecimal());
  ASSERT_TRUE(result.completed());
  ASSERT_EQ(result.checks.size(), 7u);
  const struct {
    const char* reference;
    std::int64_t stored;
    std::int64_t calculated;
  } expected[] = {
      {"T1", 1000000, 1000000},
      {"T2", 0, 0},
      {"T3", 1001235, 1001235},
      {"T4", 500000, 500000},
      {"T5", 1, 0},
      {"T6", 0, 0},
      {"T7", 0, 0},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(result.checks[i].reference, expected[i].reference);
    EXPECT_EQ(result.checks[i].stored, Money::FromScaled(expected[i].stored)) << expected[i].reference;
    EXPECT_EQ(result.checks[i].calculated, Money::FromScaled(expected[i].calculated)) << expected[i].reference;
  }
  EXPECT_EQ(result.report, "T5 will change from 0.0001 owing to 0 owing.\r\n");
  EXPECT_TRUE(sink_.messages.empty());
}

// Every amount column of another type at once (Decimal, Currency, Double,
// Large Number; the period's start a Date/Time Extended): the same report
// as all Currency.
TEST_F(NumberTypesCheckTest, MixedNumberTypesGiveTheReportOfTheirCurrencyTwin) {
  const std::vector<PeriodAmounts> periods = {
      {"T1", 0, "100.25", "10.5", "100.25", "10"},
      {"T1", 31, "100.25", "10.5", "50.5", "0"},
      {"T2", 0, "80", "0", "80", "0"},
  };
  const std::vector<ReceiptAmount> receipts = {
      {"T1", "RENT", "150.75"}, {"T1", "SVC", "10"}, {"T2", "RENT", "79.9999"}};
  const VarianceCheckResult currency = Check(Lettings(periods, receipts, Written::kCurrency));

  PropertyDatabase mixed;
  mixed.RentGroup("RENT").Group("RENT", false).Group("SVC", true).Tenancy("T1").Tenancy("T2");
  mixed.ReplaceColumns("rent_periods", {jw::TextColumn("tenant_code", 20), jw::TextColumn("period_from", 30),
                                        jw::DateTimeColumn("period_to"), jw::TextColumn("rent_due", 60),
                                        jw::CurrencyColumn("extra_charges"), jw::DoubleColumn("paid"),
                                        jw::TextColumn("extra_charges_paid", 30)});
  for (const PeriodAmounts& p : periods) {
    const std::string from = p.day == 0 ? "2024-01-01 00:00:00.0000000" : "2024-02-01 00:00:00.0000000";
    mixed.Row("rent_periods", {p.tenant, from, Day(p.day + 30), p.rent_due, test_support::Cur(p.extra_charges),
                               std::stod(p.paid), p.extra_charges_paid});
  }
  mixed.ReplaceColumns("revenues", {jw::TextColumn("tenant_code", 20), jw::TextColumn("revenue group", 10),
                                    jw::TextColumn("amount", 60), jw::DateTimeColumn("date")});
  for (const ReceiptAmount& r : receipts) mixed.Row("revenues", {r.tenant, r.group, r.amount, Day(0)});
  const VarianceCheckResult result =
      Check(mixed, {{"rent_periods", "period_from", ColumnKind::kDateTimeExtended, "Date/Time Extended"},
                    {"rent_periods", "rent_due", ColumnKind::kDecimal, "Decimal"},
                    {"rent_periods", "extra_charges_paid", ColumnKind::kBigInt, "Large Number"},
                    {"revenues", "amount", ColumnKind::kDecimal, "Decimal"}});

  ASSERT_TRUE(result.completed());
  EXPECT_EQ(result.report, currency.report);
  EXPECT_EQ(result.report, "T2 will change from 0 owing to 0.0001 owing.\r\n");
  ASSERT_EQ(result.checks.size(), 2u);
  EXPECT_EQ(result.checks[0].stored, Money::FromScaled(607500));
  EXPECT_EQ(result.checks[0].calculated, Money::FromScaled(607500));
  EXPECT_TRUE(sink_.messages.empty());
}

// Receipts totalled as "sum(amount)+0" in Large Numbers or Decimals, and
// rows of Decimals and Large Numbers, up to the largest amounts Money holds.
TEST_F(NumberTypesCheckTest, ReceiptTotalsOfWideTypesAreExact) {
  const std::vector<PeriodAmounts> periods = {{"T1", 0, "900000000000000", "0", "0", "0"}};
  const std::vector<ReceiptAmount> receipts = {{"T1", "RENT", "450000000000000"}, {"T1", "RENT", "1"}};
  const VarianceCheckResult large = Check(Lettings(periods, receipts, Written::kText),
                                          {{"rent_periods", "rent_due", ColumnKind::kDecimal, "Decimal"},
                                           {"rent_periods", "extra_charges", ColumnKind::kBigInt, "Large Number"},
                                           {"rent_periods", "paid", ColumnKind::kBigInt, "Large Number"},
                                           {"rent_periods", "extra_charges_paid", ColumnKind::kBigInt, "Large Number"},
                                           {"revenues", "amount", ColumnKind::kBigInt, "Large Number"}});
  ASSERT_TRUE(large.completed());
  ASSERT_EQ(large.checks.size(), 1u);
  EXPECT_EQ(large.checks[0].stored, Money::FromInteger(900000000000000));
  EXPECT_EQ(large.checks[0].calculated, Money::FromInteger(449999999999999));
  EXPECT_EQ(large.report, "T1 will change from 900000000000000 owing to 449999999999999 owing.\r\n");
  EXPECT_EQ(CheckBothWays(periods, receipts), large.report);
  EXPECT_TRUE(sink_.messages.empty());
}

}  // namespace
}  // namespace arrevance
