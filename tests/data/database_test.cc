// The data-access routines: opening, record sets, their failure labels and
// fallbacks, the statement rules, and that the file is only ever read.
#include "data/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/program_error.h"
#include "data/open_database.h"
#include "tests/data/fixture.h"

namespace arrevance {
namespace {

using jetwriter::Currency;
using test_support::FixtureTable;

// Keeps each message in the order shown, so a test can check count, order and text. It gathers for
// the whole test, so loops over several cases clear it on each pass.
class Recorder : public MessageSink {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// Gives every call the same time, so nothing built from the clock can differ between runs.
class FixedClock : public Clock {
 public:
  std::time_t Now() const override { return 1700000000; }
};

// Builds the expected text through DataErrorMessage itself, so the tests fix the number and
// description and leave the layout around them to that function.
std::string Report(int number, const std::string& description) {
  return DataErrorMessage({number, kEngineSource, description});
}

// Writes a fresh database in its own folder for each test but leaves db_ unopened. Tests call
// StartDatabase themselves, which lets them try a bad path or a fault first.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_.path() / "property.mdb").string();
    using namespace jetwriter;
    // The rows are chosen for the edge cases: O'Neil needs its apostrophe doubled, T1 and t1
    // differ only in case, one paid is Null, and flags holds the words true and false as text
    // beside real Yes/No values.
    test_support::WriteDatabase(
        path_, {FixtureTable{"tenancy",
                             {TextColumn("reference", 20), BooleanColumn("closed_yn")},
                             {{"T1", false}, {"O'Neil", false}, {"T3", true}}},
                FixtureTable{"rent_periods",
                             {TextColumn("tenant_code", 20), CurrencyColumn("rent_due"), CurrencyColumn("paid")},
                             {{"T1", *Currency::Parse("100"), *Currency::Parse("20.5")},
                              {"t1", *Currency::Parse("50"), nullptr},
                              {"O'Neil", *Currency::Parse("10"), *Currency::Parse("0")}}},
                FixtureTable{"flags",
                             {TextColumn("code", 20), BooleanColumn("on_yn")},
                             {{"true", true}, {"untrue", false}, {"false", false}}}});
  }

  test_support::TempDir dir_;
  std::string path_;
  Recorder sink_;
  FixedClock clock_;
  // Members are built in declaration order, so sink_, clock_ and dir_ must stay above reporter_,
  // and reporter_ above db_, which is built from it.
  ErrorReporter reporter_{sink_, clock_, dir_.path()};
  SharedDatabase db_{reporter_};
};

TEST_F(DatabaseTest, StartsAndWalksASet) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  EXPECT_TRUE(sink_.shown.empty());
  RecordSet set;
  CreateSet(db_, set, "select reference from tenancy where closed_yn = 0", kForwardOnlyReadOnly);
  ASSERT_FALSE(set.IsAbsent());
  EXPECT_FALSE(IsSetEmpty(set));
  std::vector<std::string> seen;
  while (!IsSetAtEnd(set)) {
    // Field names match without regard to case: REFERENCE finds the column selected as reference.
    seen.push_back(ValueText(FieldValue(set, "REFERENCE")));
    MoveToNext(set);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"T1", "O'Neil"}));
  EXPECT_THROW(FieldValue(set, "reference"), ProgramError);  // no current record
  CloseSet(set);
  EXPECT_TRUE(set.IsAbsent());
  EXPECT_TRUE(sink_.shown.empty());
}

// Unlike the routines that report to the sink, FieldValue throws to its caller: 91 when the handle
// holds no set, 3265 when the set has no such field. The sink stays empty in both cases.
TEST_F(DatabaseTest, FieldValueFailuresAreNotTrapped) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  RecordSet set;
  try {
    FieldValue(set, "x");
    ADD_FAILURE();
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number(), 91);
  }
  CreateSet(db_, set, "select * from tenancy", kForwardOnlyReadOnly);
  try {
    FieldValue(set, "nope");
    ADD_FAILURE();
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number(), 3265);
    EXPECT_EQ(e.description(), "Item not found in this collection.");
  }
  EXPECT_TRUE(sink_.shown.empty());
}

