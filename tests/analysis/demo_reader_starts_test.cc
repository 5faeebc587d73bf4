// One reader per open database: a check of the demo database, its notes and
// every tenancy's explanation are served by the one reader process started
// with the database, however many tables and statements they read.
#include <gtest/gtest.h>

#include "analysis/context_loading.h"
#include "analysis/data_notes.h"
#include "analysis/explanation.h"
#include "analysis/variance_check.h"
#include "data/open_database.h"
#include "tests/support/started_database.h"

namespace arrevance {
namespace {

const jet::IsolationRecord& Isolation(SharedDatabase& database) {
  const jet::IsolationRecord* record = database.database()->isolation();
  EXPECT_NE(record, nullptr);
  static const jet::IsolationRecord none;
  return record != nullptr ? *record : none;
}

TEST(DemoReaderStartsTest, ACheckOfTheDemoStartsOneReader) {
  test_support::StartedDatabase started(ARREVANCE_DEMO_DATABASE);
  ASSERT_TRUE(started.started());
  EXPECT_EQ(Isolation(started.database()).starts, 1);
  AnalysisContext context;
  const VarianceCheckResult check = RunVarianceCheck(started.database(), context);
  ASSERT_TRUE(check.completed());
  EXPECT_EQ(check.variance_count, 6u);
  const jet::IsolationRecord& record = Isolation(started.database());
  // The catalog and each of the check's five tables, one request each.
  EXPECT_EQ(record.reads, 6);
  EXPECT_EQ(record.starts, 1);
  EXPECT_EQ(record.restarts, 0);
  EXPECT_EQ(record.last_fault, jet::ReaderFault::kNone);
}

TEST(DemoReaderStartsTest, NotesAndExplanationsAfterTheCheckStartNoOtherReader) {
  test_support::StartedDatabase started(ARREVANCE_DEMO_DATABASE);
  ASSERT_TRUE(started.started());
  AnalysisContext context;
  const VarianceCheckResult check = RunVarianceCheck(started.database(), context);
  ASSERT_TRUE(check.completed());
  (void)FindDataNotes(started.database(), context, check.checks, '.');
  for (const TenancyCheck& tenancy : check.checks) {
    (void)ExplainTenancy(started.database(), context, tenancy.reference);
  }
  EXPECT_EQ(Isolation(started.database()).starts, 1);
  EXPECT_EQ(started.messages().size(), 0u);
}

}  // namespace
}  // namespace arrevance
