// A fixture for tests that write a property database into a temporary
// folder and start it as the shared database the way a run starts it, with
// an analysis context for the steps under test to fill.
#ifndef ARREVANCE_TESTS_SUPPORT_STARTED_DATABASE_TEST_H_
#define ARREVANCE_TESTS_SUPPORT_STARTED_DATABASE_TEST_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "data/database.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/property_database.h"
#include "tests/support/started_database.h"

namespace arrevance::test_support {

class StartedDatabaseTest : public ::testing::Test {
 protected:
  // Writes db as property.mdb in folder_ and starts it.
  void Start(const PropertyDatabase& db) { StartFile(db.WriteIn(folder_.path())); }
  // Starts a file written already.
  void StartFile(const std::filesystem::path& file) {
    started_ = std::make_unique<StartedDatabase>(file);
    ASSERT_TRUE(started_->started());
  }

  SharedDatabase& database() { return started_->database(); }
  // Every message shown since the start.
  const std::vector<std::string>& messages() const { return started_->messages(); }

  TempFolder folder_;
  std::unique_ptr<StartedDatabase> started_;
  AnalysisContext context_;
};

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_STARTED_DATABASE_TEST_H_
