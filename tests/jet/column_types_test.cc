// Columns beyond numbers, dates and text: Binary and OLE Object fields read
// as their bytes, and a type the reader cannot decode (an attachment or
// multi-valued field) that fails only where one of its values is used,
// never because a statement's "*" takes the column in. "is null" and
// count() answer from the null flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_error.h"
#include "data/database.h"
#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "tests/data/fixture.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/libmdb_jet_file.h"
#include "tests/support/retype_column.h"
#include "tools/jetwriter/jet_text.h"

namespace arrevance {
namespace {

using test_support::RunCsv;

// The type code of an attachment or multi-valued field, which Jet stores as
// a Long that refers to rows of a hidden table.
constexpr std::uint8_t kComplexType = 0x12;
constexpr const char* kUndecodable =
    "ERROR 3259 - Invalid field data type. The field 'att' of table 'things' is of type Attachment or "
    "multi-valued, which this engine cannot read.";

// Each value as the test sees it: <null>, or the field's text (the bytes of
// a binary field) and number.
struct Collect : jet::RowSink {
  std::vector<std::string> rows;
  void AddRow(std::span<const jet::Field> fields) override {
    std::string row;
    for (const jet::Field& f : fields) {
      row += f.null ? std::string("<null>") : std::to_string(f.integer) + "/" + std::string(f.text);
      row += "|";
    }
    rows.push_back(std::move(row));
  }
};

std::string Stored(std::u16string_view text) { return jetwriter::EncodeJetText(text); }

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "0x";
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

class ColumnTypesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test_support::TempDir();
    path_ = (dir_->path() / "types.mdb").string();
    using namespace jetwriter;
    // bin is written as Text, ole as Memo and att as Long, then retyped.
    test_support::FixtureTable t{
        "things",
        {LongColumn("id"), TextColumn("bin", 20), MemoColumn("ole"), LongColumn("att")},
        {{1, "ab", "picture", nullptr}, {2, nullptr, nullptr, 7}, {3, "", std::string(5000, 'z'), 8}}};
    test_support::WriteDatabase(path_, {t});
    test_support::RetypeColumn(path_, "bin", test_support::kBinaryType);
    test_support::RetypeColumn(path_, "ole", test_support::kOleType);
    test_support::RetypeColumn(path_, "att", kComplexType);
  }
  static void TearDownTestSuite() { delete dir_; }

  static test_support::TempDir* dir_;
  static std::string path_;
};

test_support::TempDir* ColumnTypesTest::dir_ = nullptr;
std::string ColumnTypesTest::path_;

TEST_F(ColumnTypesTest, ReaderGivesBinaryBytesAndOnlyTheNullFlagOfAnAttachment) {
  for (auto* open : {+[](const std::string& p) { return jet::JetFile::Open(p); }, &test_support::OpenWithLibmdb}) {
    auto file = open(path_);
    const auto& columns = file->tables()[0].columns;
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[1].kind, jet::ColumnKind::kBinary);
    EXPECT_EQ(columns[2].kind, jet::ColumnKind::kBinary);
    EXPECT_EQ(columns[3].kind, jet::ColumnKind::kUnsupported);
    EXPECT_EQ(columns[3].type_name, "Attachment or multi-valued");
    Collect rows;
    const std::size_t wanted[] = {1, 2, 3};
    file->ReadRows(0, wanted, rows);
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[0], "0/" + Stored(u"ab") + "|0/" + Stored(u"picture") + "|<null>|");
    EXPECT_EQ(rows.rows[1], "<null>|<null>|0/|");
    EXPECT_EQ(rows.rows[2], "0/|0/" + Stored(std::u16string(5000, u'z')) + "|0/|");
  }
}

