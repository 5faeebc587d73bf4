// jetwrite, end to end: a JSON layout becomes a database libmdb reads, and a
// bad layout is refused with a message naming table, row and column while the
// output file stays as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/tools/mdb_readers.h"

namespace arrevance::jetwriter {
namespace {

// Runs the jetwrite program as a separate process on a JSON layout and judges it by its exit
// status, its error text and the output file. Each test passes its layout to Run, which saves it
// and starts the program; accepted layouts are then read back through libmdb, while refused ones
// must exit with 1 and a message containing the expected words. The refusal tests run many layouts
// over the same two paths, so they check the output file after every run.
class JetwriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id gives each test process its own pair of files.
    const auto stem = std::filesystem::temp_directory_path() / ("jetwrite-" + std::to_string(::getpid()));
    layout_ = stem.string() + ".json";
    out_ = stem.string() + ".mdb";
  }
  void TearDown() override {
    // Removing a file that does not exist is no error, so this also works after a refused layout
    // that produced no output.
    std::filesystem::remove(layout_);
    std::filesystem::remove(out_);
  }
  // Returns the program's exit status and puts its error output in err.
  int Run(const std::string& layout, std::string* err) {
    // The temporary stream is closed at the end of this statement, so the whole layout is on disk
    // before the program starts. Binary mode keeps its bytes unchanged.
    std::ofstream(layout_, std::ios::binary) << layout;
    // The quotes keep a path with spaces together as one argument.
    return test_support::RunCommand(
        std::string(ARREVANCE_JETWRITE) + " '" + layout_.string() + "' '" + out_.string() + "'", nullptr, err);
  }
  std::filesystem::path layout_, out_;
};

