// The check over amounts of any number type. Real databases hold the five
// amounts the check reads (rent_periods' rent_due, extra_charges, paid and
// extra_charges_paid, revenues' amount) as Currency, Decimal, Double,
// Single, Long, Integer or Byte. Each type is written with the same
// tenancies and figures, chosen so that the type holds them exactly, and the
// headless run must give what it gives with Currency: the same report, the
// same CSV and the same explanation of every tenancy.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/headless.h"
#include "jet/jet_file.h"
#include "settings/settings_file.h"
#include "sql/table_data.h"
#include "sql/value.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/property_database.h"
#include "tools/jetwriter/jet_types.h"

namespace arrevance {
namespace {

namespace jw = jetwriter;
using test_support::Cell;
using test_support::Day;
using test_support::kNull;
using test_support::PeriodRow;
using test_support::PropertyDatabase;
using test_support::TempFolder;

// Turns an amount text into a value of a column type.
using AmountOf = std::function<Cell(const char* text)>;

// The figures a type holds exactly, each kind including the ones before it.
enum class Figures {
  kWhole,            // 0 to 255: a Byte holds them
  kBinaryFractions,  // and halves, quarters, eighths, negatives: a Single holds them
  kAnyFractions,     // and ten-thousandths: Currency and a Decimal of scale 4 or more hold them
};

struct AmountType {
  const char* name;
  Figures figures;
  std::function<jw::Column(std::string name)> column;
  AmountOf amount;
};

Cell WholeAmount(const char* text) {
  const std::string_view t(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (error != std::errc() || end != t.data() + t.size())
    throw std::invalid_argument(std::string("not whole: ") + text);
  return value;
}

double DoubleOf(const char* text) {
  const std::string_view t(text);
  double value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (error != std::errc() || end != t.data() + t.size())
    throw std::invalid_argument(std::string("not a number: ") + text);
  return value;
}

Cell DoubleAmount(const char* text) { return DoubleOf(text); }

Cell SingleAmount(const char* text) {
  const double value = DoubleOf(text);
  if (static_cast<double>(static_cast<float>(value)) != value) {
    throw std::invalid_argument(std::string("a Single cannot hold ") + text);
  }
  return value;
}

Cell DecimalAmount(const char* text) {
  const auto value = jw::Decimal::Parse(text);
  if (!value) throw std::invalid_argument(std::string("not a decimal: ") + text);
  return *value;
}

std::function<jw::Column(std::string)> DecimalOf(int precision, int scale) {
  return [precision, scale](std::string name) { return jw::DecimalColumn(std::move(name), precision, scale); };
}

const AmountType kCurrency{"Currency", Figures::kAnyFractions, jw::CurrencyColumn, test_support::Cur};

const std::vector<AmountType>& AmountTypes() {
  static const std::vector<AmountType> types = {
      kCurrency,
      {"Decimal_19_4", Figures::kAnyFractions, DecimalOf(19, 4), DecimalAmount},
      {"Decimal_28_10", Figures::kAnyFractions, DecimalOf(28, 10), DecimalAmount},
      {"Decimal_9_3", Figures::kBinaryFractions, DecimalOf(9, 3), DecimalAmount},
      {"Decimal_18_0", Figures::kWhole, DecimalOf(18, 0), DecimalAmount},
      {"Double", Figures::kBinaryFractions, jw::DoubleColumn, DoubleAmount},
      {"Single", Figures::kBinaryFractions, jw::SingleColumn, SingleAmount},
      {"Long", Figures::kWhole, jw::LongColumn, WholeAmount},
      {"Integer", Figures::kWhole, jw::IntegerColumn, WholeAmount},
      {"Byte", Figures::kWhole, jw::ByteColumn, WholeAmount},
  };
  return types;
}

bool IsDecimal(const AmountType& type) { return type.column("x").type == jw::ColumnType::kDecimal; }

// The usual setting: the rent group, one group whose receipts pay extra
// charges and one whose receipts count for nothing.
void Lettings(PropertyDatabase& db) {
  db.RentGroup("RENT").Group("RENT", false).Group("SVC", true).Group("DEP", false);
}

struct Scenario {
  const char* name;
  Figures figures;
  std::function<void(PropertyDatabase& db, const AmountOf& amount)> fill;
  const char* report;                   // the headless report
  std::vector<const char*> references;  // the open tenancies
};

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"WholeVariances",
       Figures::kWhole,
       [](PropertyDatabase& db, const AmountOf& amount) {
         Lettings(db);
         // Paid in full; a Null receipt counts for nothing.
         db.Tenancy("T1").Period("T1", Day(0), "100", "10", "100", "10");
         db.Receipt("T1", "RENT", "100").Receipt("T1", "SVC", "10").Receipt("T1", "RENT", kNull);
         // The rows record more paid than was received.
         db.Tenancy("T2").Period("T2", Day(0), "120", "0", "120", "0").Period("T2", Day(31), "120", "0", "120", "0");
         db.Receipt("T2", "RENT", "200");
         // The rows record nothing paid; rent and extra-charge receipts came.
         db.Tenancy("T3").Period("T3", Day(0), "80", "20", "0", "0");
         db.Receipt("T3", "RENT", "50").Receipt("T3", "SVC", "20").Receipt("T3", "DEP", "255");
         // A Null extra charge leaves the row out of the recorded sum.
         db.Tenancy("T4").Period("T4", PeriodRow{Day(0), Day(30), amount("50"), kNull, amount("0"), amount("0")});
         // A closed tenancy is not checked.
         db.Tenancy("T5", /*closed=*/true).Period("T5", Day(0), "100", "0", "0", "0");
       },
       "T2 will change from 0 owing to 40 owing.\n"
       "T3 will change from 100 owing to 30 owing.\n"
       "T4 will change from 0 owing to 50 owing.\n",
       {"T1", "T2", "T3", "T4"}},
      {"WholeAgreeing",
       Figures::kWhole,
       [](PropertyDatabase& db, const AmountOf&) {
         Lettings(db);
         db.Tenancy("T1").Period("T1", Day(0), "100", "10", "100", "10");
         db.Receipt("T1", "RENT", "100").Receipt("T1", "SVC", "10");
         // Part paid, as the receipts say.
         db.Tenancy("T2").Period("T2", Day(0), "100", "0", "100", "0").Period("T2", Day(31), "100", "0", "50", "0");
         db.Receipt("T2", "RENT", "120").Receipt("T2", "RENT", "30").Receipt("T2", "DEP", "255");
         // No periods: nothing owed either way.
         db.Tenancy("T3").Receipt("T3", "RENT", "40");
       },
       "No variances found in your database\n",
       {"T1", "T2", "T3"}},
      {"BinaryFractionVariances",
       Figures::kBinaryFractions,
       [](PropertyDatabase& db, const AmountOf&) {
         Lettings(db);
         db.Tenancy("T1").Period("T1", Day(0), "120.25", "0", "0", "0").Receipt("T1", "RENT", "24.5");
         // A negative rent due is a credit, recalculated as owed.
         db.Tenancy("T2").Period("T2", Day(0), "-50.5", "0", "0", "0");
         // A refund lowers the receipts.
         db.Tenancy("T3").Period("T3", Day(0), "100", "0", "100", "0");
         db.Receipt("T3", "RENT", "100").Receipt("T3", "RENT", "-30.75");
         db.Tenancy("T4").Period("T4", Day(0), "99.875", "0.125", "99.875", "0.125");
         db.Receipt("T4", "RENT", "99.875").Receipt("T4", "SVC", "0.125");
         db.Tenancy("T5").Period("T5", Day(0), "10.5", "2.25", "0", "0").Receipt("T5", "SVC", "1.125");
       },
       "T1 will change from 120.25 owing to 95.75 owing.\n"
       "T2 will change from -50.5 owing to 50.5 owing.\n"
       "T3 will change from 0 owing to 30.75 owing.\n"
       "T5 will change from 12.75 owing to 11.625 owing.\n",
       {"T1", "T2", "T3", "T4", "T5"}},
      {"BinaryFractionsAgreeing",
       Figures::kBinaryFractions,
       [](PropertyDatabase& db, const AmountOf&) {
         Lettings(db);
         db.Tenancy("T1").Period("T1", Day(0), "10.5", "0.25", "10.5", "0.25");
         db.Receipt("T1", "RENT", "10.5").Receipt("T1", "SVC", "0.25");
         db.Tenancy("T2")
             .Period("T2", Day(0), "100.5", "0", "100.5", "0")
             .Period("T2", Day(31), "100.5", "0", "0.5", "0");
         db.Receipt("T2", "RENT", "60.75").Receipt("T2", "RENT", "40.25");
         db.Tenancy("T3").Period("T3", Day(0), "50", "0", "20.25", "0");
         db.Receipt("T3", "RENT", "50.5").Receipt("T3", "RENT", "-30.25");
       },
       "No variances found in your database\n",
       {"T1", "T2", "T3"}},
      {"TenThousandthVariances",
       Figures::kAnyFractions,
       [](PropertyDatabase& db, const AmountOf&) {
         Lettings(db);
         // Three thirds of 100, paid with a receipt 0.0002 short.
         db.Tenancy("T1");
         for (int month = 0; month < 3; ++month) db.Period("T1", Day(31 * month), "33.3333", "0", "33.3333", "0");
         db.Receipt("T1", "RENT", "99.9998");
         db.Tenancy("T2").Period("T2", Day(0), "100.0001", "0", "100", "0").Receipt("T2", "RENT", "100.0001");
         db.Tenancy("T3").Period("T3", Day(0), "12.3456", "0.3333", "12.3456", "0");
         db.Receipt("T3", "RENT", "12.3456").Receipt("T3", "SVC", "0.1111");
         db.Tenancy("T4").Period("T4", Day(0), "1234.5678", "0.0001", "1234.5678", "0.0001");
         db.Receipt("T4", "RENT", "1234.5678").Receipt("T4", "SVC", "0.0001");
       },
       "T1 will change from 0 owing to 0.0001 owing.\n"
       "T2 will change from 0.0001 owing to 0 owing.\n"
       "T3 will change from 0.3333 owing to 0.2222 owing.\n",
       {"T1", "T2", "T3", "T4"}},
      {"TenThousandthsAgreeing",
       Figures::kAnyFractions,
       [](PropertyDatabase& db, const AmountOf&) {
         Lettings(db);
         db.Tenancy("T1");
         for (int month = 0; month < 3; ++month) {
           db.Period("T1", Day(31 * month), "33.3333", "0", "33.3333", "0").Receipt("T1", "RENT", "33.3333");
         }
         db.Tenancy("T2").Period("T2", Day(0), "0.0001", "0", "0", "0");
         db.Tenancy("T3").Period("T3", Day(0), "66.6667", "33.3333", "66.6667", "33.3333");
         db.Receipt("T3", "RENT", "66.6667").Receipt("T3", "SVC", "33.3333");
       },
       "No variances found in your database\n",
       {"T1", "T2", "T3"}},
  };
  return scenarios;
}

