// The check over amounts of any number type. Real databases hold the five
// amounts the check reads (rent_periods' rent_due, extra_charges, paid and
// extra_charges_paid, revenues' amount) as Currency, Decimal, Double,
// Single, Long, Integer or Byte. Each type is written with the same
// tenancies and figures, chosen so that the type holds them exactly, and the
// headless run must give what it gives with Currency: the same report, the
// same CSV and the same explanation of every tenancy.
//
// Each scenario is a few tenancies under references of its own, so that one
// database of a type holds every scenario of one outcome the type can hold
// (the variances in one, the agreeing ones in another, which must still say
// that none was found): a database opened costs a reader start, which is
// dear where processes are (Windows, Wine).
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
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

// A scenario's own reference for the tenancy it calls T1, T2...
using Ref = std::function<Cell(const char* tenancy)>;

struct Scenario {
  const char* name;
  const char* code;  // its references are code-T1, code-T2...
  Figures figures;
  // Adds its tenancies to a database with the usual setting.
  std::function<void(PropertyDatabase& db, const AmountOf& amount, const Ref& ref)> fill;
  const char* report;                   // the headless report on its tenancies alone
  std::vector<const char*> references;  // the open tenancies
};

std::string ReferenceIn(const Scenario& scenario, const char* tenancy) {
  return std::string(scenario.code) + "-" + tenancy;
}

