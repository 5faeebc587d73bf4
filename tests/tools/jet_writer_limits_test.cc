// Requests the format cannot hold are refused with a message naming the
// table, row and column, and nothing wrong reaches the file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tests/tools/mdb_readers.h"
#include "tools/jetwriter/jet_writer.h"

namespace arrevance::jetwriter {
namespace {

// The process id in the name keeps concurrent runs apart; the stem does the same for the tests
// within one run.
std::filesystem::path TempPath(const std::string& stem) {
  return std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()) + ".mdb");
}

// Counts the rows with a reader other than the writer's own code. -1 means the file could not be
// read and -2 that it has no such table, so neither can pass for a real count.
long LibmdbRows(const std::filesystem::path& file, const std::string& table) {
  const auto tables = test_support::ReadWithLibmdb(file);
  if (!tables) return -1;
  for (const auto& t : *tables) {
    if (t.name == table) return static_cast<long>(t.rows.size());
  }
  return -2;
}

// message is a part of the expected error text, not the whole of it.
struct TableCase {
  const char* what;
  std::string name;
  std::vector<Column> columns;
  const char* message;
};

// The names differ (c0, c1 and so on), so that a refusal can only be about the number of columns.
std::vector<Column> ManyColumns(int n) {
  std::vector<Column> c;
  for (int i = 0; i < n; ++i) c.push_back(LongColumn("c" + std::to_string(i)));
  return c;
}

TEST(JetWriterLimitsTest, RefusesTablesTheFormatCannotHold) {
  const std::vector<TableCase> cases = {
      {"empty name", "", {LongColumn("a")}, "table '': a name cannot be empty"},
      {"dot", "a.b", {LongColumn("a")}, "cannot hold any of . ! ` [ ]"},
      {"bracket", "a[b]", {LongColumn("a")}, "cannot hold any of"},
      {"leading space", " a", {LongColumn("a")}, "cannot begin with a space"},
      {"control", "a\tb", {LongColumn("a")}, "control characters"},
      {"too long", std::string(65, 'x'), {LongColumn("a")}, "at most 64 characters"},
      {"bad UTF-8", "a\xff", {LongColumn("a")}, "not valid UTF-8"},
      {"catalog", "msysobjects", {LongColumn("a")}, "the catalog's own"},
      {"duplicate", "Taken", {LongColumn("a")}, "a second table of that name"},
      {"no columns", "t", {}, "at least one column"},
      {"256 columns", "t", ManyColumns(256), "256 columns, more than Jet's 255"},
      {"text size 0", "t", {TextColumn("a", 0)}, "column 'a': a text column holds 1 to 255 characters, not 0"},
      {"text size 256", "t", {TextColumn("a", 256)}, "not 256"},
      {"column name", "t", {LongColumn("a!")}, "table 't', column 'a!'"},
      {"same column twice", "t", {LongColumn("Amount"), LongColumn("amount")}, "a second column of that name"},
      {"precision 0", "t", {DecimalColumn("d", 0, 0)}, "column 'd': a decimal column's precision is 1 to 28, not 0"},
      {"precision 29", "t", {DecimalColumn("d", 29, 2)}, "a decimal column's precision is 1 to 28, not 29"},
      {"negative scale",
       "t",
       {DecimalColumn("d", 10, -1)},
       "a decimal column's scale is 0 to its precision 10, not -1"},
      {"scale over precision", "t", {DecimalColumn("d", 5, 6)}, "scale is 0 to its precision 5, not 6"},
  };
  const auto path = TempPath("jet-limits-tables");
  JetWriter w(path);
  // Must come before the loop: the duplicate case asks for \"Taken\", which shows that names are
  // compared without regard to case. The table of 255 columns is the largest allowed, so together
  // with the 256 case it pins the limit from both sides.
  w.AddTable("taken", {LongColumn("a")});
  w.AddTable("t255", ManyColumns(255));
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      w.AddTable(c.name, c.columns);
      // Reached only when AddTable did not throw. It records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << "accepted";
    } catch (const JetWriteError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The writer has to stay usable after all the refusals, so finishing must not throw.
  w.Finish();
  std::filesystem::remove(path);
}

// message is looked for anywhere in the error text; the loop checks the leading table and row
// separately.
struct RowCase {
  const char* what;
  // text, boolean, byte, integer, long, currency, single, double, date, memo, decimal(5, 2), guid
  std::vector<Value> row;
  const char* message;
};

