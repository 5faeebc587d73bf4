// Whether a file exists, on Windows: a directory search for the exact path
// finds a normal file; folders, hidden and system files do not count.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/file_exists.h"
#include "tests/errors/log_test_support.h"

namespace arrevance {
namespace {

namespace fs = std::filesystem;

TEST(FileExistsTest, NormalFilesOnly) {
  test_support::TempFolder folder;
  const fs::path dir = folder.path();
  ASSERT_FALSE(dir.empty());
  for (const char* name : {"property.mdb", ".dotted.mdb", "hidden.mdb", "system.mdb", "readonly.mdb"}) {
    std::ofstream(dir / name) << "x";
  }
  fs::create_directory(dir / "folder.mdb");
  ASSERT_TRUE(SetFileAttributesW((dir / "hidden.mdb").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW((dir / "system.mdb").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesW((dir / "readonly.mdb").c_str(), FILE_ATTRIBUTE_READONLY));

  const std::string base = dir.string();
  const struct {
    std::string path;
    FileSearch search;
  } cases[] = {
      {base + "\\property.mdb", FileSearch::kFound},
      {base + "/property.mdb", FileSearch::kFound},
      // Letter case does not tell names apart on Windows.
      {base + "\\PROPERTY.MDB", FileSearch::kFound},
      // A leading dot is a name like any other; read-only is still normal.
      {base + "\\.dotted.mdb", FileSearch::kFound},
      {base + "\\readonly.mdb", FileSearch::kFound},
      {base + "\\hidden.mdb", FileSearch::kNotFound},
      {base + "\\system.mdb", FileSearch::kNotFound},
      {base + "\\folder.mdb", FileSearch::kNotFound},
      {base + "\\missing.mdb", FileSearch::kNotFound},
      {base + "\\missing\\property.mdb", FileSearch::kNotFound},
      {"", FileSearch::kNotFound},
      // A zero byte cannot be in a name: not a search for the text before it.
      {base + "\\property.mdb" + std::string(1, '\0') + "x", FileSearch::kSearchFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchForFile(c.path), c.search) << c.path;
    EXPECT_EQ(FileExists(c.path), c.search == FileSearch::kFound) << c.path;
  }
  SetFileAttributesW((dir / "readonly.mdb").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Names outside the ANSI code page reach the system as UTF-16.
TEST(FileExistsTest, NamesBeyondTheAnsiCodePage) {
  test_support::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string name = "\xD0\x94\xC3\xA9p\xC3\xB4t \xE2\x82\xAC.mdb";  // "Дépôt €.mdb"
  std::ofstream(folder.path() / std::filesystem::path(std::u8string(name.begin(), name.end()))) << "x";
  EXPECT_EQ(SearchForFile(folder.path().string() + "\\" + name), FileSearch::kFound);
}

}  // namespace
}  // namespace arrevance
