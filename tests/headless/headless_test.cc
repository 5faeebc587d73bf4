// The headless run: the command line, the run in this process with its
// streams captured, and the built program run as a user runs it.
#include "app/headless.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "platform/system.h"
#include "settings/settings_file.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/property_database.h"
#include "tests/support/retype_column.h"

namespace arrevance {
namespace {

using test_support::Cur;
using test_support::Day;
using test_support::InstalledProgram;
using test_support::ProgramRun;
using test_support::PropertyDatabase;
using test_support::TempFolder;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

const char kFileNotFound[] = "Unable to open Ostrelle database - file not found\n\n";
const char kUnableToStart[] = "Unable to start ostrelle database.\n\n";
// The line that ends a run whose database could not be started.
const std::string kAdvice = NameADatabaseAdvice(FileSettingsStore()) + "\n";

PropertyDatabase Agreeing() {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("SVC", true);
  db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0").Receipt("T1", "RENT", "100");
  return db;
}

PropertyDatabase TwoVariances() {
  PropertyDatabase db = Agreeing();
  db.Tenancy("T2").Period("T2", Day(0), "120", "0", "0", "0").Receipt("T2", "RENT", "24.5");
  db.Tenancy("T3").Period("T3", Day(0), "-50", "0", "0", "0");
  return db;
}

const char kTwoVariancesReport[] =
    "T2 will change from 120 owing to 95.5 owing.\n"
    "T3 will change from -50 owing to 50 owing.\n";

TEST(CommandLineTest, Commands) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
    std::optional<std::string> database;
  };
  const Case cases[] = {
      {{}, Command::kWindow, std::nullopt},
      {{"--check"}, Command::kCheck, std::nullopt},
      {{"--check", "/data/property.mdb"}, Command::kCheck, "/data/property.mdb"},
      {{"/data/property.mdb", "--check"}, Command::kCheck, "/data/property.mdb"},
      {{"--check", "--", "-odd name.mdb"}, Command::kCheck, "-odd name.mdb"},
      {{"--help"}, Command::kHelp, std::nullopt},
      {{"--check", "x.mdb", "-h"}, Command::kHelp, std::nullopt},
      {{"--chek"}, Command::kUsageError, std::nullopt},
      {{"--check", "a.mdb", "b.mdb"}, Command::kUsageError, "a.mdb"},
      {{"--check", "--check"}, Command::kUsageError, std::nullopt},
      {{"a.mdb"}, Command::kWindow, "a.mdb"},
      {{"--", "--check"}, Command::kWindow, "--check"},
      {{"--version"}, Command::kVersion, std::nullopt},
      {{"a.mdb", "b.mdb"}, Command::kUsageError, std::nullopt},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    std::string shown;
    for (std::string_view argument : c.arguments) shown += std::string(argument) + " ";
    EXPECT_EQ(line.command, c.command) << shown;
    if (c.command == Command::kUsageError) {
      EXPECT_FALSE(line.error.empty()) << shown;
    } else {
      EXPECT_EQ(line.database, c.database) << shown;
    }
  }
}

