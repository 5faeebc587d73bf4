// arrevance-sql: CSV on standard output, errors on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/cli/csv.h"
#include "sql/engine.h"
#include "tests/data/fixture.h"
#include "tests/data/memory_jet_file.h"
#include "tests/support/scoped_locale.h"

namespace arrevance {
namespace {

// Tests the SQL command from two sides. CliTest writes a small database for each test, runs the
// built program on it through the shell, and compares its exit status and both output streams,
// which are redirected to files and read back through here. CsvTest calls the CSV code in this
// process, field by field and then through an engine over a table in memory. Files are read in
// binary so that the CRLF line ends can be compared byte for byte.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Inside single quotes the shell takes every character literally except the quote itself. That one
// is written by closing the quotes, adding an escaped quote and opening them again: O'Neil becomes
// 'O'\''Neil'.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The status is the program's exit code, or -1 if the command did not exit normally, for instance
// when a signal ended it.
struct SqlRun {
  int status;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace jetwriter;
    db_ = (dir_.path() / "cli.mdb").string();
    // The first row has a value in each column, chosen for what is hard to write: quotes, a comma,
    // a line break, a negative amount, and a date before Access's day zero, 30 December 1899. The
    // second is null except for a false Boolean and an empty memo, which keeps null and empty text
    // apart.
    test_support::WriteDatabase(
        db_, {{"things",
               {TextColumn("name", 30), CurrencyColumn("price"), LongColumn("n"), DoubleColumn("x"), SingleColumn("s"),
                BooleanColumn("ok"), DateTimeColumn("d"), MemoColumn("note")},
               {{"say \"hi\", O'Neil", *Currency::Parse("-1234.5"), 42, 0.1, 0.1, true,
                 *DateTime::FromCivil(1899, 12, 29, 6), "a\r\nb"},
                {nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr, ""}}}});
  }

  SqlRun Sql(const std::string& database, const std::string& statement) {
    const auto out = dir_.path() / "out";
    const auto err = dir_.path() / "err";
    // Both arguments need the quoting: unquoted, the shell would split the statement at its spaces
    // and expand the * in "select *" to file names.
    const std::string command = std::string(ARREVANCE_SQL) + " " + ShellQuote(database) + " " + ShellQuote(statement) +
                                " >" + out.string() + " 2>" + err.string();
    // std::system gives a wait status, not the exit code, so it has to be taken apart with the
    // macros below. Both files are complete by then, as the call returns only when the command has
    // ended; the next run overwrites them.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Read(out), Read(err)};
  }

  test_support::TempDir dir_;
  std::string db_;
};

TEST_F(CliTest, PrintsCsv) {
  const SqlRun run = Sql(db_, "select * from things");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Text is quoted with inner quotes doubled, numbers and dates are bare, and true is -1. The line
  // break in the memo stays inside its quotes. In the last row a null leaves nothing between the
  // commas, while the empty memo is written as "". The Single prints as 0.1, not as the longer
  // digits it has when widened to a Double.
  EXPECT_EQ(run.out,
            "\"name\",\"price\",\"n\",\"x\",\"s\",\"ok\",\"d\",\"note\"\r\n"
            "\"say \"\"hi\"\", O'Neil\",-1234.5,42,0.1,0.1,-1,1899-12-29 06:00:00,\"a\r\nb\"\r\n"
            ",,,,,0,,\"\"\r\n");
}

TEST_F(CliTest, AppliesTheStatementRules) {
  // Only the first row has ok true, so the count is 1, under the alias as its heading.
  const SqlRun run = Sql(db_, "select count(*) as n from things where ok = true");
  EXPECT_EQ(run.out, "\"n\"\r\n1\r\n");
}

TEST_F(CliTest, ErrorsGoToStandardError) {
  SqlRun run = Sql(db_, "select * from nope");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "3078 - The database engine cannot find the input table or query 'nope'.\n");
  // A database that does not exist fails with the same status as a bad table name, but with its
  // own error number and the full path.
  run = Sql((dir_.path() / "missing.mdb").string(), "select * from things");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "3024 - Could not find file '" + (dir_.path() / "missing.mdb").string() + "'.\n");
}

