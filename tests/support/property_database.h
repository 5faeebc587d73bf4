// A property database for tests of the variance check: the five tables the
// check reads (options, glcodes, tenancy, rent_periods, revenues) with the
// columns it reads, filled by the test and written with the Jet 4 writer.
// Values are the writer's, so any of them can be Null.
//
//   PropertyDatabase db;
//   db.RentGroup("RENT").Tenancy("T1").Period("T1", Day(1), "100", "0", "100", "0");
//   db.Receipt("T1", "RENT", "100");
//   db.Write(folder / "property.mdb");
#ifndef ARREVANCE_TESTS_SUPPORT_PROPERTY_DATABASE_H_
#define ARREVANCE_TESTS_SUPPORT_PROPERTY_DATABASE_H_

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tools/jetwriter/jet_database.h"
#include "tools/jetwriter/jet_types.h"

namespace arrevance::test_support {

using Cell = jetwriter::Value;

// A Currency value from its decimal text ("120.5", "-0.0001").
Cell Cur(const char* text);
// The date day days after 2024-01-01 (day 0).
Cell Day(int day);
// A Null.
inline const Cell kNull{};

struct PeriodRow {
  Cell period_from;
  Cell period_to;
  Cell rent_due;
  Cell extra_charges;
  Cell paid;
  Cell extra_charges_paid;
};

class PropertyDatabase {
 public:
  PropertyDatabase();

  // A row of options.
  PropertyDatabase& RentGroup(Cell code);
  // A row of glcodes.
  PropertyDatabase& Group(Cell code, bool pays_extra_charges);
  // A row of tenancy.
  PropertyDatabase& Tenancy(Cell reference, bool closed = false);
  // A row of rent_periods; the period ends 30 days after it starts (Null
  // when it starts on Null). Amounts are texts of the amount columns' type
  // (Currency unless AmountColumns says otherwise).
  PropertyDatabase& Period(Cell tenant, Cell from, const char* rent_due, const char* extra_charges, const char* paid,
                           const char* extra_charges_paid);
  PropertyDatabase& Period(Cell tenant, const PeriodRow& row);
  // A row of revenues; amount is a text of the amount columns' type.
  PropertyDatabase& Receipt(Cell tenant, Cell group, const char* amount);
  PropertyDatabase& Receipt(Cell tenant, Cell group, Cell amount);

  // Makes the five amount columns the check reads (rent_due, extra_charges,
  // paid and extra_charges_paid of rent_periods, amount of revenues) columns
  // of another type: column(name) declares each one, and amount(text) gives
  // the value of that type that an amount text of Period or Receipt stands
  // for (Cur for Currency, the default). Rows added before keep their values.
  PropertyDatabase& AmountColumns(std::function<jetwriter::Column(std::string name)> column,
                                  std::function<Cell(const char* text)> amount);
  // Makes the tenancy codes (reference, and the tenant_code of rent_periods
  // and revenues) Text columns of the most Jet allows, 255 characters.
  PropertyDatabase& WidestCodes();
  // Leaves table out of the file.
  PropertyDatabase& Without(const std::string& table);
  // Replaces table's columns (and drops its rows), for tests of odd schemas.
  PropertyDatabase& ReplaceColumns(const std::string& table, std::vector<jetwriter::Column> columns);
  // Makes rent_due a Text column (dropping the periods so far) and adds a
  // period for tenant whose rent_due is that text, an amount that does not
  // convert.
  PropertyDatabase& PeriodWithTextRentDue(Cell tenant, const char* rent_due);
  // Appends a row as it is to table.
  PropertyDatabase& Row(const std::string& table, std::vector<Cell> row);

  // Writes the file; throws JetWriteError when a value does not fit.
  void Write(const std::filesystem::path& path) const;
  // Writes the file as property.mdb in folder and gives its path.
  std::filesystem::path WriteIn(const std::filesystem::path& folder) const;

 private:
  jetwriter::TableData& Table(const std::string& name);

  std::vector<jetwriter::TableData> tables_;
  std::set<std::string> left_out_;
  std::function<Cell(const char* text)> amount_ = Cur;
};

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_PROPERTY_DATABASE_H_