bool Agrees(const Scenario& scenario) { return std::string_view(scenario.report).starts_with("No variances"); }

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"WholeVariances",
       "WV",
       Figures::kWhole,
       [](PropertyDatabase& db, const AmountOf& amount, const Ref& ref) {
         // Paid in full; a Null receipt counts for nothing.
         db.Tenancy(ref("T1")).Period(ref("T1"), Day(0), "100", "10", "100", "10");
         db.Receipt(ref("T1"), "RENT", "100").Receipt(ref("T1"), "SVC", "10").Receipt(ref("T1"), "RENT", kNull);
         // The rows record more paid than was received.
         db.Tenancy(ref("T2"))
             .Period(ref("T2"), Day(0), "120", "0", "120", "0")
             .Period(ref("T2"), Day(31), "120", "0", "120", "0");
         db.Receipt(ref("T2"), "RENT", "200");
         // The rows record nothing paid; rent and extra-charge receipts came.
         db.Tenancy(ref("T3")).Period(ref("T3"), Day(0), "80", "20", "0", "0");
         db.Receipt(ref("T3"), "RENT", "50").Receipt(ref("T3"), "SVC", "20").Receipt(ref("T3"), "DEP", "255");
         // A Null extra charge leaves the row out of the recorded sum.
         db.Tenancy(ref("T4")).Period(ref("T4"),
                                      PeriodRow{Day(0), Day(30), amount("50"), kNull, amount("0"), amount("0")});
         // A closed tenancy is not checked.
         db.Tenancy(ref("T5"), /*closed=*/true).Period(ref("T5"), Day(0), "100", "0", "0", "0");
       },
       "T2 will change from 0 owing to 40 owing.\n"
       "T3 will change from 100 owing to 30 owing.\n"
       "T4 will change from 0 owing to 50 owing.\n",
       {"T1", "T2", "T3", "T4"}},
      {"WholeAgreeing",
       "WA",
       Figures::kWhole,
       [](PropertyDatabase& db, const AmountOf&, const Ref& ref) {
         db.Tenancy(ref("T1")).Period(ref("T1"), Day(0), "100", "10", "100", "10");
         db.Receipt(ref("T1"), "RENT", "100").Receipt(ref("T1"), "SVC", "10");
         // Part paid, as the receipts say.
         db.Tenancy(ref("T2"))
             .Period(ref("T2"), Day(0), "100", "0", "100", "0")
             .Period(ref("T2"), Day(31), "100", "0", "50", "0");
         db.Receipt(ref("T2"), "RENT", "120").Receipt(ref("T2"), "RENT", "30").Receipt(ref("T2"), "DEP", "255");
         // No periods: nothing owed either way.
         db.Tenancy(ref("T3")).Receipt(ref("T3"), "RENT", "40");
       },
       "No variances found in your database\n",
       {"T1", "T2", "T3"}},
      {"BinaryFractionVariances",
       "BV",
       Figures::kBinaryFractions,
       [](PropertyDatabase& db, const AmountOf&, const Ref& ref) {
         db.Tenancy(ref("T1")).Period(ref("T1"), Day(0), "120.25", "0", "0", "0").Receipt(ref("T1"), "RENT", "24.5");
         // A negative rent due is a credit, recalculated as owed.
         db.Tenancy(ref("T2")).Period(ref("T2"), Day(0), "-50.5", "0", "0", "0");
         // A refund lowers the receipts.
         db.Tenancy(ref("T3")).Period(ref("T3"), Day(0), "100", "0", "100", "0");
         db.Receipt(ref("T3"), "RENT", "100").Receipt(ref("T3"), "RENT", "-30.75");
         db.Tenancy(ref("T4")).Period(ref("T4"), Day(0), "99.875", "0.125", "99.875", "0.125");
         db.Receipt(ref("T4"), "RENT", "99.875").Receipt(ref("T4"), "SVC", "0.125");
         db.Tenancy(ref("T5")).Period(ref("T5"), Day(0), "10.5", "2.25", "0", "0").Receipt(ref("T5"), "SVC", "1.125");
       },
       "T1 will change from 120.25 owing to 95.75 owing.\n"
       "T2 will change from -50.5 owing to 50.5 owing.\n"
       "T3 will change from 0 owing to 30.75 owing.\n"
       "T5 will change from 12.75 owing to 11.625 owing.\n",
       {"T1", "T2", "T3", "T4", "T5"}},
      {"BinaryFractionsAgreeing",
       "BA",
       Figures::kBinaryFractions,
       [](PropertyDatabase& db, const AmountOf&, const Ref& ref) {
         db.Tenancy(ref("T1")).Period(ref("T1"), Day(0), "10.5", "0.25", "10.5", "0.25");
         db.Receipt(ref("T1"), "RENT", "10.5").Receipt(ref("T1"), "SVC", "0.25");
         db.Tenancy(ref("T2"))
             .Period(ref("T2"), Day(0), "100.5", "0", "100.5", "0")
             .Period(ref("T2"), Day(31), "100.5", "0", "0.5", "0");
         db.Receipt(ref("T2"), "RENT", "60.75").Receipt(ref("T2"), "RENT", "40.25");
         db.Tenancy(ref("T3")).Period(ref("T3"), Day(0), "50", "0", "20.25", "0");
         db.Receipt(ref("T3"), "RENT", "50.5").Receipt(ref("T3"), "RENT", "-30.25");
       },
       "No variances found in your database\n",
       {"T1", "T2", "T3"}},
      {"TenThousandthVariances",
       "TV",
       Figures::kAnyFractions,
       [](PropertyDatabase& db, const AmountOf&, const Ref& ref) {
         // Three thirds of 100, paid with a receipt 0.0002 short.
         db.Tenancy(ref("T1"));
         for (int month = 0; month < 3; ++month) db.Period(ref("T1"), Day(31 * month), "33.3333", "0", "33.3333", "0");
         db.Receipt(ref("T1"), "RENT", "99.9998");
         db.Tenancy(ref("T2"))
             .Period(ref("T2"), Day(0), "100.0001", "0", "100", "0")
             .Receipt(ref("T2"), "RENT", "100.0001");
         db.Tenancy(ref("T3")).Period(ref("T3"), Day(0), "12.3456", "0.3333", "12.3456", "0");
         db.Receipt(ref("T3"), "RENT", "12.3456").Receipt(ref("T3"), "SVC", "0.1111");
         db.Tenancy(ref("T4")).Period(ref("T4"), Day(0), "1234.5678", "0.0001", "1234.5678", "0.0001");
         db.Receipt(ref("T4"), "RENT", "1234.5678").Receipt(ref("T4"), "SVC", "0.0001");
       },
       "T1 will change from 0 owing to 0.0001 owing.\n"
       "T2 will change from 0.0001 owing to 0 owing.\n"
       "T3 will change from 0.3333 owing to 0.2222 owing.\n",
       {"T1", "T2", "T3", "T4"}},
      {"TenThousandthsAgreeing",
       "TA",
       Figures::kAnyFractions,
       [](PropertyDatabase& db, const AmountOf&, const Ref& ref) {
         db.Tenancy(ref("T1"));
         for (int month = 0; month < 3; ++month) {
           db.Period(ref("T1"), Day(31 * month), "33.3333", "0", "33.3333", "0").Receipt(ref("T1"), "RENT", "33.3333");
         }
         db.Tenancy(ref("T2")).Period(ref("T2"), Day(0), "0.0001", "0", "0", "0");
         db.Tenancy(ref("T3")).Period(ref("T3"), Day(0), "66.6667", "33.3333", "66.6667", "33.3333");
         db.Receipt(ref("T3"), "RENT", "66.6667").Receipt(ref("T3"), "SVC", "33.3333");
       },
       "No variances found in your database\n",
       {"T1", "T2", "T3"}},
  };
  return scenarios;
}