TEST_F(ColumnTypesTest, StatementsUseTheNullFlagsAndFailOnlyOnAnUndecodableValue) {
  auto engine = test_support::OpenEngine(path_);
  struct Case {
    const char* statement;
    std::string csv;
  } cases[] = {
      {"select id, bin, ole from things", "\"id\",\"bin\",\"ole\"\n1," + Hex(Stored(u"ab")) + "," +
                                              Hex(Stored(u"picture")) + "\n2,,\n3,0x," +
                                              Hex(Stored(std::u16string(5000, u'z'))) + "\n"},
      {"select id from things where att is null", "\"id\"\n1\n"},
      {"select id from things where att is not null and bin is null", "\"id\"\n2\n"},
      {"select count(*), count(att), count(bin), count(ole) from things",
       "\"Expr1000\",\"CountOfatt\",\"CountOfbin\",\"CountOfole\"\n3,2,2,2\n"},
      // Only the Null is evaluated: no value of att is used.
      {"select att + 1 as x from things where id = 1", "\"x\"\n\n"},
      {"select * from things where id = 1",
       "\"id\",\"bin\",\"ole\",\"att\"\n1," + Hex(Stored(u"ab")) + "," + Hex(Stored(u"picture")) + ",\n"},
      {"select id from things where att > 0", kUndecodable},
      {"select sum(att) from things", kUndecodable},
      {"select * from things", kUndecodable},
      // Bytes are not compared, computed with or totalled.
      {"select id from things where bin = bin", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select id from things where ole = 'x'", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select id from things where bin in (bin)", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select sum(bin) from things", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select max(ole) from things", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select -bin from things", "ERROR 3464 - Data type mismatch in criteria expression."},
      {"select id from things order by ole", "ERROR 3464 - Data type mismatch in criteria expression."},
  };
  for (const Case& c : cases) EXPECT_EQ(RunCsv(*engine, c.statement), c.csv) << c.statement;
}

// The record set of "select *" opens and every readable field can be read;
// reading an undecodable value is a failure that is not trapped, as any
// field read.
TEST_F(ColumnTypesTest, FieldValueFailsOnlyOnAnUndecodableValue) {
  test_support::RecordingSink sink;
  test_support::ListClock clock({test_support::LocalInstant(2024, 6, 3, 9, 30, 0)});
  ErrorReporter reporter(sink, clock, dir_->path());
  SharedDatabase db(reporter);
  ASSERT_TRUE(StartDatabase(db, path_));
  RecordSet set;
  CreateSet(db, set, "select * from things", kForwardOnlyReadOnly);
  ASSERT_FALSE(IsSetAtEnd(set));
  EXPECT_EQ(FieldValue(set, "id"), Value::Long(1));
  EXPECT_EQ(FieldValue(set, "bin"), Value::Binary(Stored(u"ab")));
  EXPECT_EQ(FieldValue(set, "att"), Value::Null(ValueType::kUndecodable));
  EXPECT_THROW(ValueText(FieldValue(set, "bin")), ConversionError);
  MoveToNext(set);
  EXPECT_EQ(FieldValue(set, "bin"), Value::Null(ValueType::kBinary));
  try {
    FieldValue(set, "att");
    ADD_FAILURE() << "an attachment was read";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), 3259);
  }
  EXPECT_TRUE(sink.messages.empty());
}

TEST(ColumnTypesSampleTest, NorthwindPhotosAreTheirOleBytes) {
  const std::string path = test_support::SamplePath("nwind.mdb");
  if (path.empty()) GTEST_SKIP() << "ARREVANCE_SHARED not set";
  auto engine = test_support::OpenEngine(path);
  EXPECT_EQ(RunCsv(*engine, "select count(*) from Employees where Photo is null"), "\"Expr1000\"\n0\n");
  EXPECT_EQ(RunCsv(*engine, "select count(*) from Employees where Photo is not null"), "\"Expr1000\"\n9\n");
  const sql::ResultSet all = engine->Execute("select * from Employees order by EmployeeID");
  ASSERT_EQ(all.row_count(), 9u);
  const std::size_t photo = *all.FindColumn("Photo");
  for (std::size_t row = 0; row < all.row_count(); ++row) {
    const Value value = all.Get(row, photo);
    ASSERT_TRUE(value.IsBinary());
    // An OLE Object field starts with the object header's signature.
    EXPECT_EQ(value.AsBytes().substr(0, 2), "\x15\x1C") << row;
    EXPECT_GT(value.AsBytes().size(), 10000u) << row;
  }
}

}  // namespace
}  // namespace arrevance