// Windows programs take /? for their help and /X for an option; elsewhere
// a leading slash begins a path, and -? asks for the help on both.
TEST(CommandLineTest, SlashOptionsOnlyInTheWindowsStyle) {
  struct Case {
    std::vector<std::string_view> arguments;
    OptionStyle style;
    Command command;
    std::optional<std::string> database;
  };
  const Case cases[] = {
      {{"-?"}, OptionStyle::kPosix, Command::kHelp, std::nullopt},
      {{"-?"}, OptionStyle::kWindows, Command::kHelp, std::nullopt},
      {{"/?"}, OptionStyle::kWindows, Command::kHelp, std::nullopt},
      {{"--check", "x.mdb", "/?"}, OptionStyle::kWindows, Command::kHelp, std::nullopt},
      {{"/?"}, OptionStyle::kPosix, Command::kWindow, "/?"},
      {{"/X"}, OptionStyle::kWindows, Command::kUsageError, std::nullopt},
      {{"--check", "/S"}, OptionStyle::kWindows, Command::kUsageError, std::nullopt},
      {{"/X"}, OptionStyle::kPosix, Command::kWindow, "/X"},
      {{"--check", "/data/property.mdb"}, OptionStyle::kWindows, Command::kCheck, "/data/property.mdb"},
      {{"--check", "/data\\property.mdb"}, OptionStyle::kWindows, Command::kCheck, "/data\\property.mdb"},
      {{"--check", "C:/data/property.mdb"}, OptionStyle::kWindows, Command::kCheck, "C:/data/property.mdb"},
      {{"--check", "--", "/property.mdb"}, OptionStyle::kWindows, Command::kCheck, "/property.mdb"},
      {{"/"}, OptionStyle::kWindows, Command::kWindow, "/"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments, c.style);
    std::string shown = c.style == OptionStyle::kWindows ? "(windows) " : "(posix) ";
    for (std::string_view argument : c.arguments) shown += std::string(argument) + " ";
    EXPECT_EQ(line.command, c.command) << shown;
    if (c.command == Command::kUsageError) {
      EXPECT_THAT(line.error, StartsWith("unknown option /")) << shown;
    } else {
      EXPECT_EQ(line.database, c.database) << shown;
    }
  }
}

