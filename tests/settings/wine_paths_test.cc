// Windows paths translated through a Wine prefix's drives.
#include "settings/wine_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "settings_test_support.h"

namespace arrevance {
namespace {

// Checks which strings count as Windows paths and how such a path becomes a Unix path inside a
// Wine prefix. Recognition is tested on strings alone, while translation needs the folder tree the
// fixture builds on disk. There a drive letter or UNC share is looked up under dosdevices, links
// are followed, and each further name is matched without regard to case against what exists. The
// tree therefore has to be in place before a path is translated.
struct WindowsPathCase {
  const char* text;
  bool windows;
};

class IsWindowsPathTest : public ::testing::TestWithParam<WindowsPathCase> {};

TEST_P(IsWindowsPathTest, RecognisesDriveAndUncPaths) {
  EXPECT_EQ(IsWindowsPath(GetParam().text), GetParam().windows) << GetParam().text;
}

// A drive needs a letter and then a separator or the end of the text: "C:" passes, but
// "C:property.mdb", relative to the drive's current folder, does not. Two leading backslashes need
// a server name after them, which rules out the "?" and "." device prefixes and a third backslash.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsWindowsPathTest,
    ::testing::Values(WindowsPathCase{"C:\\Data\\property.mdb", true}, WindowsPathCase{"s:/Shared", true},
                      WindowsPathCase{"C:", true}, WindowsPathCase{"\\\\server\\share\\x", true},
                      WindowsPathCase{"C:property.mdb", false}, WindowsPathCase{"1:\\x", false},
                      WindowsPathCase{"/home/user/property.mdb", false}, WindowsPathCase{"\\property.mdb", false},
                      WindowsPathCase{"\\\\?\\C:\\x", false}, WindowsPathCase{"\\\\.\\pipe\\x", false},
                      WindowsPathCase{"\\\\\\x", false}, WindowsPathCase{"", false}));

// A prefix with drive C: (a relative link, as Wine makes it), drive D: under
// an upper-case entry, drive Z: through an absolute link, and a UNC share.
class WinePrefixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.MakeFolder("prefix/drive_c/Data");
    folder_.Write("prefix/drive_c/Data/Property.MDB");
    folder_.Write("prefix/drive_c/Program Files/Ostrelle/property.mdb");
    // Two folders whose names differ only in case, each with a file the other lacks, so the result
    // shows which was chosen. This needs a case-sensitive file system; elsewhere both files would
    // land in one folder.
    folder_.Write("prefix/drive_c/Twice/Data/a");
    folder_.Write("prefix/drive_c/Twice/data/b");
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the "e"
    // of "es" would become part of \xA9.
    folder_.Write(
        "prefix/drive_c/Donn\xC3\xA9"
        "es/x.mdb");
    // A relative target is resolved from the folder holding the link, so this leads from
    // prefix/dosdevices to prefix/drive_c.
    folder_.Link("prefix/dosdevices/c:", "../drive_c");
    folder_.Write("elsewhere/zfile.mdb");
    folder_.Link("prefix/dosdevices/z:", folder_.path() / "elsewhere");
    folder_.Write("d-drive/dfile.mdb");
    folder_.Link("prefix/dosdevices/D:", "../../d-drive");
    folder_.Write("prefix/dosdevices/unc/server/share/db.mdb");
  }

  std::string Under(const std::string& relative) const { return (folder_.path() / relative).string(); }
  std::filesystem::path Prefix() const { return folder_.path() / "prefix"; }

  test_support::TempFolder folder_;
};

TEST_F(WinePrefixTest, TranslatesAsWineFindsFiles) {
  struct Case {
    const char* windows;
    std::string expected;
  };
  // Expected paths name the folder a drive link leads to, not the link. S: has no link, so its
  // path stays under dosdevices with the letter in lower case. For "C:\\..\\..\\Data" both ".."
  // stop at the drive's root, and for "Twice\\DATA" neither folder matches exactly, so "Data" wins
  // because "D" sorts before "d".
  const Case cases[] = {
      {"C:\\Data\\Property.MDB", Under("prefix/drive_c/Data/Property.MDB")},
      {"c:\\DATA\\property.mdb", Under("prefix/drive_c/Data/Property.MDB")},
      {"C:/Data/property.mdb", Under("prefix/drive_c/Data/Property.MDB")},
      {"C:\\\\Data\\.\\..\\Data\\property.mdb", Under("prefix/drive_c/Data/Property.MDB")},
      {"C:\\..\\..\\Data\\property.mdb", Under("prefix/drive_c/Data/Property.MDB")},
      {"C:\\program files\\OSTRELLE\\Property.mdb", Under("prefix/drive_c/Program Files/Ostrelle/property.mdb")},
      {"C:\\Data\\", Under("prefix/drive_c/Data")},
      {"C:", Under("prefix/drive_c")},
      // The exact name first; otherwise the first in sorted order.
      {"C:\\Twice\\data\\b", Under("prefix/drive_c/Twice/data/b")},
      {"C:\\Twice\\DATA\\a", Under("prefix/drive_c/Twice/Data/a")},
      {"C:\\DONN\xC3\x89"
       "ES\\X.MDB",
       Under("prefix/drive_c/Donn\xC3\xA9"
             "es/x.mdb")},
      // From the first name that matches nothing, names stay as written.
      {"C:\\Nowhere\\DATA\\property.mdb", Under("prefix/drive_c/Nowhere/DATA/property.mdb")},
      {"c:\\data\\Missing.mdb", Under("prefix/drive_c/Data/Missing.mdb")},
      {"S:\\Data\\property.mdb", Under("prefix/dosdevices/s:/Data/property.mdb")},
      {"d:\\DFILE.mdb", Under("d-drive/dfile.mdb")},
      {"Z:\\ZFile.mdb", Under("elsewhere/zfile.mdb")},
      {"\\\\SERVER\\Share\\DB.mdb", Under("prefix/dosdevices/unc/server/share/db.mdb")},
      // ".." stops at the share, as in Windows.
      {"//server/share/../share/db.mdb", Under("prefix/dosdevices/unc/server/share/share/db.mdb")},
      {"\\\\other\\share\\db.mdb", Under("prefix/dosdevices/unc/other/share/db.mdb")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsPathToUnix(Prefix(), c.windows), c.expected) << c.windows;
  }
}

TEST_F(WinePrefixTest, PrefixWithoutDrives) {
  test_support::TempFolder empty;
  // With no dosdevices folder to search, a path still comes back, built from the lower-case drive
  // and the names as written.
  EXPECT_EQ(WindowsPathToUnix(empty.path(), "C:\\Data\\property.mdb"),
            (empty.path() / "dosdevices/c:/Data/property.mdb").string());
}

}  // namespace
}  // namespace arrevance