// A field found once reads as the field named on every row, and fails where
// and as the named read fails: finding never does.
TEST_F(DatabaseTest, FieldFoundOnceReadsAndFailsAsByName) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  // Returns 0 when the read does not throw, so a read that wrongly succeeds fails the comparison
  // with the expected number.
  const auto number_of = [](const auto& read) {
    try {
      read();
    } catch (const ProgramError& e) {
      return e.number();
    }
    return 0;
  };
  RecordSet set;
  const FieldPosition on_absent = FindField(set, "reference");
  EXPECT_EQ(number_of([&] { (void)FieldValue(set, on_absent); }), 91);

  CreateSet(db_, set, "select * from rent_periods", kForwardOnlyReadOnly);
  // The positions are found once, before the loop, and used again after every MoveToNext, so they
  // must hold for the whole set and not just for the row they were found on.
  const FieldPosition code = FindField(set, "TENANT_CODE");
  const FieldPosition paid = FindField(set, "paid");
  const FieldPosition unknown = FindField(set, "nope");
  std::vector<std::string> seen;
  while (!IsSetAtEnd(set)) {
    EXPECT_EQ(ValueText(FieldValue(set, code)), ValueText(FieldValue(set, "tenant_code")));
    const Value by_position = FieldValue(set, paid);
    const Value by_name = FieldValue(set, "PAID");
    // The paid of t1 is Null, so Null is compared first and the amounts only where there is one.
    EXPECT_EQ(by_position.IsNull(), by_name.IsNull());
    if (!by_name.IsNull()) {
      EXPECT_EQ(MoneyFromValue(by_position), MoneyFromValue(by_name));
    }
    seen.push_back(ValueText(FieldValue(set, code)));
    EXPECT_EQ(number_of([&] { (void)FieldValue(set, unknown); }), 3265);
    MoveToNext(set);
  }
  // Shows that the loop went through all three rows; without it a set that ended at once would
  // pass the comparisons above unrun.
  EXPECT_EQ(seen, (std::vector<std::string>{"T1", "t1", "O'Neil"}));
  EXPECT_EQ(number_of([&] { (void)FieldValue(set, code); }), 3021);
  EXPECT_EQ(number_of([&] { (void)FieldValue(set, unknown); }), 3265);  // the name first, as by name
}

TEST_F(DatabaseTest, MissingFileShowsTwoMessagesInOrder) {
  const std::string missing = (dir_.path() / "none.mdb").string();
  EXPECT_FALSE(StartDatabase(db_, missing));
  // An assertion that stops the test, because the next lines index both messages.
  ASSERT_EQ(sink_.shown.size(), 2u);
  EXPECT_EQ(sink_.shown[0], "Unable to open Ostrelle database - file not found");
  EXPECT_EQ(sink_.shown[1], Report(3024, "Could not find file '" + missing + "'."));
  EXPECT_FALSE(db_.IsOpen());
}

// The database's existence test is the one the database location uses: a
// file whose name starts with a dot is a file like any other here.
TEST_F(DatabaseTest, FileWithADotNameExists) {
  const std::string dotted = (dir_.path() / ".property.mdb").string();
  std::filesystem::copy_file(path_, dotted);
  EXPECT_TRUE(StartDatabase(db_, dotted));
  EXPECT_TRUE(sink_.shown.empty());
}

// A path that cannot be searched is reported as not valid, without the
// file-not-found message; a zero byte in it is not cut off to open the file
// named before it.
TEST_F(DatabaseTest, PathThatCannotBeSearchedIsNotValid) {
  const std::string loop = (dir_.path() / "loop.mdb").string();
  // A link to itself never leads to a file, so looking it up ends in an error and not in a plain
  // answer that the file is missing.
  std::filesystem::create_symlink(loop, loop);
  // The zero byte is added as a counted string because a literal would end at it. Cut off there,
  // the path would be path_, a good database, and StartDatabase would give true.
  for (const std::string& path : {loop, path_ + std::string(1, '\0') + ".old"}) {
    sink_.shown.clear();
    EXPECT_FALSE(StartDatabase(db_, path));
    EXPECT_EQ(
        sink_.shown,
        (std::vector<std::string>{Report(3044, "'" + path +
                                                   "' isn't a valid path. Make sure that the path name is spelled "
                                                   "correctly and that you are connected to the "
                                                   "server on which the file resides.")}));
    EXPECT_FALSE(db_.IsOpen());
  }
}

TEST_F(DatabaseTest, NotADatabaseIsReportedOnce) {
  const std::string text = (dir_.path() / "notes.mdb").string();
  // The unnamed stream is closed at the end of the statement, so the text is on disk before
  // StartDatabase reads it. The file exists, so only its content is at fault.
  std::ofstream(text) << std::string(10000, 'x');
  EXPECT_FALSE(StartDatabase(db_, text));
  ASSERT_EQ(sink_.shown.size(), 1u);
  EXPECT_EQ(sink_.shown[0], Report(3343, "Unrecognized database format '" + text + "'."));
}

