// A fixture for runs of the headless check in this process: a temporary
// program folder for the error log, a fixed clock, no settings, the two
// streams captured, and a data folder for the database a test writes.
#ifndef ARREVANCE_TESTS_SUPPORT_HEADLESS_FIXTURE_H_
#define ARREVANCE_TESTS_SUPPORT_HEADLESS_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/headless.h"
#include "settings/settings_file.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/property_database.h"

namespace arrevance::test_support {

class HeadlessFixture : public ::testing::Test {
 protected:
  HeadlessStreams Streams() { return HeadlessStreams{out_, err_}; }
  HeadlessSetting Setting() { return HeadlessSetting{clock_, program_folder_.path(), no_settings_}; }
  // Writes db as property.mdb in the data folder.
  std::filesystem::path Write(const PropertyDatabase& db) { return db.WriteIn(data_.path()); }

  TempFolder program_folder_;
  TempFolder data_;
  ListClock clock_{{LocalInstant(2024, 6, 3, 9, 30, 0)}};
  const FileSettingsStore no_settings_{};
  std::ostringstream out_;
  std::ostringstream err_;
};

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_HEADLESS_FIXTURE_H_