// The way out names the manual the system can show, and where the
// settings are put: the settings file, or the registry key they are read
// from.
TEST(NameADatabaseAdviceTest, NamesTheManualAndWhereTheSettingsGo) {
  const std::string manual =
      platform::IsWindows() ? "the manual, arrevance.html in the program's folder" : "arrevance(1)";
  EXPECT_EQ(NameADatabaseAdvice(FileSettingsStore()),
            "Name the database to check: \"arrevance --check PATH\", \"arrevance PATH\" (the window), or the "
            "settings file that ARREVANCE_REGISTRY names (see " +
                manual + ").");
  class Registry : public SettingsStore {
   public:
    std::optional<AnsiValue> QueryValue(RegistryRoot, std::string_view, std::string_view, std::size_t) const override {
      return std::nullopt;
    }
    std::string KeyName(RegistryRoot, std::string_view key_path) const override {
      return "HKEY_LOCAL_MACHINE\\" + std::string(key_path);
    }
  };
  EXPECT_EQ(NameADatabaseAdvice(Registry()),
            "Name the database to check: \"arrevance --check PATH\", \"arrevance PATH\" (the window), or the "
            "setting \"DatabaseLocation\" (with \"Networkable\" 1) under "
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings (see " +
                manual + ").");
}

TEST(StreamMessageSinkTest, EachMessageIsFollowedByOneBlankLine) {
  std::ostringstream stream;
  StreamMessageSink sink(stream);
  sink.ShowMessage("General Errors...\r\n\r\n3024 - Could not find file 'x'.\r\n\r\n");
  sink.ShowMessage("Unable to access \r\nS:\\a.mdb\r\nReverting back to \r\n/b.mdb");
  EXPECT_EQ(stream.str(),
            "General Errors...\n\n3024 - Could not find file 'x'.\n\n"
            "Unable to access \nS:\\a.mdb\nReverting back to \n/b.mdb\n\n");
}

class HeadlessRunTest : public test_support::HeadlessFixture {
 protected:
  int Run(const std::filesystem::path& database) { return RunHeadlessCheck(database.string(), Streams(), Setting()); }
};

TEST_F(HeadlessRunTest, NoVariancesExitsZero) {
  EXPECT_EQ(Run(Write(Agreeing())), kExitNoVariances);
  EXPECT_EQ(out_.str(), "No variances found in your database\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(HeadlessRunTest, VariancesAreListedWithThePlatformsLineEnds) {
  EXPECT_EQ(Run(Write(TwoVariances())), kExitVariancesListed);
  EXPECT_EQ(out_.str(), kTwoVariancesReport);
  EXPECT_EQ(err_.str(), "");
}

// The rows read from a table the check reads differ from the count its
// definition records: the report is made and printed as it is, the warning
// goes to the error stream (and into the summary line), and the status says
// the file shows damage, as text and as CSV alike.
TEST_F(HeadlessRunTest, AFileThatShowsDamageExitsSixWithTheReportAndTheWarning) {
  const std::filesystem::path file = Write(TwoVariances());
  test_support::SetRecordedRowCount(file, "revenue group", 9);  // 2 receipts were written
  const std::string warning =
      "The file may be damaged.\n"
      "2 rows were read from the table revenues, but its definition records 9.\n"
      "The report may be wrong wherever it depends on that table.\n\n";

  EXPECT_EQ(Run(file), kExitFileShowsDamage);
  EXPECT_EQ(out_.str(), kTwoVariancesReport);
  EXPECT_EQ(err_.str(), warning);

  out_.str("");
  err_.str("");
  CheckExtras summary;
  summary.summary = true;
  EXPECT_EQ(RunHeadlessCheck(file.string(), Streams(), Setting(), ReportFormat::kText, summary), kExitFileShowsDamage);
  // The summary, then the program and the file's fingerprint lines.
  EXPECT_THAT(out_.str(), ::testing::StartsWith(
                              std::string(kTwoVariancesReport) +
                              "\nChecked 3 open tenancies: 2 differ. Recorded owing 70, calculated owing 145.5. The "
                              "file may be damaged: 2 rows were read from revenues, its definition records 9.\n"
                              "Program: arrevance " ARREVANCE_VERSION "\nFile: "));
  EXPECT_EQ(err_.str(), warning);

  out_.str("");
  err_.str("");
  EXPECT_EQ(RunHeadlessCheck(file.string(), Streams(), Setting(), ReportFormat::kCsv), kExitFileShowsDamage);
  EXPECT_THAT(out_.str(), StartsWith("reference,recorded,calculated,difference\r\n"));
  EXPECT_EQ(err_.str(), warning);
}

// A file that was not closed properly records 0 rows: no sign of damage.
TEST_F(HeadlessRunTest, ADefinitionRecordingNoRowsKeepsTheStatus) {
  const std::filesystem::path file = Write(TwoVariances());
  for (const char* column : {"rent_group", "pay_extra_charges", "closed_yn", "period_from", "revenue group"}) {
    test_support::SetRecordedRowCount(file, column, 0);
  }
  EXPECT_EQ(Run(file), kExitVariancesListed);
  EXPECT_EQ(out_.str(), kTwoVariancesReport);
  EXPECT_EQ(err_.str(), "");
}

TEST_F(HeadlessRunTest, MissingDatabaseShowsTheWindowsMessagesInOrder) {
  EXPECT_EQ(Run(data_.path() / "missing.mdb"), kExitNotChecked);

  EXPECT_EQ(out_.str(), "");
  const std::string err = err_.str();
  EXPECT_THAT(err, StartsWith(kFileNotFound));
  // The messages, in their order, then the path and that it could not be
  // opened (the database was named: no word of where it was looked for,
  // nor of how to name one).
  const std::string named = (data_.path() / "missing.mdb").string() + " could not be opened.\n";
  EXPECT_THAT(err, EndsWith(kUnableToStart + named));
  const std::string report = err.substr(
      sizeof kFileNotFound - 1, err.size() - (sizeof kFileNotFound - 1) - (sizeof kUnableToStart - 1) - named.size());
  EXPECT_THAT(report, StartsWith("General Errors..."));
  EXPECT_THAT(report, HasSubstr("3024 - "));
  EXPECT_THAT(report, EndsWith("\n\n"));
  EXPECT_THAT(report, Not(EndsWith("\n\n\n")));
  EXPECT_THAT(err, Not(HasSubstr("\r")));
  // The failure is logged in the program folder, as the window logs it.
  EXPECT_THAT(test_support::FileNames(program_folder_.path()), ::testing::ElementsAre("errJun24.log"));
}

TEST_F(HeadlessRunTest, UnreadableTenancyTableMeansNotChecked) {
  PropertyDatabase db = Agreeing();
  db.Without("tenancy");

  EXPECT_EQ(Run(Write(db)), kExitNotChecked);

  EXPECT_EQ(out_.str(), "The check could not be completed: the table 'tenancy' could not be read.\n");
  EXPECT_THAT(err_.str(), HasSubstr("3078 - "));
}

// The recorded owing's sum names a column the rent periods lack: one report,
// however many tenancies, and no variance lines from sums that never ran.
TEST_F(HeadlessRunTest, RecordedOwingThatCannotBeSummedMeansNotChecked) {
  PropertyDatabase db = TwoVariances();
  db.ReplaceColumns("rent_periods", {jetwriter::TextColumn("tenant_code", 20), jetwriter::DateTimeColumn("period_from"),
                                     jetwriter::DateTimeColumn("period_to"), jetwriter::CurrencyColumn("rent_due"),
                                     jetwriter::CurrencyColumn("extra_charges"), jetwriter::CurrencyColumn("paid")});
  for (const char* t : {"T1", "T2", "T3"}) db.Row("rent_periods", {t, Day(0), Day(30), Cur("100"), Cur("0"), Cur("0")});

  EXPECT_EQ(Run(Write(db)), kExitNotChecked);

  EXPECT_EQ(out_.str(), "The check could not be completed: the table 'rent_periods' could not be read.\n");
  const std::string err = err_.str();
  EXPECT_THAT(err, HasSubstr("3061 - Too few parameters. Expected 1."));
  EXPECT_EQ(err.find("General Errors..."), err.rfind("General Errors..."));
}

TEST_F(HeadlessRunTest, UnconvertibleAmountEndsTheRunWithItsNumberAndDescription) {
  PropertyDatabase db = Agreeing();
  db.PeriodWithTextRentDue("T1", "ten");

  EXPECT_EQ(Run(Write(db)), kExitUnhandledError);

  EXPECT_EQ(out_.str(), "");
  // Under the number and description, the tenancy being checked.
  EXPECT_EQ(err_.str(), "13 - Type mismatch\nWhile checking tenancy T1.\n\n");
}

// A failure nothing handles is shown as the window shows it, even one that
// is not the program's own: here settings whose reading runs out of memory.
TEST_F(HeadlessRunTest, OutOfMemoryEndsTheRunWithItsNumberAndDescription) {
  class OutOfMemorySettings final : public SettingsStore {
   public:
    std::optional<AnsiValue> QueryValue(RegistryRoot, std::string_view, std::string_view, std::size_t) const override {
      throw std::bad_alloc();
    }
  } settings;

  EXPECT_EQ(RunHeadlessCheck(std::nullopt, Streams(), HeadlessSetting{clock_, program_folder_.path(), settings}),
            kExitUnhandledError);

  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "7 - Out of memory\n\n");
}

// Amounts whose sum passes Money's range, on the second tenancy of three.
TEST_F(HeadlessRunTest, OverflowEndsTheRunNamingTheTenancy) {
  PropertyDatabase db = Agreeing();
  db.Tenancy("T2")
      .Period("T2", Day(0), "900000000000000", "0", "0", "0")
      .Period("T2", Day(31), "900000000000000", "0", "0", "0");
  db.Tenancy("T3").Period("T3", Day(0), "10", "0", "10", "0");

  EXPECT_EQ(Run(Write(db)), kExitUnhandledError);

  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "6 - Overflow\nWhile checking tenancy T2.\n\n");
}

