/*
 * Builds the seed databases by declaring tables on a JetWriter, appending rows to the handles
 * AddTable returns, and calling Finish once the last row is in. The cells of a row go by position,
 * so they must follow the column order of the table's declaration. Both databases hold the table
 * of kinds, which one helper adds; the property database puts it after its own five tables.
 */
#include "tests/fuzz/seed_databases.h"

#include <string>
#include <vector>

#include "tools/jetwriter/jet_writer.h"
#include "tools/property/property_schema.h"

namespace arrevance::fuzz {
namespace {

using namespace jetwriter;

// The parse result is dereferenced unchecked, so pass only literals that are valid amounts.
Currency Amount(const char* text) { return *Currency::Parse(text); }
DateTime Date(int year, int month, int day) { return *DateTime::FromCivil(year, month, day); }

void AddKindsTable(JetWriter& w) {
  const auto kinds =
      w.AddTable("kinds", {BooleanColumn("flag"), ByteColumn("small"), IntegerColumn("medium"), LongColumn("large"),
                           CurrencyColumn("money"), SingleColumn("single"), DoubleColumn("real"),
                           DateTimeColumn("moment"), TextColumn("label", 40), MemoColumn("notes")});
  // More characters than a 4096-byte Jet page has bytes, so this memo cannot be stored inside its
  // row.
  const std::string long_memo(9000, 'm');
  // Limits of the number columns: the highest byte, the lowest 16-bit and the highest 32-bit
  // integer, and the largest Currency. 1899-12-30 is day zero of Jet dates.
  w.AppendRow(kinds, {true, 255, -32768, 2147483647, Amount("922337203685477.5807"), 1.5, -2.25e300, Date(1899, 12, 30),
                      "O'Neil", "short"});
  w.AppendRow(kinds, {false, 0, 0, 0, Amount("0"), 0.0, 0.0, Date(9999, 12, 31), "", ""});
  // The flag stays false because a Jet yes/no column cannot hold Null.
  w.AppendRow(kinds, {false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  // -0.0001 is the smallest step of Currency below zero, and the year 100 is where Jet dates
  // begin.
  w.AppendRow(kinds,
              {true, 7, 12, -5, Amount("-0.0001"), -3.0, 1e-300, Date(100, 1, 1), "Ünïcødé Ελληνικά 中文", long_memo});
}

}  // namespace

void WritePropertySeed(const std::filesystem::path& path) {
  using namespace property;
  JetWriter w(path);
  const auto options = w.AddTable("options", OptionsColumns());
  const auto glcodes = w.AddTable("glcodes", GlcodesColumns());
  const auto tenancy = w.AddTable("tenancy", TenancyColumns());
  const auto periods = w.AddTable("rent_periods", RentPeriodsColumns());
  const auto revenues = w.AddTable("revenues", RevenuesColumns());
  w.AppendRow(options, {"RENT", "Quayside Lettings", "1 Harbour Row", Date(2024, 4, 1), 100});
  w.AppendRow(glcodes, {"RENT", "Rent", false, "4000"});
  w.AppendRow(glcodes, {"SERV", "Service charge", true, "4010"});
  w.AppendRow(glcodes, {"ins", "Insurance", true, "4020"});
  const char* tenants[] = {"T1", "T2", "O'B3"};
  // The tenancies differ on purpose: only O'B3 has the second date and a true flag, and only T2
  // has Null for its notes.
  for (int t = 0; t < 3; ++t) {
    w.AppendRow(tenancy, {tenants[t], "Tenant", "Flat", "BS1", "0100", Date(2024, 1, 1),
                          t == 2 ? Value(Date(2024, 6, 30)) : Value(nullptr), t == 2, Amount("500"),
                          t == 1 ? Value(nullptr) : Value("notes")});
    // Periods run from the 1st to the 28th of January to April, days that exist in each month. The
    // second carries an extra 25.5, the last two have 120.25 in place of 500, and the fourth ends
    // in Null.
    for (int p = 0; p < 4; ++p) {
      w.AppendRow(periods, {tenants[t], p + 1, Date(2024, 1 + p, 1), Date(2024, 1 + p, 28), Amount("500"),
                            Amount(p == 1 ? "25.5" : "0"), Amount(p < 2 ? "500" : "120.25"), Amount("0"),
                            p == 3 ? Value(nullptr) : Value("period")});
    }
    w.AppendRow(revenues, {tenants[t], "RENT", Amount("1000"), Date(2024, 2, 1), 7 + t, "card", "rent"});
    w.AppendRow(revenues, {tenants[t], "SERV", Amount("25.5"), Date(2024, 2, 2), 10 + t, nullptr, ""});
    w.AppendRow(revenues, {tenants[t], "ins", Amount("-3.0001"), Date(2024, 3, 2), 20 + t, "cash", "refund"});
  }
  AddKindsTable(w);
  w.Finish();
}

void WriteKindsSeed(const std::filesystem::path& path) {
  JetWriter w(path);
  AddKindsTable(w);
  w.Finish();
}

}  // namespace arrevance::fuzz