TEST_F(DatabaseTest, RejectedStatementReportsOnceAndLeavesTheHandle) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  RecordSet set;
  CreateSet(db_, set, "select * from nope", kForwardOnlyReadOnly);
  EXPECT_TRUE(set.IsAbsent());
  // A handle without a set counts as both at its end and empty, and asking adds no message, so a
  // loop over a rejected statement just does not run.
  EXPECT_TRUE(IsSetAtEnd(set));
  EXPECT_TRUE(IsSetEmpty(set));
  ASSERT_EQ(sink_.shown.size(), 1u);
  EXPECT_EQ(sink_.shown[0], Report(3078, "The database engine cannot find the input table or query 'nope'."));

  // A handle holding a set keeps it when the next statement fails.
  CreateSet(db_, set, "select * from tenancy", kForwardOnlyReadOnly);
  // The condition after where is missing, so the statement is rejected. The handle still stands on
  // the first row of the earlier set, T1.
  CreateSet(db_, set, "select * from tenancy where", kForwardOnlyReadOnly);
  EXPECT_EQ(sink_.shown.size(), 2u);
  ASSERT_FALSE(set.IsAbsent());
  EXPECT_EQ(ValueText(FieldValue(set, "reference")), "T1");
}

// Using a database that was never started is reported to the sink as 3420 and does not throw.
TEST_F(DatabaseTest, CreateSetBeforeStartIsReported) {
  RecordSet set;
  CreateSet(db_, set, "select * from tenancy", kForwardOnlyReadOnly);
  EXPECT_TRUE(set.IsAbsent());
  ASSERT_EQ(sink_.shown.size(), 1u);
  EXPECT_EQ(sink_.shown[0], Report(3420, "Object invalid or no longer set."));
}

TEST_F(DatabaseTest, QueryValue) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  // Text compares without regard to case, so 'T1' picks both the T1 and the t1 row.
  EXPECT_EQ(QueryValue(db_, "sum(rent_due - paid)", "rent_periods", " where tenant_code = 'T1'"),
            "79.5");  // 100 - 20.5; the Null paid of t1 makes its row Null
  EXPECT_EQ(QueryValue(db_, "sum(rent_due)", "rent_periods", " where tenant_code = '" + QuoteText("O'Neil") + "'"),
            "10");
  EXPECT_EQ(QueryValue(db_, "sum(rent_due)", "rent_periods", " where tenant_code = 'none'"), "");
  // A sum over no rows gives one row holding Null, while a plain column gives no row at all. Both
  // come back as empty text.
  EXPECT_EQ(QueryValue(db_, "paid", "rent_periods", " where tenant_code = 'none'"), "");
  EXPECT_TRUE(sink_.shown.empty());
  // The engine takes a name it does not know for a parameter, so a misspelt column shows up as
  // 3061 with one value expected.
  EXPECT_EQ(QueryValue(db_, "sum(nothing)", "rent_periods", ""), "");
  ASSERT_EQ(sink_.shown.size(), 1u);
  EXPECT_EQ(sink_.shown[0], Report(3061, "Too few parameters. Expected 1."));
}

// Only lower-case true and false standing as whole words become -1 and 0. A doubled apostrophe
// does not end a literal, an unterminated literal runs to the end of the text, and an underscore
// or digit joined to the word makes it another word.
TEST(PrepareStatementTest, RewritesWholeWordsOutsideLiteralsAndNames) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"select * from t where a = true and b = false", "select * from t where a = -1 and b = 0"},
      {"select * from t where a = TRUE or b = False", "select * from t where a = TRUE or b = False"},
      {"select * from t where x = 'true' and y = 'a false b'", "select * from t where x = 'true' and y = 'a false b'"},
      {"select [true] from t where c = 'it''s true'", "select [true] from t where c = 'it''s true'"},
      {"select untrue, falsehood, true_x from t", "select untrue, falsehood, true_x from t"},
      {"where a=true)", "where a=-1)"},
      {"'unterminated true", "'unterminated true"},
      {"where d = #true# or e = 1true", "where d = #true# or e = 1true"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareStatement(c.in), c.out) << c.in;
}

// Only the apostrophes inside the value are doubled; the quotes around it are the caller's to add.
TEST(QuoteTextTest, DoublesApostrophes) {
  EXPECT_EQ(QuoteText("O'Neil"), "O''Neil");
  EXPECT_EQ(QuoteText(""), "");
  EXPECT_EQ(QuoteText("''"), "''''");
}

