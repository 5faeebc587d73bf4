// The demo database the build writes opens with mdbtools' programs, the
// benchmark generator writes what it is asked for, and the expected report
// each writes agrees with the figures in its file.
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

// Binary mode keeps CR LF intact for the report checks. A file that cannot be opened reads as an
// empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each program must exit with 0 and print nothing on stderr. The table names are expected in
// exactly this order, while the later checks only ask for a minimum of fields and rows.
TEST(DemoDatabaseTest, OpensWithMdbTablesSchemaAndExport) {
  std::string out, err;
  ASSERT_EQ(test_support::RunCommand("mdb-tables -1 '" + kDemo + "'", &out, &err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "options\nglcodes\ntenancy\nrent_periods\nrevenues\n");

  ASSERT_EQ(test_support::RunCommand("mdb-schema '" + kDemo + "'", &out, &err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("CREATE TABLE [revenues]"), std::string::npos);
  EXPECT_NE(out.find("[revenue group]\t\t\tText (10)"), std::string::npos) << out;

  // Only the fields listed here are looked for; a table may have more.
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
    ASSERT_EQ(test_support::RunCommand("mdb-export '" + kDemo + "' " + table, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    const std::string header = out.substr(0, out.find('\n'));
    // Commas around both the header and the name make only whole names match, so "paid" is not
    // found inside "extra_charges_paid".
    for (const std::string& f : fields)
      EXPECT_NE(("," + header + ",").find("," + f + ","), std::string::npos) << header;
    // One line is the header, so 41 newlines count as 40 rows.
    EXPECT_GE(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) - 1, min_rows.at(table));
  }
}

// Checks a report against the file: only variance lines, each ending in CR
// LF, of open tenancies in tenancy order, each recorded owing equal to the
// sum over the tenancy's rent-period rows. Returns the number of lines.
std::size_t CheckReportAgainstFile(const std::string& report, const std::string& file) {
  // Group 1 is the reference, group 2 the recorded owing and group 3 the owing it changes to, each
  // amount with at most four decimals.
  const std::regex line(
      R"(([^ ]+) will change from (-?[0-9]+(?:\.[0-9]{1,4})?) owing to (-?[0-9]+(?:\.[0-9]{1,4})?) owing\.\r\n)");
  std::vector<std::pair<std::string, std::string>> listed;  // reference, recorded owing
  std::size_t consumed = 0;
  // The iterator skips over text that does not match, so the matched lengths are added up: they
  // equal the report's size only when nothing lies between, before or after the lines.
  for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it) {
    listed.emplace_back((*it)[1], (*it)[2]);
    EXPECT_NE((*it)[2], (*it)[3]);
    consumed += static_cast<std::size_t>(it->length());
  }
  EXPECT_EQ(consumed, report.size()) << "only variance lines, each ending in CR LF: " << report;

  const auto tables = test_support::ReadWithLibmdb(file);
  // The reader has already recorded a failure here.
  if (!tables) return 0;
  std::map<std::string, std::int64_t> recorded;
  std::map<std::string, bool> open;
  std::vector<std::string> order;
  for (const auto& t : *tables) {
    if (t.name == "tenancy") {
      for (const auto& row : t.rows) {
        // Columns are taken by position: 0 is the reference and 7 the closed flag, which libmdb
        // gives as "0" or "1". Both texts are dereferenced unchecked, so neither may be Null. A
        // change to the column order in the schema must be followed here.
        open[*row[0].text] = *row[7].text == "0";
        order.push_back(*row[0].text);
      }
    }
    if (t.name == "rent_periods") {
      for (const auto& row : t.rows) {
        // Sums are kept in Currency's scaled integers, so they compare exactly. Columns 4 to 7 are
        // rent due, extra charges, paid and extra charges paid: 500 due plus 20 extra, less 400
        // and 20 paid, adds 100 to the tenancy's owing.
        auto amount = [&](std::size_t c) { return jetwriter::Currency::Parse(*row[c].text)->scaled; };
        recorded[*row[0].text] += amount(4) + amount(5) - amount(6) - amount(7);
      }
    }
  }
  std::size_t last = 0;
  for (const auto& [reference, stored] : listed) {
    SCOPED_TRACE(reference);
    // A reference missing from the tenancy table gets a default false entry and so fails here.
    EXPECT_TRUE(open[reference]);
    EXPECT_EQ(recorded[reference], jetwriter::Currency::Parse(stored)->scaled);
    // The position in the tenancy table must not fall from one line to the next.
    const auto at = static_cast<std::size_t>(std::find(order.begin(), order.end(), reference) - order.begin());
    EXPECT_GE(at, last) << "lines in tenancy order";
    last = at;
  }
  return listed.size();
}

TEST(DemoDatabaseTest, TheExpectedReportAgreesWithTheStoredFigures) {
  // Five wrong paid figures and one credit period.
  EXPECT_EQ(CheckReportAgainstFile(Slurp(kExpected), kDemo), 6u);
}

// Runs the generator again into a directory of its own and compares both outputs byte for byte
// with the ones the build made.
TEST(DemoDatabaseTest, TheGeneratorIsDeterministic) {
  const auto dir = std::filesystem::temp_directory_path() / ("demo-again-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string err;
  ASSERT_EQ(test_support::RunCommand(std::string(ARREVANCE_MAKE_DEMO_DB) + " '" + (dir / "p.mdb").string() + "' '" +
                                         (dir / "r.txt").string() + "'",
                                     nullptr, &err),
            0)
      << err;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files; the report
  // below is text, so EXPECT_EQ can show its difference.
  EXPECT_TRUE(Slurp((dir / "p.mdb").string()) == Slurp(kDemo));
  EXPECT_EQ(Slurp((dir / "r.txt").string()), Slurp(kExpected));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace arrevance::property

namespace arrevance::property {
namespace {

// Each test gets a directory named by process id, removed afterwards with all it holds. Make
// writes NAME.mdb and NAME.txt there and returns the generator's exit status.
class BenchGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("bench-db-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The args string is left unquoted so that the shell splits it into separate options. Standard
  // output is dropped; only stderr comes back.
  int Make(const std::string& name, const std::string& args, std::string* err) {
    return test_support::RunCommand(std::string(ARREVANCE_MAKE_BENCH_DB) + " --out '" +
                                        (dir_ / (name + ".mdb")).string() + "' --expected '" +
                                        (dir_ / (name + ".txt")).string() + "' " + args,
                                    nullptr, err);
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(BenchGeneratorTest, WritesWhatItIsAskedForAndItsReport) {
  std::string err;
  ASSERT_EQ(
      Make("a", "--seed 7 --open 150 --closed 30 --periods 14 --receipts 3 --extra-share 40 --wrong 4 --credits 2",
           &err),
      0)
      << err;
  const auto tables = test_support::ReadWithLibmdb(File("a.mdb"));
  ASSERT_TRUE(tables.has_value());
  std::map<std::string, std::size_t> rows;
  std::size_t closed = 0;
  for (const auto& t : *tables) {
    rows[t.name] = t.rows.size();
    if (t.name == "tenancy") {
      // The comparison adds 1 for a closed tenancy and 0 for an open one.
      for (const auto& r : t.rows) closed += *r[7].text == "1";
    }
  }
  EXPECT_EQ(rows["tenancy"], 180u);
  EXPECT_EQ(closed, 30u);
  EXPECT_EQ(rows["rent_periods"], 180u * 14);
  // This is a lower bound, 7,560 here, because an overpaying tenancy gets a refund row on top of
  // its regular receipts.
  EXPECT_GE(rows["revenues"], 180u * 14 * 3);
  // Every spoilt tenancy and every credit period shows, and nothing else.
  EXPECT_EQ(CheckReportAgainstFile(Slurp(File("a.txt")), File("a.mdb")), 6u);
}

// Files a and b share a seed and must be identical; c differs only in its seed and must not equal
// a.
TEST_F(BenchGeneratorTest, IsDeterministicFromItsSeed) {
  const std::string args = " --open 40 --closed 5 --periods 6 --receipts 2";
  std::string err;
  ASSERT_EQ(Make("a", "--seed 3" + args, &err), 0) << err;
  ASSERT_EQ(Make("b", "--seed 3" + args, &err), 0) << err;
  ASSERT_EQ(Make("c", "--seed 4" + args, &err), 0) << err;
  EXPECT_TRUE(Slurp(File("a.mdb")) == Slurp(File("b.mdb")));
  EXPECT_EQ(Slurp(File("a.txt")), Slurp(File("b.txt")));
  EXPECT_FALSE(Slurp(File("a.mdb")) == Slurp(File("c.mdb")));
}

TEST_F(BenchGeneratorTest, RefusesBadParameters) {
  std::string err;
  // Two spoilt plus two credit tenancies need four open ones, and only three are asked for.
  EXPECT_EQ(Make("x", "--open 3 --wrong 2 --credits 2", &err), 2);
  EXPECT_NE(err.find("no more --wrong plus --credits than --open"), std::string::npos) << err;
  EXPECT_EQ(Make("x", "--periods abc", &err), 2);
  EXPECT_NE(err.find("--periods takes a whole number, not 'abc'"), std::string::npos) << err;
  // Arguments are checked before the writer is created, so a refused run leaves no database
  // behind.
  EXPECT_FALSE(std::filesystem::exists(File("x.mdb")));
}

}  // namespace
}  // namespace arrevance::property
