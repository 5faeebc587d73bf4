// arrevance-sql --tables, the built program run on a written database: every
// table in the file's order with its columns and their stored types; a file
// that is no database fails as a statement would; a wrong command line shows
// the usage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/property_database.h"

namespace arrevance {
namespace {

using test_support::PropertyDatabase;
using test_support::TempFolder;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct SqlRun {
  int status = -1;
  std::string out, err;
};

// Standard output goes to out, or to a file of the folder.
SqlRun Sql(const TempFolder& folder, const std::vector<std::string>& arguments, std::filesystem::path out = {}) {
  if (out.empty()) out = folder.path() / "out.txt";
  const std::filesystem::path err = folder.path() / "err.txt";
  std::vector<std::string> environment;
  for (const char* name : {"PATH", "LANG", "LC_ALL", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const std::optional<std::string> value = platform::GetEnvironment(name)) {
      environment.push_back(std::string(name) + "=" + *value);
    }
  }
  SqlRun run;
  run.status = platform::RunProgram(ARREVANCE_SQL, arguments, environment, out, err);
  // (A device such as /dev/full is written to, never read back.)
  if (std::filesystem::is_regular_file(out)) run.out = test_support::ReadFile(out).value_or("");
  run.err = test_support::ReadFile(err).value_or("");
  // The program writes text with the system's line ends (CR LF on Windows).
  for (std::string* text : {&run.out, &run.err}) {
    for (std::size_t at = text->find("\r\n"); at != std::string::npos; at = text->find("\r\n", at)) {
      text->erase(at, 1);
    }
  }
  return run;
}

TEST(SqlTablesTest, ListsEveryTableWithItsColumnsAndTypes) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "property.mdb";
  PropertyDatabase().Write(file);

  const SqlRun run = Sql(folder, {"--tables", file.string()});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "options\n"
            "  rent_group    Text\n"
            "  company_name  Text\n"
            "glcodes\n"
            "  gl_code            Text\n"
            "  description        Text\n"
            "  pay_extra_charges  Yes/No\n"
            "tenancy\n"
            "  reference  Text\n"
            "  name       Text\n"
            "  closed_yn  Yes/No\n"
            "rent_periods\n"
            "  tenant_code         Text\n"
            "  period_from         Date/Time\n"
            "  period_to           Date/Time\n"
            "  rent_due            Currency\n"
            "  extra_charges       Currency\n"
            "  paid                Currency\n"
            "  extra_charges_paid  Currency\n"
            "revenues\n"
            "  tenant_code    Text\n"
            "  revenue group  Text\n"
            "  amount         Currency\n"
            "  date           Date/Time\n");
}

TEST(SqlTablesTest, FailsAsAStatementDoesAndShowsTheUsage) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "not.mdb";
  std::ofstream(file) << "not a database";

  const SqlRun bad = Sql(folder, {"--tables", file.string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_THAT(bad.err, StartsWith("3343 - Unrecognized database format"));

  const SqlRun usage = Sql(folder, {"--tables"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_THAT(usage.err, HasSubstr("arrevance-sql --tables DATABASE"));
}

// A result that does not reach standard output is said, with status 5.
TEST(SqlTablesTest, OutputThatCannotBeWrittenIsSaid) {
  if (platform::IsWindows()) GTEST_SKIP() << "/dev/full is POSIX's";
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "property.mdb";
  PropertyDatabase().Write(file);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--tables", file.string()},
        std::vector<std::string>{file.string(), "select * from revenues"}}) {
    const SqlRun run = Sql(folder, arguments, "/dev/full");
    EXPECT_EQ(run.status, 5) << arguments[0];
    EXPECT_EQ(run.err, "arrevance-sql: standard output could not be written: No space left on device\n")
        << arguments[0];
  }
}

}  // namespace
}  // namespace arrevance