TEST_F(DatabaseTest, BooleanWordsInsideValuesStillSelect) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  // Were the literal rewritten too, the condition would look for the code '-1' and count 0 rows.
  EXPECT_EQ(QueryValue(db_, "count(*)", "flags", " where code = 'true'"), "1");
  EXPECT_EQ(QueryValue(db_, "count(*)", "flags", " where code = 'untrue' and on_yn = false"), "1");
  EXPECT_EQ(QueryValue(db_, "count(*)", "flags", " where on_yn = true"), "1");
  EXPECT_TRUE(sink_.shown.empty());
}

// Each trapped routine, failing once through the test seam.
class FaultTest : public DatabaseTest {
 protected:
  // The hook is asked with a routine's label: no value lets the routine go on, an error makes it
  // fail. The label is captured by value because the hook outlives this call. Calling FailOn again
  // replaces the hook.
  void FailOn(std::string label, int number = 3146) {
    db_.SetFaultHookForTesting([=, this](std::string_view asked) -> std::optional<DataError> {
      if (asked != label) return std::nullopt;
      ++faults_;
      return DataError{number, kEngineSource, "Injected."};
    });
  }
  // Counts the faults actually given, so a test can tell one failure from a routine that keeps
  // failing.
  int faults_ = 0;
};

TEST_F(FaultTest, StartDatabaseFailureGivesFalse) {
  FailOn("Start ADO");
  EXPECT_FALSE(StartDatabase(db_, path_));
  EXPECT_EQ(sink_.shown, (std::vector<std::string>{Report(3146, "Injected.")}));
  EXPECT_FALSE(db_.IsOpen());
}

TEST_F(FaultTest, CursorFailureEndsTheSetAndIsReportedOnce) {
  for (const char* label : {"Data EOF", "Move Next", "Data Is Empty"}) {
    SCOPED_TRACE(label);
    sink_.shown.clear();
    faults_ = 0;
    // Removes the fault of the pass before, so that opening and creating the set work and only the
    // cursor calls below can fail.
    db_.SetFaultHookForTesting(nullptr);
    ASSERT_TRUE(StartDatabase(db_, path_));
    RecordSet set;
    CreateSet(db_, set, "select * from rent_periods", kForwardOnlyReadOnly);
    FailOn(label);
    // Called for its effect: the loop below reaches only the Data EOF and Move Next labels, so
    // this is what sets off Data Is Empty.
    IsSetEmpty(set);
    int rows = 0;
    // The table has three rows. The limit of 10 turns a set that never ends after a failed move
    // into a failed test instead of an endless loop.
    while (!IsSetAtEnd(set) && rows < 10) {
      ++rows;
      MoveToNext(set);
    }
    EXPECT_LT(rows, 10);
    EXPECT_EQ(faults_, 1);
    EXPECT_EQ(sink_.shown, (std::vector<std::string>{Report(3146, "Injected.")}));
    EXPECT_TRUE(IsSetAtEnd(set));
    EXPECT_TRUE(IsSetEmpty(set));
  }
}

TEST_F(FaultTest, Error3704InIsSetEmptyIsSilent) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  RecordSet set;
  CreateSet(db_, set, "select * from rent_periods", kForwardOnlyReadOnly);
  // IsSetEmpty still answers true on 3704 but shows nothing, while 3146 from the same routine is
  // reported, as the test above checks.
  FailOn("Data Is Empty", 3704);
  EXPECT_TRUE(IsSetEmpty(set));
  EXPECT_TRUE(sink_.shown.empty());
}

TEST_F(FaultTest, CloseFailureLeavesTheHandle) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  RecordSet set;
  CreateSet(db_, set, "select * from rent_periods", kForwardOnlyReadOnly);
  // A close that succeeds leaves the handle absent; one that fails is reported once and the handle
  // keeps its set.
  FailOn("Data Close");
  CloseSet(set);
  EXPECT_FALSE(set.IsAbsent());
  EXPECT_EQ(sink_.shown.size(), 1u);
}

TEST_F(FaultTest, QueryValueWhoseSetFailsGivesEmptyText) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  FailOn("Data Create Set");
  EXPECT_EQ(QueryValue(db_, "sum(rent_due)", "rent_periods", ""), "");
  EXPECT_EQ(sink_.shown, (std::vector<std::string>{Report(3146, "Injected.")}));
}