TEST_F(HeadlessRunTest, UnconvertibleAmountInAnExplanationNamesTheTenancy) {
  PropertyDatabase db = Agreeing();
  db.PeriodWithTextRentDue("T1", "ten");

  EXPECT_EQ(RunHeadlessExplain("T1", Write(db).string(), Streams(), Setting()), kExitUnhandledError);

  EXPECT_EQ(err_.str(), "13 - Type mismatch\nWhile checking tenancy T1.\n\n");
}

// The built program, copied into a folder of its own as a stand-alone
// installation, run with its streams captured.
class ProgramTest : public ::testing::Test {
 protected:
  // registry names the settings file; by default there is none, so the
  // program is a stand-alone installation.
  ProgramRun Run(const std::vector<std::string>& arguments, std::optional<std::filesystem::path> registry = {}) {
    return registry ? program_.RunWithSettings(arguments, *registry) : program_.Run(arguments);
  }

  TempFolder install_;
  // The database is read by the reader program installed beside it.
  InstalledProgram program_{install_.path()};
};

TEST_F(ProgramTest, CheckListsVariancesAndExitsOne) {
  const std::filesystem::path file = install_.path() / "elsewhere.mdb";
  TwoVariances().Write(file);

  const ProgramRun run = Run({"--check", file.string()});

  EXPECT_EQ(run.status, kExitVariancesListed);
  EXPECT_EQ(run.out, kTwoVariancesReport);
  EXPECT_EQ(run.err, "");
}