TEST_F(JetwriteTest, WritesTheLayoutsTablesAndValues) {
  // The layout mixes the accepted forms: amounts as strings or whole numbers, dates with and
  // without a time, Null beside empty text, and a last table that has no "rows" key at all.
  const std::string layout = R"({"tables": [
    {"name": "revenues",
     "columns": [{"name": "tenant_code", "type": "text", "size": 20},
                 {"name": "revenue group", "type": "text", "size": 10},
                 {"name": "amount", "type": "currency"},
                 {"name": "date", "type": "datetime"}],
     "rows": [["T1", "RENT", "120.5", "2024-01-31"], ["T1", null, "-0.0001", "1899-12-30T06:00:00"],
              ["O'Brien", "RENT", 7, "0100-01-01"], ["T2", "", "922337203685477.5807", "9999-12-31T23:59:59"]]},
    {"name": "every type",
     "columns": [{"name": "m", "type": "memo"}, {"name": "b", "type": "byte"}, {"name": "i", "type": "integer"},
                 {"name": "l", "type": "long"}, {"name": "yn", "type": "boolean"}, {"name": "s", "type": "single"},
                 {"name": "d", "type": "double"}],
     "rows": [["Ünïcode ✓", 255, -32768, 2147483647, true, 0.5, 1e300], [null, null, null, null, false, 2, -3]]},
    {"name": "no rows", "columns": [{"name": "x", "type": "long"}]}]})";
  std::string err;
  ASSERT_EQ(Run(layout, &err), 0) << err;
  EXPECT_EQ(err, "");
  const auto tables = test_support::ReadWithLibmdb(out_);
  ASSERT_TRUE(tables.has_value());
  // The tables are taken by position below, so they must come back in the layout's order.
  ASSERT_EQ(tables->size(), 3u);
  auto texts = [](const test_support::LibmdbTable& t) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : t.rows) {
      std::vector<std::string> row;
      // Puts a visible marker where libmdb gives no text, so that a Null cell cannot be mistaken
      // for a value.
      for (const auto& f : r) row.push_back(f.text.value_or("<none>"));
      rows.push_back(row);
    }
    return rows;
  };
  const auto& rev = (*tables)[0];
  EXPECT_EQ(rev.name, "revenues");
  const auto rows = texts(rev);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "T1");
  EXPECT_EQ(rows[0][1], "RENT");
  // libmdb prints four decimals whatever the layout wrote: "120.5" comes back as "120.5000", and
  // the whole number 7 as "7.0000".
  EXPECT_EQ(rows[0][2], "120.5000");
  EXPECT_EQ(rows[1][1], "<none>");
  EXPECT_EQ(rows[1][2], "-0.0001");
  EXPECT_EQ(rows[2][0], "O'Brien");
  EXPECT_EQ(rows[2][2], "7.0000");
  // The largest amount: 2^63 - 1 ten-thousandths.
  EXPECT_EQ(rows[3][2], "922337203685477.5807");
  // Reads the stored double from the raw bytes of the fourth column, avoiding libmdb's date
  // formatting. The field must hold at least 8 bytes.
  auto date = [&](std::size_t r) {
    double d = 0;
    std::memcpy(&d, rev.rows[r][3].raw.data(), 8);
    return d;
  };
  // Days since 1899-12-30. Whole days and quarters are exact in binary, so these three are
  // compared for equality.
  EXPECT_EQ(date(0), 45322.0);
  EXPECT_EQ(date(1), 0.25);
  EXPECT_EQ(date(2), -657434.0);
  // One second before midnight is 86399/86400 of a day, which has no exact binary form, hence the
  // tolerance. It is far smaller than a second, about 1.2e-5 of a day.
  EXPECT_NEAR(date(3), 2958465.99998843, 1e-8);
  const auto every = texts((*tables)[1]);
  ASSERT_EQ(every.size(), 2u);
  EXPECT_EQ(every[0][0], "Ünïcode ✓");
  // The extra parentheses keep the preprocessor from splitting the braced lists at their commas
  // into more macro arguments.
  EXPECT_EQ((std::vector<std::string>{every[0][1], every[0][2], every[0][3], every[0][4]}),
            (std::vector<std::string>{"255", "-32768", "2147483647", "1"}));
  // A boolean prints as "0" or "1" and never lacks a text, unlike the Null byte checked next.
  EXPECT_EQ(every[1][4], "0");
  EXPECT_EQ(every[1][1], "<none>");
  // The table itself must exist although nothing was given for its rows.
  EXPECT_EQ((*tables)[2].rows.size(), 0u);
}

TEST_F(JetwriteTest, WritesDecimalAndGuidColumns) {
  // The cells reach the limits of their columns: 28 digits before the point, 28 after it, and
  // 999.99 with all five digits of precision 5. One Decimal is a JSON whole number, and the GUIDs
  // come in both letter cases.
  const std::string layout = R"({"tables": [
    {"name": "rates",
     "columns": [{"name": "rate", "type": "decimal", "precision": 5, "scale": 2},
                 {"name": "big", "type": "decimal", "precision": 28, "scale": 0},
                 {"name": "tiny", "type": "decimal", "precision": 28, "scale": 28},
                 {"name": "id", "type": "guid"}],
     "rows": [["-50.3", "9999999999999999999999999999", "0.0000000000000000000000000001",
               "{00112233-4455-6677-8899-aabbccddeeff}"],
              [null, -42, "-0.9999999999999999999999999999", null],
              ["999.99", "0", "0", "{FEDCBA98-7654-3210-0F1E-2D3C4B5A6978}"]]}]})";
  std::string err;
  ASSERT_EQ(Run(layout, &err), 0) << err;
  const auto tables = test_support::ReadWithLibmdb(out_);
  ASSERT_TRUE(tables.has_value());
  ASSERT_EQ(tables->size(), 1u);
  const test_support::LibmdbTable& t = (*tables)[0];
  ASSERT_EQ(t.columns.size(), 4u);
  // libmdb's type code for a Decimal column; a GUID column has 0x0F below.
  EXPECT_EQ(t.columns[0].type, 0x10);
  // Precision and scale in pairs, column by column, so that a swap of the two would show in the
  // first and second pair.
  EXPECT_EQ((std::vector<int>{t.columns[0].precision, t.columns[0].scale, t.columns[1].precision, t.columns[1].scale,
                              t.columns[2].precision, t.columns[2].scale}),
            (std::vector<int>{5, 2, 28, 0, 28, 28}));
  EXPECT_EQ(t.columns[3].type, 0x0F);
  std::vector<std::vector<std::string>> rows;
  for (const auto& r : t.rows) {
    std::vector<std::string> row;
    for (const auto& f : r) row.push_back(f.text.value_or("<none>"));
    rows.push_back(row);
  }
  // libmdb's own forms: as many decimals as the scale, and a GUID without
  // its fourth dash.
  const std::vector<std::vector<std::string>> want = {
      {"-50.30", "9999999999999999999999999999", "0.0000000000000000000000000001",
       "{00112233-4455-6677-8899AABBCCDDEEFF}"},
      {"<none>", "-42", "-0.9999999999999999999999999999", "<none>"},
      {"999.99", "0", "0.0000000000000000000000000000", "{FEDCBA98-7654-3210-0F1E2D3C4B5A6978}"}};
  // Compares texts, not values, so the padding counts: "-50.3" at scale 2 must print as "-50.30",
  // and "0" at scale 28 with 28 zeros after the point.
  EXPECT_EQ(rows, want);
}

