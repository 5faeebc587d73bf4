// The choice of database file, with real files in temporary program folders.
#include "settings/database_location.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "settings_test_support.h"

namespace arrevance {
namespace {

using test_support::RegFormat;

// Every case runs in a fresh folder tree: the program folder is
// {root}/install/app, so "install/app/property.mdb" lies beside the program
// and "install/property.mdb" in the folder above it.
constexpr const char* kBeside = "install/app/property.mdb";
constexpr const char* kAbove = "install/property.mdb";
// The rows whose DatabaseLocation names {root}/net/property.mdb lead here. No other rule of the
// choice looks in this folder, so an expected path below it proves the setting was used.
constexpr const char* kNetwork = "net/property.mdb";
// Reached through the APPPath value alone, as it lies neither beside the program nor in the folder
// above it.
constexpr const char* kAppFolder = "ostrelle/property.mdb";

// One row: what exists on disk, what the settings say, and the path and warning that must follow.
// The expected path may name a file that does not exist, because the last fallback is not checked
// for existence.
struct LocationCase {
  const char* name;
  // Value lines of the settings key ({root} stands for the tree), or nullopt
  // for no settings file at all.
  std::optional<std::string> settings;
  // Paths below the root, never empty, as the test looks at the last character. A row can leave
  // this list empty to have no database at all.
  std::vector<std::string> files;  // a trailing '/' makes a folder
  // Compared as text, not as a path: "{app}/../property.mdb" must come back with its ".."
  // unresolved.
  std::string expected;            // {root} and {app} stand for the folders
  // With nullopt the message sink must stay empty; with a text it must hold exactly that one
  // message.
  std::optional<std::string> warning;
};

// Google Test finds this by argument type and shows the row's name in its output instead of the
// bytes of the struct.
void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.name; }

// Without Networkable the folder above wins over the one beside the program, then comes beside,
// then APPPath, whose file need not exist. With no APPPath either, an empty folder plus the
// separator gives "/property.mdb". With Networkable set, DatabaseLocation comes first, then
// beside, then APPPath; the folder above is not looked at. Row names become test names, so they
// must be unique and hold just letters, digits and underscores.
std::vector<LocationCase> LocationCases() {
  // These pieces end in a line break so that rows can join them in any order and still get one
  // value to a line.
  const std::string net1 = "\"Networkable\"=dword:00000001\r\n";
  const std::string at_net = "\"DatabaseLocation\"=\"{root}/net/property.mdb\"\r\n";
  // Backslashes are doubled twice, for C++ and for the registry file: the file holds S:\\Data and
  // the setting reads S:\Data, which is how the warning rows spell it. No row creates such a file.
  const std::string at_s = "\"DatabaseLocation\"=\"S:\\\\Data\\\\property.mdb\"\r\n";
  const std::string app = "\"APPPath\"=\"{root}/ostrelle\"\r\n";
  // The blank before each line break is part of the text. For an empty location the second line is
  // empty, giving "Unable to access \r\n\r\nReverting back to \r\n" and the path.
  auto warning = [](const std::string& unreachable, const std::string& path) {
    return "Unable to access \r\n" + unreachable + "\r\nReverting back to \r\n" + path;
  };
  // A missing DatabaseLocation differs from an empty one. Missing, it defaults to the file beside
  // the program, so no warning comes if that file exists, and the warning names that file if it
  // does not. Empty, or holding the null marker, it names no file and warns even when the file
  // beside is then chosen. In the damaged row Networkable=1 stands before the damage, yet the
  // whole file is dropped and the stand-alone order applies.
  return {
      // Stand-alone.
      {"NoSettingsFileBeside", std::nullopt, {kBeside}, "{app}/property.mdb", std::nullopt},
      {"NoSettingsFileInBothPlaces", std::nullopt, {kBeside, kAbove}, "{app}/../property.mdb", std::nullopt},
      {"NoSettingsFileAboveOnly", std::nullopt, {kAbove}, "{app}/../property.mdb", std::nullopt},
      {"NoSettingsNoFile", std::nullopt, {}, "/property.mdb", std::nullopt},
      {"EmptySettingsBeside", "", {kBeside}, "{app}/property.mdb", std::nullopt},
      {"StandAloneFallsBackToAppPath", app, {kAppFolder}, "{root}/ostrelle/property.mdb", std::nullopt},
      {"StandAloneAppPathFileNeedNotExist", app, {}, "{root}/ostrelle/property.mdb", std::nullopt},
      {"AppPathWithTrailingSeparator",
       "\"APPPath\"=\"{root}/ostrelle/\"",
       {},
       "{root}/ostrelle/property.mdb",
       std::nullopt},
      {"AboveSpelledOtherwiseIsAnotherFile", std::nullopt, {"install/Property.mdb"}, "/property.mdb", std::nullopt},
      {"FolderIsNoFile",
       std::nullopt,
       {"install/app/property.mdb/", "install/property.mdb/"},
       "/property.mdb",
       std::nullopt},
      {"NetworkableZero",
       "\"Networkable\"=dword:00000000\r\n" + at_net,
       {kBeside, kNetwork},
       "{app}/property.mdb",
       std::nullopt},
      {"NetworkableNotANumber",
       "\"Networkable\"=\"yes\"\r\n" + at_net,
       {kBeside, kNetwork},
       "{app}/property.mdb",
       std::nullopt},
      {"NetworkableOfOtherType",
       "\"Networkable\"=hex:01\r\n" + at_net,
       {kBeside, kNetwork},
       "{app}/property.mdb",
       std::nullopt},
      {"DamagedSettingsFile",
       net1 + at_net + "\"APPPath\"=\"unterminated\r\n",
       {kBeside, kNetwork},
       "{app}/property.mdb",
       std::nullopt},

      // Networkable.
      {"NetworkableReachable", net1 + at_net, {kBeside, kAbove, kNetwork}, "{root}/net/property.mdb", std::nullopt},
      {"NetworkableAsText", "\"Networkable\"=\"1\"\r\n" + at_net, {kNetwork}, "{root}/net/property.mdb", std::nullopt},
      {"UnreachableFallsBackBeside",
       net1 + at_s,
       {kBeside},
       "{app}/property.mdb",
       warning("S:\\Data\\property.mdb", "{app}/property.mdb")},
      {"UnreachableNeverLooksAbove",
       net1 + at_s + app,
       {kAbove, kAppFolder},
       "{root}/ostrelle/property.mdb",
       warning("S:\\Data\\property.mdb", "{root}/ostrelle/property.mdb")},
      {"UnreachableWarnsEvenWhenNothingIsFound",
       net1 + at_s,
       {},
       "/property.mdb",
       warning("S:\\Data\\property.mdb", "/property.mdb")},
      {"NoLocationValueFileBeside", net1, {kBeside}, "{app}/property.mdb", std::nullopt},
      {"NoLocationValueNoFileBeside",
       net1 + app,
       {kAbove},
       "{root}/ostrelle/property.mdb",
       warning("{app}/property.mdb", "{root}/ostrelle/property.mdb")},
      {"EmptyLocationNamesNoFile",
       net1 + "\"DatabaseLocation\"=\"\"\r\n",
       {kBeside},
       "{app}/property.mdb",
       warning("", "{app}/property.mdb")},
      {"NullMarkerLocationNamesNoFile",
       net1 + "\"DatabaseLocation\"=\"vbNullString\"\r\n",
       {kBeside},
       "{app}/property.mdb",
       warning("", "{app}/property.mdb")},
      {"LocationIsAFolder",
       net1 + "\"DatabaseLocation\"=\"{root}/net\"\r\n",
       {"net/", kBeside},
       "{app}/property.mdb",
       warning("{root}/net", "{app}/property.mdb")},
  };
}

class ResolveDatabaseLocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(ResolveDatabaseLocationTest, ChoosesTheFile) {
  const LocationCase& c = GetParam();
  test_support::TempFolder root;
  const std::string root_text = root.path().string();
  // Made for every row, even one without files, since {app} needs a real folder to stand for.
  const std::filesystem::path program_folder = root.MakeFolder("install/app");
  const std::string app_text = program_folder.string();
  // The temporary path differs from run to run, so rows hold placeholders. Settings, expected path
  // and warning all go through this one function and thus agree on the spelling.
  auto fill = [&](const std::string& text) {
    return test_support::Substitute(test_support::Substitute(text, "root", root_text), "app", app_text);
  };
  for (const std::string& file : c.files) {
    if (file.back() == '/') {
      // Two rows make folders called property.mdb, to show that a name which exists but is no
      // regular file is passed over.
      root.MakeFolder(file);
    } else {
      // The content is no database, so a row that expects this file also shows that the choice
      // does not depend on opening it as one.
      root.Write(file, "not a real database");
    }
  }
  // Left as constructed, this is the store for "no settings file". A row with an empty text is
  // another matter: it does write and load a file, whose key holds no values.
  FileSettingsStore settings;
  if (c.settings) {
    const std::filesystem::path file =
        root.Write("settings.reg", test_support::SettingsFile(RegFormat::kRegedit4, fill(*c.settings)));
    settings = LoadSettingsFile({file, std::nullopt});
  }

