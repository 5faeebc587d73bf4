// The demo database the build writes opens with mdbtools' programs, and the
// expected report written beside it agrees with the figures in the file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/tools/mdb_readers.h"
#include "tools/jetwriter/jet_types.h"

namespace arrevance::property {
namespace {

const std::string kDemo = ARREVANCE_DEMO_DATABASE;
const std::string kExpected = ARREVANCE_DEMO_EXPECTED;

// Binary mode keeps the CR LF ends that the report test matches. A file that cannot be opened
// gives an empty text, not an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DemoDatabaseTest, OpensWithMdbTablesSchemaAndExport) {
  std::string out, err;
  ASSERT_EQ(testing::RunCommand("mdb-tables -1 '" + kDemo + "'", &out, &err), 0) << err;
  EXPECT_EQ(err, "");
  // An exact match, so an extra table or another order fails as well as a missing one.
  EXPECT_EQ(out, "options\nglcodes\ntenancy\nrent_periods\nrevenues\n");

  ASSERT_EQ(testing::RunCommand("mdb-schema '" + kDemo + "'", &out, &err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("CREATE TABLE [revenues]"), std::string::npos);
  EXPECT_NE(out.find("[revenue group]\t\t\tText (10)"), std::string::npos) << out;

  const std::map<std::string, std::vector<std::string>> needed = {
      {"options", {"rent_group"}},
      {"glcodes", {"gl_code", "pay_extra_charges"}},
      {"tenancy", {"reference", "closed_yn"}},
      {"rent_periods",
       {"tenant_code", "period_from", "period_to", "rent_due", "extra_charges", "paid", "extra_charges_paid"}},
      {"revenues", {"tenant_code", "revenue group", "amount"}}};
  const std::map<std::string, std::size_t> min_rows = {
      {"options", 1}, {"glcodes", 3}, {"tenancy", 40}, {"rent_periods", 800}, {"revenues", 1000}};
  for (const auto& [table, fields] : needed) {
    SCOPED_TRACE(table);
    ASSERT_EQ(testing::RunCommand("mdb-export '" + kDemo + "' " + table, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    const std::string header = out.substr(0, out.find('\n'));
    // The commas around both texts make it match whole fields only: without them \"paid\" would be
    // found inside \"extra_charges_paid\".
    for (const std::string& f : fields) EXPECT_NE(("," + header + ",").find("," + f + ","), std::string::npos) << header;
    // One line end belongs to the header, so 40 rows show as 41 line ends.
    EXPECT_GE(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) - 1, min_rows.at(table));
  }
}

TEST(DemoDatabaseTest, TheExpectedReportAgreesWithTheStoredFigures) {
  const std::string report = Slurp(kExpected);
  const std::regex line(R"(([^ ]+) will change from (-?[0-9]+(?:\.[0-9]{1,4})?) owing to (-?[0-9]+(?:\.[0-9]{1,4})?) owing\.\r\n)");
  std::vector<std::pair<std::string, std::string>> listed;  // reference, recorded owing
  for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it) {
    listed.emplace_back((*it)[1], (*it)[2]);
    // A line stands only for a change, so its two amounts must differ.
    EXPECT_NE((*it)[2], (*it)[3]);
  }
  ASSERT_EQ(listed.size(), 6u) << report;  // five wrong paid figures and one credit period
  std::size_t consumed = 0;
  // The regex iterator passes over text that does not match without a word. Adding up the matched
  // lengths and comparing them with the report's size shows that nothing lies between or after the
  // lines.
  for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it) consumed += static_cast<std::size_t>(it->length());
  EXPECT_EQ(consumed, report.size()) << "only variance lines, each ending in CR LF";

  const auto tables = testing::ReadWithLibmdb(kDemo);
  ASSERT_TRUE(tables.has_value());
  std::map<std::string, std::int64_t> recorded;
  std::map<std::string, bool> open;
  std::vector<std::string> order;
  for (const auto& t : *tables) {
    if (t.name == "tenancy") {
      for (const auto& row : t.rows) {
        // Cells are taken by position, so this depends on the column order of the demo's tables; a
        // \"0\" in column 7 counts as an open tenancy.
        open[*row[0].text] = *row[7].text == "0";
        order.push_back(*row[0].text);
      }
    }
    if (t.name == "rent_periods") {
      for (const auto& row : t.rows) {
        auto amount = [&](std::size_t c) { return jetwriter::Currency::Parse(*row[c].text)->scaled; };
        // Sums over the tenant's periods what is still owed: columns 4 and 5 add, 6 and 7
        // subtract, so 100 + 20 - 90 - 20 adds 10. The sums are of scaled integers, so no rounding
        // can hide or cause a difference.
        recorded[*row[0].text] += amount(4) + amount(5) - amount(6) - amount(7);
      }
    }
  }
  std::size_t last = 0;
  for (const auto& [reference, stored] : listed) {
    SCOPED_TRACE(reference);
    // A reference that tenancy lacks is inserted here as false, so it fails this check too.
    EXPECT_TRUE(open[reference]);
    EXPECT_EQ(recorded[reference], jetwriter::Currency::Parse(stored)->scaled);
    const auto at = static_cast<std::size_t>(std::find(order.begin(), order.end(), reference) - order.begin());
    // Each line's place in tenancy may not be before the previous line's; equal places pass, so
    // order alone does not rule out two lines for one tenancy.
    EXPECT_GE(at, last) << "lines in tenancy order";
    last = at;
  }
}

TEST(DemoDatabaseTest, TheGeneratorIsDeterministic) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("demo-again-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string err;
  ASSERT_EQ(testing::RunCommand(std::string(ARREVANCE_MAKE_DEMO_DB) + " '" + (dir / "p.mdb").string() + "' '" +
                                    (dir / "r.txt").string() + "'",
                                nullptr, &err),
            0)
      << err;
  // Compared inside EXPECT_TRUE so that a difference does not print two whole binary files.
  EXPECT_TRUE(Slurp((dir / "p.mdb").string()) == Slurp(kDemo));
  EXPECT_EQ(Slurp((dir / "r.txt").string()), Slurp(kExpected));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace arrevance::property