// For well-formed texts only: the result of Parse is dereferenced without a check.
Value D(const char* text) { return *Decimal::Parse(text); }

TEST(JetWriterLimitsTest, RefusesValuesThatDoNotFitAndKeepsTheRest) {
  const std::vector<Column> columns = {TextColumn("text", 10), BooleanColumn("flag"),       ByteColumn("byte"),
                                       IntegerColumn("int"),   LongColumn("long"),          CurrencyColumn("amount"),
                                       SingleColumn("single"), DoubleColumn("double"),      DateTimeColumn("date"),
                                       MemoColumn("memo"),     DecimalColumn("rate", 5, 2), GuidColumn("id")};
  // One acceptable value for each column, in the order of columns. The decimal -999.99 uses all 5
  // digits of the precision, so it also tests that the limit itself is accepted.
  const std::vector<Value> good = {"ok",
                                   true,
                                   1,
                                   2,
                                   3,
                                   Currency{4},
                                   5.0,
                                   6.0,
                                   *DateTime::Parse("2024-02-29"),
                                   "m",
                                   D("-999.99"),
                                   *Guid::Parse("{00112233-4455-6677-8899-AABBCCDDEEFF}")};
  // Changes a single cell of a copy of good, so a refusal can only come from that cell.
  auto with = [&](std::size_t i, Value v) {
    auto row = good;
    row[i] = std::move(v);
    return row;
  };
  // Several cases sit just past a limit. Nine letters and an emoji make 9 + 2 = 11 UTF-16 units
  // for a column of 10. -1000 at scale 2 is 1000.00, 6 digits against a precision of 5. 1e39 is
  // over the largest single, about 3.4e38. The text with a NUL is given its length of 3, as it
  // would otherwise end at the NUL. The last row has 2 values for 12 columns.
  const std::vector<RowCase> cases = {
      {"text too long", with(0, "abcdefghijk"), "column 'text': the text has 11 characters, more than the column's 10"},
      {"surrogates count twice", with(0, "abcdefghi😀"), "11 characters"},
      {"Null boolean", with(1, nullptr), "column 'flag': a boolean column cannot hold Null"},
      {"byte range", with(2, 256), "column 'byte': 256 is outside the byte range 0 to 255"},
      {"integer range", with(3, -32769), "outside the integer range -32768 to 32767"},
      {"long range", with(4, std::int64_t{1} << 31), "outside the long range"},
      {"currency range", with(5, std::int64_t{1} << 62), "outside the currency range"},
      {"single range", with(6, 1e39), "outside the single range"},
      {"not finite", with(7, std::nan("")), "not a finite number"},
      {"date range", with(8, DateTime{-700000}), "outside the years 100 to 9999"},
      {"bad UTF-8", with(0, "\xc3("), "not valid UTF-8"},
      {"NUL", with(0, std::string("a\0b", 3)), "U+0000"},
      {"kind", with(4, "12"), "column 'long': a long column cannot hold the text \"12\""},
      {"date as text", with(8, "2024-01-01"), "a datetime column cannot hold the text"},
      {"memo too long", with(9, std::string(kMaxMemoChars + 1, 'm')), "more than the column's 1048576"},
      {"decimal scale", with(10, D("1.234")),
       "column 'rate': 1.234 has 3 digits after the point, more than the column's scale of 2"},
      {"decimal precision", with(10, D("-1000")),
       "column 'rate': -1000 needs 6 digits at the column's scale of 2, more than its precision of 5"},
      {"decimal precision by a fraction", with(10, D("1000.5")), "1000.5 needs 6 digits"},
      {"whole number over the precision", with(10, 1000), "1000 needs 6 digits"},
      {"decimal as a double", with(10, 1.5), "a decimal column cannot hold a number"},
      {"decimal as text", with(10, "1.5"), "a decimal column cannot hold the text \"1.5\""},
      {"decimal digits not digits", with(10, Decimal{false, "1x", 0}), "column 'rate': not a well-formed Decimal"},
      {"guid as text", with(11, "{00112233-4455-6677-8899-AABBCCDDEEFF}"),
       "column 'id': a guid column cannot hold the text"},
      {"guid in a long", with(4, *Guid::Parse("{00112233-4455-6677-8899-AABBCCDDEEFF}")),
       "a long column cannot hold a GUID"},
      {"value count", {1, 2}, "table 't', row 2: 2 values for 12 columns"},
  };
  const auto path = TempPath("jet-limits-rows");
  {
    JetWriter w(path);
    const auto t = w.AddTable("t", columns);
    // This takes row 1, so every refused row below must be reported as row 2: a refusal may not
    // use up a row number.
    w.AppendRow(t, good);
    for (const RowCase& c : cases) {
      SCOPED_TRACE(c.what);
      try {
        w.AppendRow(t, c.row);
        ADD_FAILURE() << "accepted";
      } catch (const JetWriteError& e) {
        const std::string message = e.what();
        // rfind from position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(message.rfind("table 't', row 2", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
      }
    }
    // A good row after the refusals shows that none of them left half a row behind; the count must
    // be 2, not 2 plus the number of cases.
    w.AppendRow(t, good);
    EXPECT_EQ(w.RowCount(t), 2);
    w.Finish();
  }
  // Read after the block has ended, when the writer is finished and destroyed.
  EXPECT_EQ(LibmdbRows(path, "t"), 2);
  std::filesystem::remove(path);
}

