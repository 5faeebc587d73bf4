// The rows read of the check's tables against the count each definition
// records, on written databases whose definitions were made to record
// another count (rows lost where no page shows it, or rows the definition
// does not know of): the check is made and says the file may be damaged,
// in its result, its summary line and a note on the data naming the table
// and both counts. A definition that records 0, as one in a file that was
// not closed properly does, is no sign of damage.
#include "analysis/row_count_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/check_summary.h"
#include "analysis/data_notes.h"
#include "analysis/variance_check.h"
#include "tests/support/property_database.h"
#include "tests/support/retype_column.h"
#include "tests/support/started_database_test.h"

namespace arrevance {
namespace {

using test_support::Day;
using test_support::PropertyDatabase;
using test_support::SetRecordedRowCount;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One tenancy that agrees, one that differs; the row counts are options 1,
// glcodes 2, tenancy 2, rent_periods 3, revenues 3.
PropertyDatabase TwoTenancies() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false).Group("SVC", true);
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0").Receipt("T1", "RENT", "100");
  db.Tenancy("T2").Period("T2", Day(0), "120", "0", "0", "0").Period("T2", Day(31), "120", "0", "0", "0");
  db.Receipt("T2", "RENT", "24.5").Receipt("T2", "SVC", "10");
  return db;
}

constexpr const char* kTwoTenanciesReport = "T2 will change from 240 owing to 205.5 owing.\r\n";

// A column only the table's definition names, to find it by.
struct TableColumn {
  CheckTable table;
  const char* column;
  std::uint64_t rows;  // as written
};
constexpr TableColumn kTables[] = {
    {CheckTable::kOptions, "rent_group", 1},     {CheckTable::kGlcodes, "pay_extra_charges", 2},
    {CheckTable::kTenancy, "closed_yn", 2},      {CheckTable::kRentPeriods, "period_from", 3},
    {CheckTable::kRevenues, "revenue group", 3},
};

class RowCountCheckTest : public test_support::StartedDatabaseTest {
 protected:
  // Writes db, makes the definitions of tables record recorded rows, starts
  // it and runs the check.
  VarianceCheckResult Check(const PropertyDatabase& db,
                            const std::vector<std::pair<const char*, std::uint32_t>>& recorded) {
    // The database started before holds its file open (Windows would not
    // let it be replaced).
    started_.reset();
    const std::filesystem::path file = db.WriteIn(folder_.path());
    for (const auto& [column, rows] : recorded) SetRecordedRowCount(file, column, rows);
    StartFile(file);
    VarianceCheckResult result = RunVarianceCheck(database(), context_);
    EXPECT_TRUE(result.completed());
    return result;
  }
};

TEST_F(RowCountCheckTest, ASoundFileShowsNoDamage) {
  const VarianceCheckResult result = Check(TwoTenancies(), {});
  EXPECT_EQ(result.report, kTwoTenanciesReport);
  EXPECT_THAT(result.row_count_mismatches, IsEmpty());
  EXPECT_FALSE(result.FileShowsDamage());
  const RowCountCheck counts = CheckRowCounts(database());
  EXPECT_TRUE(counts.complete);
  EXPECT_THAT(counts.mismatches, IsEmpty());
  EXPECT_THAT(messages(), IsEmpty());
}

// Each of the check's tables, its definition recording more rows than were
// read (rows lost) and fewer (rows it does not know of).
TEST_F(RowCountCheckTest, EachTableWhoseRowsDifferIsNamedWithBothCounts) {
  for (const TableColumn& table : kTables) {
    for (const std::uint64_t recorded : {table.rows + 5, table.rows - 1}) {
      if (recorded == 0) continue;  // not compared: that is the next test
      SCOPED_TRACE(std::string(TableName(table.table)) + " recording " + std::to_string(recorded));
      const VarianceCheckResult result = Check(TwoTenancies(), {{table.column, static_cast<std::uint32_t>(recorded)}});
      // The report is still made, from what was read.
      EXPECT_EQ(result.report, kTwoTenanciesReport);
      EXPECT_THAT(result.row_count_mismatches, ElementsAre(RowCountMismatch{table.table, table.rows, recorded}));
      EXPECT_TRUE(result.FileShowsDamage());
      EXPECT_THAT(messages(), IsEmpty());
    }
  }
}