// arrevance DATABASE without a display checks that file as --check does,
// the database beside the program left alone.
TEST_F(ProgramTest, NamedDatabaseWithoutADisplayIsChecked) {
  const std::filesystem::path file = install_.path() / "elsewhere.mdb";
  TwoVariances().Write(file);
  Agreeing().Write(install_.path() / "property.mdb");

  const ProgramRun run = Run({file.string()});

  EXPECT_EQ(run.status, kExitVariancesListed);
  EXPECT_EQ(run.out, kTwoVariancesReport);
  // (A build without the window says so instead.)
  EXPECT_THAT(run.err, StartsWith("arrevance: "));
  EXPECT_THAT(run.err, HasSubstr("; checking without"));
  EXPECT_THAT(run.err, EndsWith(".\n\n"));
}

TEST_F(ProgramTest, CheckWithoutDatabaseUsesTheOneBesideTheProgram) {
  Agreeing().Write(install_.path() / "property.mdb");

  const ProgramRun run = Run({"--check"});

  EXPECT_EQ(run.status, kExitNoVariances);
  EXPECT_EQ(run.out, "No variances found in your database\n");
}

TEST_F(ProgramTest, CheckWithoutDatabaseOpensTheOneTheSettingsName) {
  TempFolder data;
  const std::filesystem::path file = data.path() / "shared.mdb";
  TwoVariances().Write(file);
  Agreeing().Write(install_.path() / "property.mdb");
  const std::filesystem::path registry = install_.path() / "settings.reg";
  std::ofstream(registry) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\n"
                          << "\"Networkable\"=dword:00000001\n\"DatabaseLocation\"=\"" << file.string() << "\"\n";

  const ProgramRun run = Run({"--check"}, registry);

  EXPECT_EQ(run.status, kExitVariancesListed);
  EXPECT_EQ(run.out, kTwoVariancesReport);
  EXPECT_EQ(run.err, "");
}

TEST_F(ProgramTest, SettingsWarningGoesToStandardError) {
  Agreeing().Write(install_.path() / "property.mdb");
  const std::filesystem::path registry = install_.path() / "settings.reg";
  std::ofstream(registry) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\n"
                          << "\"Networkable\"=\"1\"\n\"DatabaseLocation\"=\"/nowhere/property.mdb\"\n";

  const ProgramRun run = Run({"--check"}, registry);

  EXPECT_EQ(run.status, kExitNoVariances);
  EXPECT_EQ(run.out, "No variances found in your database\n");
  EXPECT_EQ(run.err, "Unable to access \n/nowhere/property.mdb\nReverting back to \n" +
                         (install_.path() / "property.mdb").string() + "\n\n");
}

TEST_F(ProgramTest, MissingDatabaseExitsTwo) {
  const ProgramRun run = Run({"--check", (install_.path() / "missing.mdb").string()});

  EXPECT_EQ(run.status, kExitNotChecked);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, StartsWith(kFileNotFound));
  EXPECT_THAT(run.err,
              EndsWith(kUnableToStart + (install_.path() / "missing.mdb").string() + " could not be opened.\n"));
}

// A stand-alone installation without settings and without a database: the
// messages of the failed start, then where the database was looked for and
// how to name one.
// Where the program joins a folder and a file name it uses the system's
// separator.
std::string Separator() { return platform::IsWindows() ? "\\" : "/"; }

