// The one test of whether a file exists, on this system's files: a normal
// file counts whatever its name, links as what they lead to, nothing else;
// a search that cannot be made is told apart from finding nothing.
#include "base/file_exists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/errors/log_test_support.h"

namespace arrevance {
namespace {

namespace fs = std::filesystem;

TEST(FileExistsTest, NormalFilesOnly) {
  test_support::TempFolder folder;
  const fs::path dir = folder.path();
  std::ofstream(dir / "property.mdb") << "x";
  std::ofstream(dir / ".hidden.mdb") << "x";
  fs::create_directory(dir / "folder.mdb");
  fs::create_symlink(dir / "property.mdb", dir / "link.mdb");
  fs::create_symlink(dir / "gone.mdb", dir / "dangling.mdb");
  fs::create_symlink(dir / "loop.mdb", dir / "loop.mdb");
  ASSERT_EQ(::mkfifo((dir / "pipe.mdb").c_str(), 0644), 0);

  const struct {
    std::string path;
    FileSearch search;
  } cases[] = {
      {(dir / "property.mdb").string(), FileSearch::kFound},
      // No hidden attribute here: a leading dot is a name like any other.
      {(dir / ".hidden.mdb").string(), FileSearch::kFound},
      {(dir / "link.mdb").string(), FileSearch::kFound},
      {(dir / "missing.mdb").string(), FileSearch::kNotFound},
      {(dir / "property.mdb" / "x.mdb").string(), FileSearch::kNotFound},
      {(dir / "dangling.mdb").string(), FileSearch::kNotFound},
      {(dir / "folder.mdb").string(), FileSearch::kNotFound},
      {(dir / "pipe.mdb").string(), FileSearch::kNotFound},
      {"", FileSearch::kNotFound},
      {(dir / "loop.mdb").string(), FileSearch::kSearchFailed},
      {(dir / std::string(300, 'n')).string(), FileSearch::kSearchFailed},
      // A zero byte cannot be in a name: not a search for the text before it.
      {(dir / "property.mdb").string() + std::string(1, '\0') + "x", FileSearch::kSearchFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchForFile(c.path), c.search) << c.path;
    EXPECT_EQ(FileExists(c.path), c.search == FileSearch::kFound) << c.path;
  }
}

}  // namespace
}  // namespace arrevance