TEST_F(RowCountCheckTest, ADefinitionRecordingNoRowsIsOnlyAHint) {
  std::vector<std::pair<const char*, std::uint32_t>> zeros;
  for (const TableColumn& table : kTables) zeros.emplace_back(table.column, 0);
  const VarianceCheckResult result = Check(TwoTenancies(), zeros);
  EXPECT_EQ(result.report, kTwoTenanciesReport);
  EXPECT_THAT(result.row_count_mismatches, IsEmpty());
  const DataNotes notes = FindDataNotes(database(), context_, result.checks, '.');
  EXPECT_THAT(notes.notes, IsEmpty());
}

TEST_F(RowCountCheckTest, TheNotesTheSummaryAndTheWarningSayIt) {
  const VarianceCheckResult result = Check(TwoTenancies(), {{"revenue group", 1663}, {"period_from", 2}});
  ASSERT_EQ(result.row_count_mismatches.size(), 2u);

  // First among the notes, with the explanation of one tenancy's too.
  const std::string revenues_note =
      "3 rows were read from the table revenues, but its definition records 1663: the file may be damaged, and the "
      "figures that depend on that table may be wrong.";
  const std::string periods_note =
      "3 rows were read from the table rent_periods, but its definition records 2: the file may be damaged, and the "
      "figures that depend on that table may be wrong.";
  const DataNotes notes = FindDataNotes(database(), context_, result.checks, '.');
  EXPECT_TRUE(notes.complete);
  ASSERT_GE(notes.notes.size(), 2u);
  EXPECT_EQ(notes.notes[0].text, periods_note);
  EXPECT_EQ(notes.notes[0].reference, "");
  EXPECT_EQ(notes.notes[1].text, revenues_note);
  const DataNotes tenancy = FindTenancyNotes(database(), context_, "T1", 1, '.');
  ASSERT_GE(tenancy.notes.size(), 2u);
  EXPECT_EQ(tenancy.notes[1].text, revenues_note);

  const std::optional<CheckSummary> summary = SummariseCheck(result);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(SummaryLine(*summary, '.'),
            "Checked 2 open tenancies: 1 differ. Recorded owing 240, calculated owing 205.5. The file may be damaged: "
            "3 rows were read from rent_periods, its definition records 2; 3 rows were read from revenues, its "
            "definition records 1663.");
  // The summary of the checks alone knows nothing of the tables.
  EXPECT_EQ(SummaryLine(SummariseChecks(result.checks), '.'),
            "Checked 2 open tenancies: 1 differ. Recorded owing 240, calculated owing 205.5.");

  EXPECT_EQ(ReportUnderWarning(summary, result.report),
            "The file may be damaged.\r\n"
            "3 rows were read from the table rent_periods, but its definition records 2.\r\n"
            "3 rows were read from the table revenues, but its definition records 1663.\r\n"
            "The report may be wrong wherever it depends on those tables.\r\n"
            "\r\n" +
                std::string(kTwoTenanciesReport));
}

TEST(RowCountTextTest, OneRowAndOneTable) {
  const RowCountMismatch one{CheckTable::kOptions, 1, 2};
  EXPECT_EQ(RowCountNote(one),
            "1 row was read from the table options, but its definition records 2: the file may be damaged, and the "
            "figures that depend on that table may be wrong.");
  EXPECT_EQ(RowCountSummary(std::vector<RowCountMismatch>{one}),
            "The file may be damaged: 1 row was read from options, its definition records 2.");
  EXPECT_EQ(DamageWarning(std::vector<RowCountMismatch>{{CheckTable::kTenancy, 0, 40}}),
            "The file may be damaged.\r\n"
            "0 rows were read from the table tenancy, but its definition records 40.\r\n"
            "The report may be wrong wherever it depends on that table.");
  EXPECT_EQ(RowCountSummary({}), "");
  EXPECT_EQ(DamageWarning({}), "");
  // No summary (a check not completed) or one without damage: the report as it is.
  EXPECT_EQ(ReportUnderWarning(std::nullopt, "report"), "report");
  EXPECT_EQ(ReportUnderWarning(CheckSummary{}, "report"), "report");
}

}  // namespace
}  // namespace arrevance