TEST_F(ProgramTest, NoDatabaseAnywhereSaysWhereItLookedAndHowToNameOne) {
  const ProgramRun run = Run({"--check"});

  EXPECT_EQ(run.status, kExitNotChecked);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, StartsWith(kFileNotFound));
  EXPECT_THAT(run.err, HasSubstr("3024 - Could not find file '" + Separator() + "property.mdb'."));
  const std::string folder = install_.path().string();
  EXPECT_THAT(run.err, EndsWith(kUnableToStart +
                                ("property.mdb was looked for beside the program (" + folder +
                                 "), in the folder above it (" + install_.path().parent_path().string() +
                                 ") and in the Ostrelle folder that the setting \"APPPath\" names "
                                 "(not set, so " +
                                 Separator() + "property.mdb).\n") +
                                kAdvice));
}

// With the settings of a networkable installation, the places are the
// setting's, the program's folder and APPPath's.
TEST_F(ProgramTest, NetworkableSearchNamesItsThreePlaces) {
  const std::filesystem::path registry = install_.path() / "settings.reg";
  std::ofstream(registry) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\n"
                          << "\"Networkable\"=dword:00000001\n\"DatabaseLocation\"=\"/nowhere/property.mdb\"\n"
                          << "\"APPPath\"=\"/opt/ostrelle\"\n";

  const ProgramRun run = Run({"--check"}, registry);

  EXPECT_EQ(run.status, kExitNotChecked);
  EXPECT_THAT(run.err, StartsWith("Unable to access \n/nowhere/property.mdb\nReverting back to \n"
                                  "/opt/ostrelle" +
                                  Separator() + "property.mdb\n\n"));
  EXPECT_THAT(run.err, EndsWith(kUnableToStart +
                                ("The database was looked for where the setting \"DatabaseLocation\" says "
                                 "(/nowhere/property.mdb), beside the program (" +
                                 (install_.path() / "property.mdb").string() +
                                 ") and in the Ostrelle folder that the setting \"APPPath\" names "
                                 "(/opt/ostrelle" +
                                 Separator() + "property.mdb).\n") +
                                kAdvice));
}

TEST_F(ProgramTest, VersionIsTheProjects) {
  const ProgramRun run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "arrevance " ARREVANCE_VERSION "\n");
  EXPECT_EQ(run.err, "");
}

// The demo database, beside the program as the build writes it, gives the
// report its generator recorded.
TEST_F(ProgramTest, DemoDatabaseGivesTheReportItWasBuiltFor) {
  std::filesystem::copy_file(ARREVANCE_DEMO_DATABASE, install_.path() / "property.mdb");
  const std::optional<std::string> expected = test_support::ReadFile(ARREVANCE_DEMO_EXPECTED);
  ASSERT_TRUE(expected.has_value());

  const ProgramRun run = Run({"--check"});

  EXPECT_EQ(run.status, kExitVariancesListed);
  EXPECT_EQ(run.out, WithPlatformLineEnds(*expected));
  EXPECT_EQ(run.err, "");
}

TEST_F(ProgramTest, HelpAndUsageErrors) {
  const ProgramRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith("Usage: arrevance [--check [DATABASE]]\n"));
  EXPECT_EQ(help.err, "");

  // -? everywhere, /? where Windows' conventions hold; an unknown /X is an
  // option there, not a database.
  std::vector<std::string> help_asks = {"-?"};
  if (platform::IsWindows()) help_asks.push_back("/?");
  for (const std::string& ask : help_asks) {
    const ProgramRun asked = Run({ask});
    EXPECT_EQ(asked.status, 0) << ask;
    EXPECT_EQ(asked.out, help.out) << ask;
    EXPECT_EQ(asked.err, "") << ask;
  }
  if (platform::IsWindows()) {
    const ProgramRun slash = Run({"/X"});
    EXPECT_EQ(slash.status, kExitUsageError);
    EXPECT_EQ(slash.out, "");
    EXPECT_THAT(slash.err, StartsWith("arrevance: unknown option /X"));
  }

  const ProgramRun wrong = Run({"--chek"});
  EXPECT_EQ(wrong.status, kExitUsageError);
  EXPECT_EQ(wrong.out, "");
  EXPECT_THAT(wrong.err, StartsWith("arrevance: unknown option --chek\n"));
  EXPECT_THAT(wrong.err, HasSubstr("Usage: arrevance"));
}