// The scenarios of one outcome whose figures a type holds.
std::vector<const Scenario*> ScenariosFor(Figures figures, bool agreeing) {
  std::vector<const Scenario*> chosen;
  for (const Scenario& scenario : Scenarios()) {
    if (scenario.figures <= figures && Agrees(scenario) == agreeing) chosen.push_back(&scenario);
  }
  return chosen;
}

// The headless report on a database of scenarios: the scenarios' own
// variances, under their references, in the order they were written.
std::string ReportOf(const std::vector<const Scenario*>& scenarios, bool agreeing) {
  if (agreeing) return "No variances found in your database\n";
  std::string report;
  for (const Scenario* scenario : scenarios) {
    std::istringstream lines(scenario->report);
    for (std::string line; std::getline(lines, line);) report += std::string(scenario->code) + "-" + line + "\n";
  }
  return report;
}

// The types, for the Decimal types or for the others.
std::vector<const AmountType*> Types(bool decimal) {
  std::vector<const AmountType*> types;
  for (const AmountType& type : AmountTypes()) {
    if (IsDecimal(type) == decimal) types.push_back(&type);
  }
  return types;
}

std::string TypeName(const ::testing::TestParamInfo<const AmountType*>& info) { return info.param->name; }

void PrintTo(const AmountType* type, std::ostream* os) { *os << type->name << " amounts"; }

