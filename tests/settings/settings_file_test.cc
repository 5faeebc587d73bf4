// Where the settings file is found, and how it loads.
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "settings/registry_reader.h"
#include "settings_test_support.h"

namespace arrevance {
namespace {

using test_support::RegFormat;

EnvironmentLookup Environment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

class FindSettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("prefix/system.reg", "WINE REGISTRY Version 2\n");
    folder_.MakeFolder("prefix/dosdevices");
    folder_.Write("home/.wine/system.reg", "WINE REGISTRY Version 2\n");
    folder_.MakeFolder("home/.wine/dosdevices");
    folder_.MakeFolder("empty-prefix");
    folder_.MakeFolder("empty-home");
    folder_.Write("elsewhere/mine.reg", "REGEDIT4\n");
  }

  std::filesystem::path At(const std::string& relative) const { return folder_.path() / relative; }
  std::filesystem::path SystemFile() const { return At("etc/settings.reg"); }

  SettingsFileLocation Find(std::map<std::string, std::string> variables) const {
    return FindSettingsFile(Environment(std::move(variables)), SystemFile());
  }

  test_support::TempFolder folder_;
};

TEST_F(FindSettingsFileTest, TakesTheFirstThatApplies) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::filesystem::path file;
    std::optional<std::filesystem::path> wine_prefix;
  };
  const std::string prefix = At("prefix").string();
  const std::string home = At("home").string();
  const Case cases[] = {
      {"NamedFile",
       {{"ARREVANCE_REGISTRY", At("elsewhere/mine.reg").string()}, {"WINEPREFIX", prefix}},
       At("elsewhere/mine.reg"),
       std::nullopt},
      {"NamedFileNeedNotExist", {{"ARREVANCE_REGISTRY", At("missing.reg").string()}}, At("missing.reg"), std::nullopt},
      {"NamedFileInAPrefix",
       {{"ARREVANCE_REGISTRY", At("prefix/system.reg").string()}},
       At("prefix/system.reg"),
       At("prefix")},
      {"EmptyNameIsUnset", {{"ARREVANCE_REGISTRY", ""}, {"WINEPREFIX", prefix}}, At("prefix/system.reg"), At("prefix")},
      {"WinePrefix", {{"WINEPREFIX", prefix}, {"HOME", home}}, At("prefix/system.reg"), At("prefix")},
      {"WinePrefixWithoutRegistry",
       {{"WINEPREFIX", At("empty-prefix").string()}, {"HOME", home}},
       SystemFile(),
       std::nullopt},
      {"DefaultPrefix", {{"HOME", home}}, At("home/.wine/system.reg"), At("home/.wine")},
      {"DefaultPrefixMissing", {{"HOME", At("empty-home").string()}}, SystemFile(), std::nullopt},
      {"NothingSet", {}, SystemFile(), std::nullopt},
  };
  for (const Case& c : cases) {
    SettingsFileLocation location = Find(c.variables);
    EXPECT_EQ(location.file, c.file) << c.name;
    EXPECT_EQ(location.wine_prefix, c.wine_prefix) << c.name;
  }
}

TEST(LoadSettingsFileTest, UnreadableOrDamagedGivesNoSettings) {
  test_support::TempFolder folder;
  const std::string sound = test_support::SettingsFile(RegFormat::kRegedit5, "\"APPPath\"=\"/opt\"");
  const std::filesystem::path good = folder.Write("good.reg", sound);
  const std::filesystem::path damaged =
      folder.Write("damaged.reg", sound.substr(0, sound.size() - 7));  // an odd byte count
  const std::filesystem::path garbage =
      folder.Write("garbage.reg", sound + test_support::AsciiToUtf16Le("\"X\"=what\r\n"));
  const std::filesystem::path directory = folder.MakeFolder("folder.reg");

  EXPECT_EQ(ReadSetting(LoadSettingsFile({good, std::nullopt}), "Settings", "APPPath", "-"), "/opt");
  for (const std::filesystem::path& file : {damaged, garbage, directory, folder.path() / "missing.reg"}) {
    FileSettingsStore store = LoadSettingsFile({file, std::nullopt});
    EXPECT_EQ(ReadSetting(store, "Settings", "APPPath", "-"), "-") << file;
  }
  FileSettingsStore store = LoadSettingsFile({garbage, std::nullopt});
  ASSERT_TRUE(store.damage());
  EXPECT_EQ(store.damage()->line, 5u);
}