// A report that does not reach standard output (here a full device) is
// said on standard error, with the status of a report file that could not
// be written, whatever the run would have ended with.
TEST_F(ProgramTest, OutputThatCannotBeWrittenIsSaid) {
  if (platform::IsWindows()) GTEST_SKIP() << "/dev/full is POSIX's";
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  const std::filesystem::path file = install_.path() / "elsewhere.mdb";
  TwoVariances().Write(file);
  const std::vector<std::string> to_full = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full"};
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--check", file.string()}, std::vector<std::string>{"--check", "--csv", file.string()},
        std::vector<std::string>{"--check", "--summary", "--notes", file.string()},
        std::vector<std::string>{"--explain", "T1", file.string()}, std::vector<std::string>{"--help"}}) {
    const ProgramRun run = program_.Run(arguments, to_full);
    EXPECT_EQ(run.status, kExitOutputNotWritten) << arguments[0] << " " << arguments[1] << ": " << run.err;
    EXPECT_THAT(run.err, EndsWith("arrevance: standard output could not be written: No space left on device\n"))
        << arguments[1];
  }
}

// A reference that holds a line break, escape sequences or a
// bidirectional control cannot forge a variance line, a note or an
// explanation: each is shown escaped, so that every line of the report is
// one variance; the CSV keeps the exact value inside its quoting.
TEST_F(ProgramTest, DataCannotForgeTheReport) {
  const std::string forged = "ZZ\nZZZZ99 will change from 0 owing to 1000000 owing.";
  const std::string hidden =
      "\x1b[2J\a\xE2\x80\xAE"
      "KCAB";
  PropertyDatabase db = Agreeing();
  db.WidestCodes().Tenancy(forged).Period(forged, Day(0), "100", "0", "0", "0").Receipt(forged, "RENT", "10");
  db.Tenancy(hidden).Period(hidden, Day(0), "100", "0", "0", "0");
  db.Receipt("X\r\n" + hidden, "RENT", "5");
  const std::filesystem::path file = install_.path() / "elsewhere.mdb";
  db.Write(file);

  const ProgramRun check = Run({"--check", "--notes", file.string()});
  EXPECT_EQ(check.status, kExitVariancesListed) << check.err;
  EXPECT_THAT(check.out, HasSubstr("ZZ\\nZZZZ99 will change from 0 owing to 1000000 owing. will change from 100 owing "
                                   "to 90 owing.\n"));
  EXPECT_THAT(check.out, Not(HasSubstr("\nZZZZ99")));
  EXPECT_THAT(check.out, HasSubstr("X\\r\\n\\x1b[2J\\x07\\u202eKCAB"));
  const ProgramRun explain = Run({"--explain", forged, file.string()});
  EXPECT_EQ(explain.status, kExitVariancesListed) << explain.err;
  EXPECT_THAT(explain.out, HasSubstr("ZZ\\nZZZZ99 will change"));
  const ProgramRun missing = Run({"--explain", hidden + "X", file.string()});
  EXPECT_EQ(missing.status, kExitNoSuchTenancy);
  EXPECT_THAT(missing.err, HasSubstr("'\\x1b[2J\\x07\\u202eKCABX'"));
  for (const ProgramRun* run : {&check, &explain, &missing}) {
    for (const std::string& raw :
         {std::string("\x1b"), std::string("\a"), std::string("\xE2\x80\xAE"), std::string("\r")}) {
      EXPECT_EQ(run->out.find(raw), std::string::npos) << run->out;
      EXPECT_EQ(run->err.find(raw), std::string::npos) << run->err;
    }
  }

  const ProgramRun csv = Run({"--check", "--csv", file.string()});
  EXPECT_EQ(csv.status, kExitVariancesListed) << csv.err;
  EXPECT_THAT(csv.out, HasSubstr("\"" + forged + "\""));
}

}  // namespace
}  // namespace arrevance