// One refused layout: what labels the case in a failure, and message need only occur somewhere in
// the error output, so some cases give just its end.
struct BadLayout {
  const char* what;
  std::string rows;  // the rows of a table with columns code text(5), amount currency, day datetime, n long, yn boolean
  const char* message;
};

// Each case breaks one rule. Several lie just past a limit: 2147483648 is one more than a long
// holds, 0099-12-31 is the day before the earliest date written above, and "1.00001" has one
// decimal too many. The case "text too long" puts a good row first, which shows that rows are
// counted from 1 and that an error in a later row still leaves the file alone.
TEST_F(JetwriteTest, RefusesABadLayoutAndLeavesTheOutputAlone) {
  const std::vector<BadLayout> cases = {
      {"text too long", R"([["ok", "1", "2024-01-01", 1, true], ["toolong", "1", "2024-01-01", 1, true]])",
       "table 'r', row 2, column 'code': the text has 7 characters, more than the column's 5"},
      {"five decimals", R"([["a", "1.00001", "2024-01-01", 1, true]])",
       "table 'r', row 1, column 'amount': \"1.00001\" is not a currency amount"},
      {"currency as a float", R"([["a", 1.5, "2024-01-01", 1, true]])",
       "column 'amount': a currency value must be a decimal string or a whole number"},
      {"no such day", R"([["a", "1", "2024-02-30", 1, true]])", "column 'day': \"2024-02-30\" is not a date"},
      {"year 99", R"([["a", "1", "0099-12-31", 1, true]])", "column 'day': \"0099-12-31\" is not a date"},
      {"fraction in a long", R"([["a", "1", "2024-01-01", 1.5, true]])", "column 'n': 1.5 is not a whole number"},
      {"currency beyond 64 bits", R"([["a", 18446744073709551615, "2024-01-01", 1, true]])",
       "column 'amount': 18446744073709551615 is outside the currency range"},
      {"long range", R"([["a", "1", "2024-01-01", 2147483648, true]])",
       "column 'n': 2147483648 is outside the long range"},
      {"long beyond 64 bits", R"([["a", "1", "2024-01-01", 18446744073709551615, true]])",
       "column 'n': 18446744073709551615 is not a whole number in range"},
      {"Null boolean", R"([["a", "1", "2024-01-01", 1, null]])", "column 'yn': a boolean column cannot hold Null"},
      {"number as text", R"([[5, "1", "2024-01-01", 1, true]])", "column 'code': a text value must be a string"},
      {"short row", R"([["a", "1"]])", "table 'r', row 1: 2 values for 5 columns"},
  };
  for (const BadLayout& c : cases) {
    SCOPED_TRACE(c.what);
    // Old content is put back before every case, so a change made by one run cannot hide in the
    // next.
    std::ofstream(out_) << "old";
    // The case supplies only the array of rows, and the columns stay the same. A valid row needs
    // five values in this order.
    const std::string layout = R"({"tables": [{"name": "r", "columns": [{"name": "code", "type": "text", "size": 5},
        {"name": "amount", "type": "currency"}, {"name": "day", "type": "datetime"}, {"name": "n", "type": "long"},
        {"name": "yn", "type": "boolean"}], "rows": )" +
                               c.rows + "}]}";
    std::string err;
    // A refusal exits with exactly 1, so a crash with another status fails here.
    EXPECT_EQ(Run(layout, &err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    std::ifstream in(out_);
    // Stays empty if the file is gone or cannot be read, so a deleted output fails the comparison
    // as well.
    std::string content;
    in >> content;
    EXPECT_EQ(content, "old");
  }
}

