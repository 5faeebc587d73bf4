// A database file started as the shared database the way a run starts it,
// with the messages recorded instead of shown and the error log kept in a
// temporary program folder.
#ifndef ARREVANCE_TESTS_SUPPORT_STARTED_DATABASE_H_
#define ARREVANCE_TESTS_SUPPORT_STARTED_DATABASE_H_

#include <filesystem>

#include "data/database.h"
#include "errors/error_report.h"
#include "tests/errors/log_test_support.h"

namespace arrevance::test_support {

class StartedDatabase {
 public:
  explicit StartedDatabase(const std::filesystem::path& file)
      : clock_({LocalInstant(2024, 6, 3, 9, 30, 0)}),
        reporter_(messages_, clock_, program_folder_.path()),
        database_(reporter_) {
    started_ = StartDatabase(database_, file.string());
  }

  bool started() const { return started_; }
  SharedDatabase& database() { return database_; }
  // Every message shown since the start.
  const std::vector<std::string>& messages() const { return messages_.messages; }

 private:
  TempFolder program_folder_;
  RecordingSink messages_;
  ListClock clock_;
  ErrorReporter reporter_;
  SharedDatabase database_;
  bool started_ = false;
};

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_STARTED_DATABASE_H_