struct Case {
  const AmountType* type;
  const Scenario* scenario;
};

// Every scenario whose figures the type holds, for the Decimal types or
// for the others.
std::vector<Case> Cases(bool decimal) {
  std::vector<Case> cases;
  for (const AmountType& type : AmountTypes()) {
    if (IsDecimal(type) != decimal) continue;
    for (const Scenario& scenario : Scenarios()) {
      if (scenario.figures <= type.figures) cases.push_back({&type, &scenario});
    }
  }
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.type->name << " amounts, " << c.scenario->name; }

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.type->name) + "_" + info.param.scenario->name;
}

PropertyDatabase DatabaseOf(const Scenario& scenario, const AmountType& type) {
  PropertyDatabase db;
  db.AmountColumns(type.column, type.amount);
  scenario.fill(db, type.amount);
  return db;
}

bool IsAmountColumn(const std::string& table, const std::string& column) {
  if (table == "revenues") return column == "amount";
  return table == "rent_periods" &&
         (column == "rent_due" || column == "extra_charges" || column == "paid" || column == "extra_charges_paid");
}

// The amount columns of file as the reader reports them: "table.column" and
// the stored type's name, and whether the engine can decode its fields.
struct AmountColumn {
  std::string name;
  std::string type_name;
  bool decodable = false;
};