// The digits needed are counted after scaling: 1000 at scale 2 is 100000, six digits where five
// fit; 123456 becomes 12345600, eight digits; and the 20 digits of 18446744073709551615 become 22.
// Number texts need digits on both sides of a point and take no plus sign, exponent, space or
// comma. The GUID in round brackets uses the raw string delimiter x because its text contains a
// bracket followed by a quote, which would end an ordinary raw string.
TEST_F(JetwriteTest, RefusesDecimalsAndGuidsThatDoNotFit) {
  // The second row of a table of a decimal(5, 2) and a guid column.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("1.234", null)",
       "table 'r', row 2, column 'rate': 1.234 has 3 digits after the point, more than the column's scale of 2"},
      {R"("1000", null)",
       "table 'r', row 2, column 'rate': 1000 needs 6 digits at the column's scale of 2, more than its precision of 5"},
      {R"("-1000.5", null)", "column 'rate': -1000.5 needs 6 digits"},
      {R"(123456, null)", "column 'rate': 123456 needs 8 digits"},
      {R"(18446744073709551615, null)", "column 'rate': 18446744073709551615 needs 22 digits"},
      {R"("1.2.3", null)", R"(row 2, column 'rate': "1.2.3" is not a decimal number)"},
      {R"("", null)", R"(column 'rate': "" is not a decimal number)"},
      {R"(".5", null)", R"(".5" is not a decimal number)"},
      {R"("5.", null)", R"("5." is not a decimal number)"},
      {R"("+1", null)", R"("+1" is not a decimal number)"},
      {R"("1e3", null)", R"("1e3" is not a decimal number)"},
      {R"(" 1", null)", R"(" 1" is not a decimal number)"},
      {R"("--1", null)", R"("--1" is not a decimal number)"},
      {R"("1,5", null)", R"("1,5" is not a decimal number)"},
      {R"(1.5, null)", "column 'rate': a decimal value must be a decimal string or a whole number"},
      {R"(true, null)", "column 'rate': a decimal value must be a decimal string or a whole number"},
      {R"(null, "00112233-4455-6677-8899-AABBCCDDEEFF")",
       R"(row 2, column 'id': "00112233-4455-6677-8899-AABBCCDDEEFF" is not a GUID)"},
      {R"(null, "{00112233-4455-6677-8899AABBCCDDEEFF}")",
       R"(column 'id': "{00112233-4455-6677-8899AABBCCDDEEFF}" is not a GUID)"},
      {R"(null, "{00112233-4455-6677-8899-AABBCCDDEEF}")", "is not a GUID"},
      {R"(null, "{00112233-4455-6677-8899-AABBCCDDEEFG}")", "is not a GUID"},
      {R"(null, "{0011223-34455-6677-8899-AABBCCDDEEFF}")", "is not a GUID"},
      {R"x(null, "(00112233-4455-6677-8899-AABBCCDDEEFF)")x", "is not a GUID"},
      {R"(null, 12)", "column 'id': a guid value must be a string"},
  };
  for (const auto& [row, message] : cases) {
    SCOPED_TRACE(row);
    // The marker text must survive the refusal, as in the test above.
    std::ofstream(out_) << "old";
    // The first row is valid and fills the precision with -999.99, so the error has to come from
    // the second. Each case gives both of its cells without the brackets, which are added here.
    const std::string layout = R"({"tables": [{"name": "r", "columns": [
        {"name": "rate", "type": "decimal", "precision": 5, "scale": 2}, {"name": "id", "type": "guid"}],
        "rows": [["-999.99", "{00112233-4455-6677-8899-AABBCCDDEEFF}"], [)" +
                               row + "]]}]}";
    std::string err;
    EXPECT_EQ(Run(layout, &err), 1);
    // Shorter expected messages check only the part that matters to the case.
    EXPECT_NE(err.find(message), std::string::npos) << err;
    std::ifstream in(out_);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "old");
  }
}