// A statement of a kind the engine does not run is named as such rather
// than by a syntax error; one that only holds the word in a literal runs.
TEST_F(CliTest, StatementsTheEngineDoesNotRunAreSaidToBeUnsupported) {
  // The keyword is recognised in either case and named in capitals. A comma between tables and an
  // inner join both count as a join. Only the statements that would write get the reason that the
  // program just reads.
  const struct {
    const char* statement;
    const char* err;
  } cases[] = {
      {"update things set n = 1", "UPDATE is not supported by arrevance-sql: it only reads the database.\n"},
      {"DELETE from things", "DELETE is not supported by arrevance-sql: it only reads the database.\n"},
      {"select name, count(*) from things group by name", "GROUP BY is not supported by arrevance-sql.\n"},
      {"select * from things where name like 'say*'", "LIKE is not supported by arrevance-sql.\n"},
      {"select * from things, things", "A join is not supported by arrevance-sql.\n"},
      {"select * from things inner join things as t on things.n = t.n", "A join is not supported by arrevance-sql.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    const SqlRun run = Sql(db_, c.statement);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // The literal holds both "like" and "group by", yet the statement runs. No name equals it, so
  // the heading is the whole output.
  const SqlRun literal = Sql(db_, "select n from things where name = 'like, group by'");
  EXPECT_EQ(literal.status, 0) << literal.err;
  EXPECT_EQ(literal.out, "\"n\"\r\n");
}

// --help is asked for: the usage on standard output and status 0; a
// command line it does not take gets it on standard error with status 2.
TEST_F(CliTest, HelpGoesToStandardOutput) {
  // These runs are put together by hand because Sql() always passes a database and a statement,
  // and here the number of arguments is what is tested.
  const auto out = dir_.path() / "out";
  const auto err = dir_.path() / "err";
  int raw = std::system((std::string(ARREVANCE_SQL) + " --help >" + out.string() + " 2>" + err.string()).c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(Read(err), "");
  // rfind with position 0 can match only at the start, so this checks how the text begins and
  // leaves the rest of the usage free to change.
  EXPECT_EQ(Read(out).rfind("usage: arrevance-sql DATABASE STATEMENT\n", 0), 0u) << Read(out);
  // Three arguments where the program takes two.
  raw = std::system((std::string(ARREVANCE_SQL) + " a b c >" + out.string() + " 2>" + err.string()).c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_EQ(Read(out), "");
  EXPECT_EQ(Read(err).rfind("usage: arrevance-sql", 0), 0u);
}

TEST(CsvTest, Fields) {
  EXPECT_EQ(CsvField(Value::Null(ValueType::kText)), "");
  EXPECT_EQ(CsvField(Value::Text("")), "\"\"");
  // Money counts ten-thousandths, so a scaled 1 is the smallest amount there is.
  EXPECT_EQ(CsvField(Value::Currency(Money::FromScaled(1))), "0.0001");
  EXPECT_EQ(CsvField(Value::Double(1e300)), "1e+300");
  // The whole part is the day and the fraction the time: .999988426 of 86400 seconds is 86399, one
  // second before midnight. Rounding up any further would leave the year 9999.
  EXPECT_EQ(CsvField(Value::DateTime(2958465.999988426)), "9999-12-31 23:59:59");
  EXPECT_EQ(CsvField(Value::DateTime(-657434)), "0100-01-01 00:00:00");
}

// A Decimal is written exactly with '.', whatever the user's locale, and
// without trailing zeros; a Large Number as its integer; a Date/Time
// Extended as its text.
TEST(CsvTest, DecimalLargeNumberAndExtendedDate) {
  // German writes a decimal comma, which would split a CSV field in two. The next line stops the
  // test if the locale could not be set, as it would otherwise prove nothing.
  test_support::ScopedLocale locale("de_DE.UTF-8");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(CsvField(Value::Decimal(Decimal::FromText("-50.3250"))), "-50.325");
  EXPECT_EQ(CsvField(Value::Decimal(Decimal::FromText("7.000"))), "7");
  EXPECT_EQ(CsvField(Value::Decimal(Decimal::FromText("0.0000000000000000000000000001"))),
            "0.0000000000000000000000000001");
  // These 39 digits are far more than a Double holds, so they come out whole only if the value
  // never passes through one.
  EXPECT_EQ(CsvField(Value::Decimal(Decimal::FromText("340282366920938463463374607431768211455"))),
            "340282366920938463463374607431768211455");
  EXPECT_EQ(CsvField(Value::Null(ValueType::kDecimal)), "");
  EXPECT_EQ(CsvField(Value::LargeNumber(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(CsvField(Value::Null(ValueType::kLargeNumber)), "");
  EXPECT_EQ(CsvField(Value::DateTimeExtended("0001-01-01 00:00:00.0000001")), "0001-01-01 00:00:00.0000001");

  // The Large Number is 2^53 + 1, the first whole number a Double cannot hold; passing through one
  // would turn its final 3 into a 2.
  test_support::MemoryTable t{"t",
                              {{"dec", jet::ColumnKind::kDecimal, "Decimal"},
                               {"big", jet::ColumnKind::kBigInt, "Large Number"},
                               {"ext", jet::ColumnKind::kDateTimeExtended, "Date/Time Extended"}},
                              {{test_support::TextField("50.325"), test_support::WholeField(9007199254740993),
                                test_support::TextField("2024-02-29 13:45:30.1234567")},
                               {test_support::kNullField, test_support::kNullField, test_support::kNullField}}};
  sql::Engine engine(std::make_unique<test_support::MemoryJetFile>(std::vector<test_support::MemoryTable>{t}));
  std::ostringstream out;
  // Doubling 50.325 gives exactly 100.65, so the product stays a decimal and loses its trailing
  // zero. Null times 2 is null, which leaves the last field of the second row empty as well.
  WriteCsv(engine.Execute("select dec, big, ext, dec * 2 as twice from t"), out);
  EXPECT_EQ(out.str(),
            "\"dec\",\"big\",\"ext\",\"twice\"\r\n"
            "50.325,9007199254740993,2024-02-29 13:45:30.1234567,100.65\r\n"
            ",,,\r\n");
}

}  // namespace
}  // namespace arrevance