std::vector<AmountColumn> AmountColumnsOf(const std::filesystem::path& file) {
  const std::unique_ptr<jet::JetFile> jet = jet::JetFile::Open(file.string());
  std::vector<AmountColumn> columns;
  for (const jet::TableInfo& table : jet->tables()) {
    for (const jet::ColumnInfo& column : table.columns) {
      if (!IsAmountColumn(table.name, column.name)) continue;
      columns.push_back({table.name + "." + column.name, column.type_name,
                         sql::ValueTypeOfKind(column.kind) != ValueType::kUndecodable});
    }
  }
  return columns;
}

// What a headless run wrote and returned.
struct HeadlessRun {
  int status = -1;
  std::string out;
  std::string err;
  friend bool operator==(const HeadlessRun&, const HeadlessRun&) = default;
};

void PrintTo(const HeadlessRun& run, std::ostream* os) {
  *os << "status " << run.status << ", out \"" << run.out << "\", err \"" << run.err << "\"";
}

class AmountTypesTest : public ::testing::TestWithParam<Case> {
 protected:
  HeadlessRun Check(const std::filesystem::path& file, ReportFormat format = ReportFormat::kText) {
    std::ostringstream out, err;
    const int status = RunHeadlessCheck(file.string(), HeadlessStreams{out, err}, Setting(), format);
    return {status, out.str(), err.str()};
  }
  HeadlessRun Explain(const char* reference, const std::filesystem::path& file) {
    std::ostringstream out, err;
    const int status = RunHeadlessExplain(reference, file.string(), HeadlessStreams{out, err}, Setting());
    return {status, out.str(), err.str()};
  }