// These layouts fail on their structure or column definitions, before any row matters. Limits are
// tried from both sides: precision 0 and 29 around 1 to 28, and scale -1 and 6 for precision 5. A
// size or precision on a type that takes none is refused, not ignored, and so is a precision given
// as a string or a fraction.
TEST_F(JetwriteTest, RefusesLayoutsOfTheWrongShape) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"tables": [)", "the layout is not JSON"},
      {R"({"tabels": []})", "the layout: unknown key 'tabels'"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "money"}]}]})",
       "table 't', column 'c': unknown type 'money'"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "text"}]}]})",
       "table 't', column 'c': 'size' is missing"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "long", "size": 4}]}]})",
       "only text columns take a size"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "text", "size": 300}]}]})",
       "a text column's size is 1 to 255"},
      {R"({"tables": [{"name": "t.x", "columns": [{"name": "c", "type": "long"}]}]})", "cannot hold any of"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "decimal", "scale": 2}]}]})",
       "table 't', column 'c': 'precision' is missing"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "decimal", "precision": 9}]}]})",
       "table 't', column 'c': 'scale' is missing"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "decimal", "precision": 0, "scale": 0}]}]})",
       "a decimal column's precision is 1 to 28"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "decimal", "precision": 29, "scale": 0}]}]})",
       "a decimal column's precision is 1 to 28"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "decimal", "precision": 5, "scale": 6}]}]})",
       "a decimal column's scale is 0 to its precision 5"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "decimal", "precision": 5, "scale": -1}]}]})",
       "a decimal column's scale is 0 to its precision 5"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "decimal", "precision": "5", "scale": 0}]}]})",
       "'precision' must be a whole number"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "decimal", "precision": 5.5, "scale": 0}]}]})",
       "'precision' must be a whole number"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "long", "scale": 2}]}]})",
       "table 't', column 'c': only decimal columns take a precision and a scale"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "decimal", "precision": 5, "scale": 0, "size": 4}]}]})",
       "only text columns take a size"},
      {R"({"tables": [{"name": "t", "columns": [{"name": "c", "type": "guid", "precision": 5}]}]})",
       "only decimal columns take a precision and a scale"},
  };
  for (const auto& [layout, message] : cases) {
    // The layout itself labels the case, as the pairs have no separate name.
    SCOPED_TRACE(layout);
    std::string err;
    EXPECT_EQ(Run(layout, &err), 1);
    EXPECT_NE(err.find(message), std::string::npos) << err;
    // No old file is put in place here, so this checks the other half of the rule: a refused
    // layout does not create an output file either.
    EXPECT_FALSE(std::filesystem::exists(out_));
  }
}

}  // namespace
}  // namespace arrevance::jetwriter