PropertyDatabase DatabaseOf(const std::vector<const Scenario*>& scenarios, const AmountType& type) {
  PropertyDatabase db;
  db.AmountColumns(type.column, type.amount);
  Lettings(db);
  for (const Scenario* scenario : scenarios) {
    scenario->fill(db, type.amount, [scenario](const char* tenancy) { return Cell(ReferenceIn(*scenario, tenancy)); });
  }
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

// The Currency database of the scenarios of one figures and outcome, and
// what the headless run gives on it, each run once for the whole program.
struct CurrencyReference {
  TempFolder folder;
  std::filesystem::path file;
  std::optional<HeadlessRun> csv;
  std::map<std::string, HeadlessRun> explanations;  // by reference
};

class AmountTypesTest : public ::testing::TestWithParam<const AmountType*> {
 protected:
  HeadlessRun Check(const std::filesystem::path& file, ReportFormat format = ReportFormat::kText) {
    std::ostringstream out, err;
    const int status = RunHeadlessCheck(file.string(), HeadlessStreams{out, err}, Setting(), format);
    return {status, out.str(), err.str()};
  }
  HeadlessRun Explain(const std::string& reference, const std::filesystem::path& file) {
    std::ostringstream out, err;
    const int status = RunHeadlessExplain(reference, file.string(), HeadlessStreams{out, err}, Setting());
    return {status, out.str(), err.str()};
  }

  // The Currency reference of the case type's figures and an outcome,
  // written when first asked for.
  CurrencyReference& Currency(bool agreeing) {
    // Kept to the end of the program, for both suites.
    static std::map<std::pair<Figures, bool>, CurrencyReference> references;
    const std::pair<Figures, bool> key(CaseType().figures, agreeing);
    auto found = references.find(key);
    if (found == references.end()) {
      found = references.try_emplace(key).first;
      found->second.file =
          DatabaseOf(ScenariosFor(key.first, agreeing), kCurrency).WriteIn(found->second.folder.path());
    }
    return found->second;
  }
  const HeadlessRun& CurrencyCsv(CurrencyReference& currency) {
    if (!currency.csv) currency.csv = Check(currency.file, ReportFormat::kCsv);
    return *currency.csv;
  }
  const HeadlessRun& CurrencyExplanation(CurrencyReference& currency, const std::string& reference) {
    auto found = currency.explanations.find(reference);
    if (found == currency.explanations.end()) {
      found = currency.explanations.emplace(reference, Explain(reference, currency.file)).first;
    }
    return found->second;
  }

  // The scenarios of one outcome written in the case's type: the headless
  // report is theirs; the CSV and each tenancy's explanation are the ones
  // the Currency database of the same scenarios gives.
  void ExpectTheCurrencyRun(bool agreeing) {
    const std::vector<const Scenario*> scenarios = ScenariosFor(CaseType().figures, agreeing);
    ASSERT_FALSE(scenarios.empty());
    TempFolder typed_folder;
    const std::filesystem::path typed_file = DatabaseOf(scenarios, CaseType()).WriteIn(typed_folder.path());

    const std::vector<AmountColumn> columns = AmountColumnsOf(typed_file);
    ASSERT_EQ(columns.size(), 5u);
    for (const AmountColumn& column : columns) {
      ASSERT_TRUE(column.decodable) << column.name << " (" << column.type_name << ")";
    }

    const HeadlessRun report = Check(typed_file);
    EXPECT_EQ(report.out, ReportOf(scenarios, agreeing));
    EXPECT_EQ(report.err, "");
    EXPECT_EQ(report.status, agreeing ? kExitNoVariances : kExitVariancesListed);
    if (CaseType().name == kCurrency.name) return;  // the reference itself

    CurrencyReference& currency = Currency(agreeing);
    const HeadlessRun& currency_csv = CurrencyCsv(currency);
    EXPECT_EQ(currency_csv.status, report.status);
    EXPECT_EQ(Check(typed_file, ReportFormat::kCsv), currency_csv);
    for (const Scenario* scenario : scenarios) {
      SCOPED_TRACE(scenario->name);
      for (const char* tenancy : scenario->references) {
        const std::string reference = ReferenceIn(*scenario, tenancy);
        SCOPED_TRACE(reference);
        const HeadlessRun& expected = CurrencyExplanation(currency, reference);
        ASSERT_TRUE(expected.status == kExitNoVariances || expected.status == kExitVariancesListed) << expected.err;
        EXPECT_EQ(Explain(reference, typed_file), expected);
      }
    }
  }

  const AmountType& CaseType() const { return *GetParam(); }

 private:
  HeadlessSetting Setting() { return HeadlessSetting{clock_, program_folder_.path(), no_settings_}; }

  TempFolder program_folder_;
  test_support::ListClock clock_{{test_support::LocalInstant(2024, 6, 3, 9, 30, 0)}};
  const FileSettingsStore no_settings_{};
};

TEST_P(AmountTypesTest, CheckAndExplanationAreTheCurrencyOnes) {
  for (const bool agreeing : {false, true}) {
    SCOPED_TRACE(agreeing ? "the agreeing scenarios" : "the scenarios with variances");
    ExpectTheCurrencyRun(agreeing);
  }
}

INSTANTIATE_TEST_SUITE_P(AmountTypes, AmountTypesTest, ::testing::ValuesIn(Types(/*decimal=*/false)), TypeName);

INSTANTIATE_TEST_SUITE_P(DecimalAmountTypes, AmountTypesTest, ::testing::ValuesIn(Types(/*decimal=*/true)), TypeName);

}  // namespace
}  // namespace arrevance
