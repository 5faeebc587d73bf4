/*
 * Builds a small property database in memory and writes it out as a Jet file through jetwriter.
 * The constructor declares the tables, the chained methods change their columns or append rows,
 * and Write hands over the tables that Without has not named. Cells are matched to columns by
 * position, so a change of columns and the rows added must agree. Amounts given as text pass
 * through amount_, which makes AmountColumns a call to make before adding them.
 */
#include "tests/support/property_database.h"

#include <cassert>
#include <stdexcept>
#include <utility>

namespace arrevance::test_support {

namespace jw = jetwriter;

// Throws on text that does not parse, so a slip in a test's data stops the test instead of
// becoming a Null or a zero.
Cell Cur(const char* text) {
  const std::optional<jw::Currency> amount = jw::Currency::Parse(text);
  if (!amount) throw std::invalid_argument(std::string("not a Currency text: ") + text);
  return *amount;
}

// Counts whole days from one fixed start: Day(0) is 45292.0 and Day(30) is 45322.0.
Cell Day(int day) { return jw::DateTime{45292.0 + day}; }

PropertyDatabase::PropertyDatabase() {
  tables_ = {
      {"options", {jw::TextColumn("rent_group", 10), jw::TextColumn("company_name", 60)}, {}},
      {"glcodes",
       {jw::TextColumn("gl_code", 10), jw::TextColumn("description", 50), jw::BooleanColumn("pay_extra_charges")},
       {}},
      {"tenancy", {jw::TextColumn("reference", 20), jw::TextColumn("name", 50), jw::BooleanColumn("closed_yn")}, {}},
      {"rent_periods",
       {jw::TextColumn("tenant_code", 20), jw::DateTimeColumn("period_from"), jw::DateTimeColumn("period_to"),
        jw::CurrencyColumn("rent_due"), jw::CurrencyColumn("extra_charges"), jw::CurrencyColumn("paid"),
        jw::CurrencyColumn("extra_charges_paid")},
       {}},
      {"revenues",
       {jw::TextColumn("tenant_code", 20), jw::TextColumn("revenue group", 10), jw::CurrencyColumn("amount"),
        jw::DateTimeColumn("date")},
       {}},
  };
}

// The reference points into tables_, so changes made through it are what Write later sees. An
// unknown name throws.
jw::TableData& PropertyDatabase::Table(const std::string& name) {
  for (jw::TableData& table : tables_) {
    if (table.name == name) return table;
  }
  throw std::invalid_argument("no table " + name);
}

PropertyDatabase& PropertyDatabase::RentGroup(Cell code) {
  Table("options").rows.push_back({std::move(code), "Demo Lettings"});
  return *this;
}

PropertyDatabase& PropertyDatabase::Group(Cell code, bool pays_extra_charges) {
  Table("glcodes").rows.push_back({std::move(code), "a revenue group", pays_extra_charges});
  return *this;
}

// Widens the tenant code in the three tables that hold it, so that the same long code fits in
// each. Only the declarations change; rows already added stay.
PropertyDatabase& PropertyDatabase::WidestCodes() {
  for (const auto& [table, column] : {std::pair<const char*, const char*>{"tenancy", "reference"},
                                      {"rent_periods", "tenant_code"},
                                      {"revenues", "tenant_code"}}) {
    for (jw::Column& declared : Table(table).columns) {
      if (declared.name == column) declared = jw::TextColumn(column, 255);
    }
  }
  return *this;
}

PropertyDatabase& PropertyDatabase::Tenancy(Cell reference, bool closed) {
  Table("tenancy").rows.push_back({std::move(reference), "A. Tenant", closed});
  return *this;
}

PropertyDatabase& PropertyDatabase::Period(Cell tenant, Cell from, const char* rent_due, const char* extra_charges,
                                           const char* paid, const char* extra_charges_paid) {
  // Worked out before from is moved away below. The period ends 30 days after its start, so
  // 45292.0 gives 45322.0; a start that is not a date gives a Null end.
  Cell to = from.date() != nullptr ? Cell(jw::DateTime{from.date()->ole + 30}) : kNull;
  return Period(std::move(tenant), PeriodRow{std::move(from), std::move(to), amount_(rent_due), amount_(extra_charges),
                                             amount_(paid), amount_(extra_charges_paid)});
}

// Takes the cells as they are, without amount_, so a test can put a Null or another kind of value
// in one of them.
PropertyDatabase& PropertyDatabase::Period(Cell tenant, const PeriodRow& row) {
  Table("rent_periods")
      .rows.push_back({std::move(tenant), row.period_from, row.period_to, row.rent_due, row.extra_charges, row.paid,
                       row.extra_charges_paid});
  return *this;
}

// A string literal picks this overload, which converts it by amount_; a ready Cell goes to the one
// below unchanged.
PropertyDatabase& PropertyDatabase::Receipt(Cell tenant, Cell group, const char* amount) {
  return Receipt(std::move(tenant), std::move(group), amount_(amount));
}

PropertyDatabase& PropertyDatabase::Receipt(Cell tenant, Cell group, Cell amount) {
  Table("revenues").rows.push_back({std::move(tenant), std::move(group), std::move(amount), Day(0)});
  return *this;
}

// Redeclares the amount columns of both tables and changes how later amount texts become cells.
// Rows added earlier keep their old cells, so this comes before Period and Receipt.
PropertyDatabase& PropertyDatabase::AmountColumns(std::function<jw::Column(std::string name)> column,
                                                  std::function<Cell(const char* text)> amount) {
  const std::set<std::string> amounts = {"rent_due", "extra_charges", "paid", "extra_charges_paid", "amount"};
  for (const char* name : {"rent_periods", "revenues"}) {
    for (jw::Column& c : Table(name).columns) {
      if (amounts.contains(c.name)) c = column(c.name);
    }
  }
  amount_ = std::move(amount);
  return *this;
}

PropertyDatabase& PropertyDatabase::Without(const std::string& table) {
  // Called only for its throw: a misspelt name would otherwise leave nothing out, unnoticed.
  Table(table);
  left_out_.insert(table);
  return *this;
}

PropertyDatabase& PropertyDatabase::ReplaceColumns(const std::string& table, std::vector<jw::Column> columns) {
  jw::TableData& data = Table(table);
  data.columns = std::move(columns);
  // The old rows were laid out for the old columns, so they go too.
  data.rows.clear();
  return *this;
}

// Periods added earlier are lost with the old columns. The row's other amounts are made by Cur,
// whatever amount_ is, to match the Currency columns declared here.
PropertyDatabase& PropertyDatabase::PeriodWithTextRentDue(Cell tenant, const char* rent_due) {
  ReplaceColumns("rent_periods",
                 {jw::TextColumn("tenant_code", 20), jw::DateTimeColumn("period_from"), jw::DateTimeColumn("period_to"),
                  jw::TextColumn("rent_due", 10), jw::CurrencyColumn("extra_charges"), jw::CurrencyColumn("paid"),
                  jw::CurrencyColumn("extra_charges_paid")});
  return Row("rent_periods", {std::move(tenant), Day(0), Day(30), rent_due, Cur("0"), Cur("0"), Cur("0")});
}

// The caller gives the cells in the order of the table's columns; neither their number nor their
// kinds are checked here.
PropertyDatabase& PropertyDatabase::Row(const std::string& table, std::vector<Cell> row) {
  Table(table).rows.push_back(std::move(row));
  return *this;
}

// Works on copies and leaves tables_ as it was, so a test can write, add rows and write again.
void PropertyDatabase::Write(const std::filesystem::path& path) const {
  std::vector<jw::TableData> written;
  for (const jw::TableData& table : tables_) {
    if (!left_out_.contains(table.name)) written.push_back(table);
  }
  jw::WriteDatabase(path, written);
}

// The file name is fixed, so databases that must exist side by side need folders of their own.
std::filesystem::path PropertyDatabase::WriteIn(const std::filesystem::path& folder) const {
  std::filesystem::path path = folder / "property.mdb";
  Write(path);
  return path;
}

}  // namespace arrevance::test_support