TEST(JetWriterLimitsTest, RefusesARowWiderThanAPage) {
  std::vector<Column> columns;
  // Each column alone is within the 255 characters allowed; only their sum is too much. Nine texts
  // of 510 bytes make 4590, more than a page of 4096.
  for (int i = 0; i < 9; ++i) columns.push_back(TextColumn("t" + std::to_string(i), 255));
  const auto path = TempPath("jet-limits-wide");
  JetWriter w(path);
  const auto t = w.AddTable("wide", columns);
  // U+0100 has a zero low byte, so these texts stay uncompressed: 510 bytes each.
  std::string text;
  for (int i = 0; i < 255; ++i) text += "\u0100";
  const std::vector<Value> row(9, Value(text));
  try {
    w.AppendRow(t, row);
    ADD_FAILURE() << "accepted";
  } catch (const JetWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("table 'wide', row 1: the row needs"), std::string::npos) << e.what();
  }
}

TEST(JetWriterLimitsTest, StopsAtTheSizeLimitAndTheFileStaysWhole) {
  const auto path = TempPath("jet-limits-size");
  // 262144 bytes, or 64 pages of 4096.
  constexpr std::int64_t kLimit = 256 * 1024;
  std::int64_t accepted = 0;
  {
    WriterOptions options;
    options.max_file_bytes = kLimit;
    JetWriter w(path, options);
    const auto t = w.AddTable("t", {TextColumn("text", 255), MemoColumn("memo")});
    bool refused = false;
    // The cap ends the loop if the limit is not enforced. 10000 rows of 200 characters are about 2
    // MB even at one byte a character, far past the limit, so a working limit is met well before
    // it.
    for (int i = 0; i < 10000 && !refused; ++i) {
      try {
        // Every tenth row has a memo of 6000 characters, more than a page holds, so the file grows
        // through long values as well as through rows.
        w.AppendRow(t, {std::string(200, 'a'), i % 10 == 0 ? std::string(6000, 'm') : std::string()});
        // Counted only once AppendRow has returned, so the refused row is left out and the total
        // is what the file must hold.
        ++accepted;
      } catch (const JetWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("past its size limit"), std::string::npos) << e.what();
        refused = true;
      }
    }
    EXPECT_TRUE(refused);
    // Finishing after the refusal must still work and, as the size check below shows, stay within
    // the limit with whatever it adds.
    w.Finish();
  }
  EXPECT_LE(static_cast<std::int64_t>(std::filesystem::file_size(path)), kLimit);
  // Guards against a limit that refuses almost at once, which would let the other checks pass on a
  // nearly empty file.
  EXPECT_GT(accepted, 100);
  // Equal counts show that the refused row is absent and that no accepted row was lost.
  EXPECT_EQ(LibmdbRows(path, "t"), accepted);
  std::filesystem::remove(path);
}

TEST(JetWriterLimitsTest, AnUnfinishedWriterLeavesTheTargetAlone) {
  const auto path = TempPath("jet-limits-abandon");
  { std::ofstream(path) << "old"; }
  {
    // Goes out of scope without Finish, so its destructor has run before the target is read again.
    JetWriter w(path);
    const auto t = w.AddTable("t", {LongColumn("a")});
    w.AppendRow(t, {1});
  }
  std::ifstream in(path);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "old");
  // An abandoned writer must leave no such file beside the target either.
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".writing"));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace arrevance::jetwriter