  test_support::RecordingSink messages;
  EXPECT_EQ(ResolveDatabaseLocation(messages, settings, program_folder), fill(c.expected));
  if (c.warning) {
    // Comparing the whole list also catches a warning given twice.
    EXPECT_EQ(messages.messages, std::vector<std::string>{fill(*c.warning)});
  } else {
    EXPECT_TRUE(messages.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveDatabaseLocationTest, ::testing::ValuesIn(LocationCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Settings in a Wine prefix's system.reg name files by Windows paths.
class WineLocationTest : public ::testing::Test {
 protected:
  // The link target is relative to dosdevices, so c: leads to wine/drive_c inside the temporary
  // tree. No other drive is linked, which makes S: a drive that cannot be reached.
  void SetUp() override {
    root_.Link("wine/dosdevices/c:", "../drive_c");
    program_folder_ = root_.MakeFolder("install/app");
  }

  // Writes the given value lines to system.reg, finds that file through WINEPREFIX, loads it and
  // resolves the location. Database files must be written before the call, because the choice is
  // made from what is on disk at that moment.
  std::string Resolve(const std::string& values) {
    root_.Write("wine/system.reg",
                test_support::RegFile(RegFormat::kWine, "Software\\Wow6432Node\\Ostrelle\\Settings", values));
    const std::string prefix = (root_.path() / "wine").string();
    // The lambda takes the place of the environment, so the variables of the machine running the
    // test have no influence. The second argument names a file that is not created, which leaves
    // the prefix as the source of settings.
    FileSettingsStore settings = LoadSettingsFile(FindSettingsFile(
        [&](const char* name) -> std::optional<std::string> {
          if (std::string_view(name) == "WINEPREFIX") return prefix;
          return std::nullopt;
        },
        root_.path() / "no-system-settings.reg"));
    // Checks that the prefix came along with the settings; drive letters can't be followed without
    // it.
    EXPECT_EQ(settings.WinePrefix(), root_.path() / "wine");
    return ResolveDatabaseLocation(messages_, settings, program_folder_);
  }

  std::string Under(const std::string& relative) const { return (root_.path() / relative).string(); }

  test_support::TempFolder root_;
  std::filesystem::path program_folder_;
  // Collects the messages of the whole test; the tests read it after Resolve has returned.
  test_support::RecordingSink messages_;
};

TEST_F(WineLocationTest, NetworkLocationThroughTheDrive) {
  root_.Write("wine/drive_c/DATA/Property.mdb");
  // C:\Data\property.mdb finds DATA/Property.mdb: folder and file names match without regard to
  // case, and the result has the spelling on disk and goes by wine/drive_c, not by the c: link.
  EXPECT_EQ(Resolve("\"Networkable\"=dword:00000001\n"
                    "\"DatabaseLocation\"=\"C:\\\\Data\\\\property.mdb\""),
            Under("wine/drive_c/DATA/Property.mdb"));
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(WineLocationTest, UnreachableLocationIsNamedAsTheSettingsSayIt) {
  root_.Write("install/app/property.mdb");
  EXPECT_EQ(Resolve("\"Networkable\"=dword:00000001\n"
                    "\"DatabaseLocation\"=\"S:\\\\Data\\\\property.mdb\""),
            Under("install/app/property.mdb"));
  // The first path keeps its drive letter and backslashes, as the user would find it in the
  // settings, while the second is the Unix path really used.
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"Unable to access \r\nS:\\Data\\property.mdb\r\n"
                                                         "Reverting back to \r\n" +
                                                         Under("install/app/property.mdb")});
}

TEST_F(WineLocationTest, AppPathThroughTheDriveFileNameMatchedToo) {
  root_.Write("wine/drive_c/Program Files/Ostrelle/PROPERTY.MDB");
  // Here the setting gives the folder and the program adds property.mdb, and both parts are
  // matched without regard to case. In the plain rows above, with no settings file, Property.mdb
  // is not taken for property.mdb.
  EXPECT_EQ(Resolve("\"APPPath\"=\"C:\\\\program files\\\\ostrelle\""),
            Under("wine/drive_c/Program Files/Ostrelle/PROPERTY.MDB"));
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(WineLocationTest, UnixPathsAreTakenAsTheyAre) {
  root_.Write("net/property.mdb");
  EXPECT_EQ(Resolve("\"Networkable\"=\"1\"\n\"DatabaseLocation\"=\"" + Under("net/property.mdb") + "\""),
            Under("net/property.mdb"));
  EXPECT_TRUE(messages_.messages.empty());
}

// The whole text must be one number: decimal with an optional sign and blanks around it, or
// hexadecimal after &h or &H. The second form matters because a DWORD of 1 is read as "&h000001".
TEST(IsNetworkableTest, WholeNumbersOtherThanZero) {
  struct Case {
    const char* text;
    bool networkable;
  };
  // The twenty nines exceed what 64 bits can hold and must still count as other than zero. "&h"
  // without digits, which is how a DWORD of no bytes reads, counts as not networkable.
  const Case cases[] = {
      {"1", true},          {"0", false},     {"-1", true},       {"+2", true},        {"00", false},
      {" 1 ", true},        {"\t0\t", false}, {"&h000001", true}, {"&h000000", false}, {"&H10", true},
      {"&hFFFFFFFF", true}, {"&h", false},    {"", false},        {"yes", false},      {"1.0", false},
      {"1 2", false},       {"0x1", false},   {"&h1G", false},    {"-", false},        {"99999999999999999999", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNetworkable(c.text), c.networkable) << '"' << c.text << '"';
  }
}

// A registry as the system's: it names its keys in its 32-bit view, and
// some values exist only in the other view.
class TwoViewRegistry : public SettingsStore {
 public:
  // Takes the value names that the other view is to hold; an empty list means that nothing is
  // misplaced.
  explicit TwoViewRegistry(std::vector<std::string> only_in_other_view)
      : only_in_other_view_(std::move(only_in_other_view)) {}
  std::optional<AnsiValue> QueryValue(RegistryRoot, std::string_view, std::string_view, std::size_t) const override {
    return std::nullopt;
  }
  std::string KeyName(RegistryRoot, std::string_view key_path) const override {
    return "HKEY_LOCAL_MACHINE\\(32-bit)\\" + std::string(key_path);
  }
  // Names in the list are compared exactly. The key returned lacks the "(32-bit)" part that
  // KeyName puts in, so the two views can be told apart in the message.
  std::optional<std::string> OnlyInOtherView(RegistryRoot, std::string_view key_path,
                                             std::string_view value_name) const override {
    for (const std::string& name : only_in_other_view_) {
      if (name == value_name) return "HKEY_LOCAL_MACHINE\\" + std::string(key_path);
    }
    return std::nullopt;
  }

 private:
  std::vector<std::string> only_in_other_view_;
};

TEST(SettingsPlaceTextTest, NamesTheKeyAndWhatOnlyTheOtherViewHolds) {
  // Settings from a file have no registry key to name, so the text is empty.
  EXPECT_EQ(SettingsPlaceText(FileSettingsStore()), "");
  const std::string looked =
      "The settings were looked for under HKEY_LOCAL_MACHINE\\(32-bit)\\SOFTWARE\\Ostrelle\\Settings, the "
      "registry's 32-bit view, where the Ostrelle application keeps them.";
  EXPECT_EQ(SettingsPlaceText(TwoViewRegistry({})), looked);
  // One name takes "is" and "it"; the case below with two takes "are" and "them".
  EXPECT_EQ(SettingsPlaceText(TwoViewRegistry({"DatabaseLocation"})),
            looked +
                "\r\n\"DatabaseLocation\" is set only in the 64-bit view "
                "(HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings), which is not read: put it under "
                "HKEY_LOCAL_MACHINE\\(32-bit)\\SOFTWARE\\Ostrelle\\Settings instead.");
  // The names are handed over as APPPath, Networkable but expected the other way round: their
  // order in the text does not follow the store.
  EXPECT_EQ(SettingsPlaceText(TwoViewRegistry({"APPPath", "Networkable"})),
            looked +
                "\r\n\"Networkable\", \"APPPath\" are set only in the 64-bit view "
                "(HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings), which is not read: put them under "
                "HKEY_LOCAL_MACHINE\\(32-bit)\\SOFTWARE\\Ostrelle\\Settings instead.");
}

}  // namespace
}  // namespace arrevance