// QueryValueRead gives QueryValue's text and tells a statement that failed
// (after its one report) from one whose set has no rows or a Null sum.
TEST_F(FaultTest, QueryValueReadTellsAFailureFromNoRows) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  // Puts the flag and the text in one string, so that read '' and failed '' differ although the
  // text is empty in both.
  const auto read = [&](const char* expression, const char* condition) {
    const QueryValueResult result = QueryValueRead(db_, expression, "rent_periods", condition);
    return std::string(result.read ? "read" : "failed") + " '" + result.text + "'";
  };
  // The rows T1 and t1 both match: 100 + 50 = 150.
  EXPECT_EQ(read("sum(rent_due)", " where tenant_code = 'T1'"), "read '150'");
  EXPECT_EQ(read("sum(rent_due)", " where tenant_code = 'none'"), "read ''");
  EXPECT_EQ(read("sum(paid)", " where tenant_code = 't1' and paid is null"), "read ''");
  EXPECT_TRUE(sink_.shown.empty());
  EXPECT_EQ(read("sum(nothing)", ""), "failed ''");
  EXPECT_EQ(sink_.shown.size(), 1u);
  // The value can fail when its set is created or when the set is tested for rows. Either way
  // there is one report and the result counts as failed.
  for (const char* label : {"Data Create Set", "Data Is Empty"}) {
    SCOPED_TRACE(label);
    sink_.shown.clear();
    FailOn(label);
    EXPECT_EQ(read("sum(rent_due)", " where tenant_code = 'T1'"), "failed ''");
    EXPECT_EQ(sink_.shown, (std::vector<std::string>{Report(3146, "Injected.")}));
    db_.SetFaultHookForTesting(nullptr);
  }
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReadRecorder : public ReadObserver {
 public:
  // The 2 is the number of rows between calls: a table of three rows is heard of once, at row 2,
  // and not again at its end.
  ReadRecorder() : ReadObserver(2) {}
  void OnRowsRead(std::string_view table, std::uint64_t rows, std::uint64_t expected) override {
    heard.push_back(std::string(table) + " " + std::to_string(rows) + " of " + std::to_string(expected));
  }
  std::vector<std::string> heard;
};

TEST_F(DatabaseTest, ReadObserverHearsOfEachTableReadFromTheFile) {
  ASSERT_TRUE(StartDatabase(db_, path_));
  ReadRecorder reads;
  db_.SetReadObserver(&reads);
  RecordSet set;
  CreateSet(db_, set, "select tenant_code from rent_periods", kForwardOnlyReadOnly);
  // Every two rows of the three.
  EXPECT_EQ(reads.heard, (std::vector<std::string>{"rent_periods 2 of 3"}));
  // The condition needs only tenant_code, which the statement before has already loaded.
  CreateSet(db_, set, "select tenant_code from rent_periods where tenant_code = 'T1'", kForwardOnlyReadOnly);
  EXPECT_EQ(reads.heard.size(), 1u) << "a table in memory is not read again";
  CreateSet(db_, set, "select sum(paid) from rent_periods", kForwardOnlyReadOnly);
  EXPECT_EQ(reads.heard.back(), "rent_periods 2 of 3") << "a column not read yet is";
  EXPECT_EQ(reads.heard.size(), 2u);

  // The database holds a pointer to reads, a local that is gone before db_, so it is taken back
  // here. The three rows of tenancy would otherwise add an entry.
  db_.SetReadObserver(nullptr);
  CreateSet(db_, set, "select * from tenancy", kForwardOnlyReadOnly);
  EXPECT_EQ(reads.heard.size(), 2u);
  EXPECT_FALSE(set.IsAbsent());
  EXPECT_TRUE(sink_.shown.empty());
}

TEST_F(DatabaseTest, TheFileIsOnlyRead) {
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  const std::string bytes = ReadAll(path_);
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(e.path().filename().string());
    }
    // The directory iterator gives names in no set order, so they are sorted to make two listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> files = entries();
  {
    // A database of its own in an inner block, so that it is also destroyed before the file is
    // looked at again.
    SharedDatabase db(reporter_);
    ASSERT_TRUE(StartDatabase(db, path_));
    RecordSet set;
    CreateSet(db, set, "select * from rent_periods order by paid", kSingleValue);
    while (!IsSetAtEnd(set)) MoveToNext(set);
    EXPECT_EQ(files, entries());  // no lock file beside it
    EXPECT_EQ(QueryValue(db, "count(*)", "tenancy", ""), "3");
  }
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_EQ(ReadAll(path_), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  // Writing the same bytes back would pass the content check but move the modification time; the
  // nanoseconds show it even within the same second.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(files, entries());
}

}  // namespace
}  // namespace arrevance