// A file the system refuses to read (the memory of this process, a regular
// file to stat whose reads fail) gives no settings; the run goes on.
TEST(LoadSettingsFileTest, FileThatCannotBeReadGivesNoSettings) {
  if (!std::filesystem::is_regular_file("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem here";
  FileSettingsStore store;
  EXPECT_NO_THROW(store = LoadSettingsFile({"/proc/self/mem", std::nullopt}));
  EXPECT_EQ(ReadSetting(store, "Settings", "APPPath", "-"), "-");
  EXPECT_FALSE(store.damage());
}

TEST(LoadSettingsFileTest, KeepsTheWinePrefix) {
  test_support::TempFolder folder;
  const std::filesystem::path file = folder.Write("system.reg", test_support::SettingsFile(RegFormat::kWine, ""));
  EXPECT_EQ(LoadSettingsFile({file, folder.path()}).WinePrefix(), folder.path());
  EXPECT_EQ(LoadSettingsFile({file, std::nullopt}).WinePrefix(), std::nullopt);
}

// The process's own environment, set for the length of one test.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(LoadSettingsTest, ReadsTheFileTheEnvironmentNames) {
  test_support::TempFolder folder;
  const std::filesystem::path file =
      folder.Write("mine.reg", test_support::SettingsFile(RegFormat::kRegedit4, "\"Networkable\"=dword:00000001"));
  ScopedVariable variable(kRegistryFileVariable, file.string());
  std::unique_ptr<SettingsStore> settings = LoadSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(ReadSetting(*settings, "Settings", "Networkable", "0"), "&h000001");
}

TEST(ExampleSettingsFileTest, ReadsAsDocumented) {
  FileSettingsStore settings = LoadSettingsFile({ARREVANCE_EXAMPLE_SETTINGS, std::nullopt});
  ASSERT_FALSE(settings.damage()) << settings.damage()->message;
  EXPECT_EQ(ReadSetting(settings, "Settings", "Networkable", "0"), "&h000001");
  EXPECT_EQ(ReadSetting(settings, "Settings", "DatabaseLocation", ""), "/srv/ostrelle/property.mdb");
  EXPECT_EQ(ReadSetting(settings, "Settings", "APPPath", "-"), "/opt/ostrelle");
}

// An 8-bit export is UTF-8 when it is valid UTF-8 throughout (as editors on
// Linux write it), Windows-1252 otherwise (as regedit writes it); either way
// the settings read as the same text. A character Windows-1252 lacks comes
// through the ANSI interface as '?', as it does from the registry.
TEST(EightBitExportTest, IsReadAsUtf8WhenItIsUtf8) {
  test_support::TempFolder folder;
  auto load = [&](const std::string& name, const std::string& bytes) {
    FileSettingsStore settings = LoadSettingsFile({folder.Write(name, bytes), std::nullopt});
    EXPECT_FALSE(settings.damage()) << name;
    return ReadSetting(settings, "Settings", "APPPath", "<none>");
  };
  const std::string head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelle\\Settings]\r\n";
  // "Zoë's Café" in UTF-8, and in Windows-1252.
  EXPECT_EQ(load("utf8.reg", head + "\"APPPath\"=\"/home/Zo\xC3\xAB/Caf\xC3\xA9 \xE2\x82\xAC\"\r\n"),
            "/home/Zo\xC3\xAB/Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(load("ansi.reg", head + "\"APPPath\"=\"/home/Zo\xEB/Caf\xE9 \x80\"\r\n"),
            "/home/Zo\xC3\xAB/Caf\xC3\xA9 \xE2\x82\xAC");
  // One byte that is not UTF-8 makes the whole file Windows-1252, the UTF-8
  // elsewhere in it included (read as the two characters it is there).
  EXPECT_EQ(load("mixed.reg", head + "\"Other\"=\"\xE9\"\r\n\"APPPath\"=\"/Zo\xC3\xAB\"\r\n"), "/Zo\xC3\x83\xC2\xAB");
  // A byte-order mark before the header, as some editors write.
  EXPECT_EQ(load("bom.reg", "\xEF\xBB\xBF" + head + "\"APPPath\"=\"/home/Zo\xC3\xAB\"\r\n"), "/home/Zo\xC3\xAB");
  // Outside Windows-1252: Polish n with acute.
  EXPECT_EQ(load("outside.reg", head + "\"APPPath\"=\"/home/Zieli\xC5\x84ski\"\r\n"), "/home/Zieli?ski");
}

}  // namespace
}  // namespace arrevance