  // Writes the scenario in the case's type, and in Currency.
  void SetUp() override {
    typed_file_ = DatabaseOf(CaseScenario(), CaseType()).WriteIn(typed_folder_.path());
    currency_file_ = DatabaseOf(CaseScenario(), kCurrency).WriteIn(currency_folder_.path());
  }

  // The headless report is the scenario's; the CSV and each tenancy's
  // explanation are the ones the Currency database gives.
  void ExpectTheCurrencyRun() {
    const HeadlessRun report = Check(typed_file_);
    EXPECT_EQ(report.out, CaseScenario().report);
    EXPECT_EQ(report.err, "");
    const bool agreeing = std::string_view(CaseScenario().report).starts_with("No variances");
    EXPECT_EQ(report.status, agreeing ? kExitNoVariances : kExitVariancesListed);
    if (CaseType().name == kCurrency.name) return;  // the reference itself

    const HeadlessRun currency_csv = Check(currency_file_, ReportFormat::kCsv);
    EXPECT_EQ(currency_csv.status, report.status);
    EXPECT_EQ(Check(typed_file_, ReportFormat::kCsv), currency_csv);
    for (const char* reference : CaseScenario().references) {
      SCOPED_TRACE(reference);
      const HeadlessRun currency = Explain(reference, currency_file_);
      ASSERT_TRUE(currency.status == kExitNoVariances || currency.status == kExitVariancesListed) << currency.err;
      EXPECT_EQ(Explain(reference, typed_file_), currency);
    }
  }

  const AmountType& CaseType() const { return *GetParam().type; }
  const Scenario& CaseScenario() const { return *GetParam().scenario; }

  std::filesystem::path typed_file_;
  std::filesystem::path currency_file_;

 private:
  HeadlessSetting Setting() { return HeadlessSetting{clock_, program_folder_.path(), no_settings_}; }

  TempFolder program_folder_;
  TempFolder typed_folder_;
  TempFolder currency_folder_;
  test_support::ListClock clock_{{test_support::LocalInstant(2024, 6, 3, 9, 30, 0)}};
  const FileSettingsStore no_settings_{};
};

TEST_P(AmountTypesTest, CheckAndExplanationAreTheCurrencyOnes) {
  const std::vector<AmountColumn> columns = AmountColumnsOf(typed_file_);
  ASSERT_EQ(columns.size(), 5u);
  for (const AmountColumn& column : columns) {
    ASSERT_TRUE(column.decodable) << column.name << " (" << column.type_name << ")";
  }
  ExpectTheCurrencyRun();
}

INSTANTIATE_TEST_SUITE_P(AmountTypes, AmountTypesTest, ::testing::ValuesIn(Cases(/*decimal=*/false)), CaseName);

INSTANTIATE_TEST_SUITE_P(DecimalAmountTypes, AmountTypesTest, ::testing::ValuesIn(Cases(/*decimal=*/true)), CaseName);

}  // namespace
}  // namespace arrevance
