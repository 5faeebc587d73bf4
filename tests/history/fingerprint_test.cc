// The fingerprint of a file: SHA-256 by the system's kept implementation,
// over every byte read through the handle, the same on a thread of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "history/fingerprint.h"
#include "platform/read_only_file.h"
#include "platform/system.h"
#include "tests/errors/log_test_support.h"
#include "tests/history/history_test_support.h"

namespace arrevance::history {
namespace {

using test_support::TempFolder;

platform::ReadOnlyFile OpenFile(const std::filesystem::path& path) {
  platform::OpenError error = platform::OpenError::kNone;
  return platform::ReadOnlyFile::Open(platform::Utf8FromPath(path), error);
}

class FingerprintTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& bytes) {
    const std::filesystem::path path = folder_.path() / ("file-" + std::to_string(++files_));
    test_support::WriteBytes(path, bytes);
    return path;
  }

  TempFolder folder_;
  int files_ = 0;
};

// Bytes over more of the fingerprint's blocks (2 MiB each) than it reads
// ahead (3), and not a whole number of them.
std::string LargeBytes() {
  std::string bytes;
  bytes.reserve((7u << 20) + 777);
  std::uint32_t x = 12345;
  while (bytes.size() < (7u << 20) + 777) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
  }
  return bytes;
}

TEST_F(FingerprintTest, KnownDigests) {
  const struct {
    std::string bytes;
    const char* sha256;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    const platform::ReadOnlyFile file = OpenFile(Write(c.bytes));
    ASSERT_TRUE(file.valid());
    const FingerprintResult result = FingerprintFile(file);
    ASSERT_TRUE(result.fingerprint) << c.bytes;
    EXPECT_EQ(result.fingerprint->sha256, c.sha256);
    EXPECT_EQ(result.fingerprint->size, c.bytes.size());
  }
}

TEST_F(FingerprintTest, EqualsWhatSha256sumSays) {
  if (platform::IsWindows()) GTEST_SKIP() << "sha256sum is a tool of the Linux side";
  const std::filesystem::path path = Write(LargeBytes());
  const std::string command = "sha256sum '" + path.string() + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[200] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  ASSERT_EQ(::pclose(pipe), 0);
  const std::string expected = std::string(line).substr(0, 64);

  const platform::ReadOnlyFile file = OpenFile(path);
  const FingerprintResult direct = FingerprintFile(file);
  ASSERT_TRUE(direct.fingerprint);
  EXPECT_EQ(direct.fingerprint->sha256, expected);

  // Alongside a check: on a thread of its own, through a duplicate handle,
  // while this thread reads the same handle.
  FingerprintTask task(file);
  unsigned char byte = 0;
  for (std::uint64_t offset = 0; offset < 1000; ++offset) ASSERT_TRUE(file.ReadAt(offset * 3000, &byte, 1));
  const FingerprintResult taken = task.Take();
  ASSERT_TRUE(taken.fingerprint);
  EXPECT_EQ(taken.fingerprint->sha256, expected);
}

TEST_F(FingerprintTest, AFileChangedAfterItWasDigestedIsDigestedAgain) {
  const std::filesystem::path path = Write("first");
  const platform::ReadOnlyFile file = OpenFile(path);
  FingerprintTask task(file);
  // However far the task got, the file changes now: in place, a size of its
  // own, the handle still on it.
  std::FILE* out = std::fopen(path.string().c_str(), "ab");
  ASSERT_NE(out, nullptr);
  std::fputs(" and more", out);
  std::fclose(out);
  const FingerprintResult taken = task.Take();
  ASSERT_TRUE(taken.fingerprint);
  EXPECT_EQ(taken.fingerprint->size, 14u);
  // SHA-256 of "first and more".
  const platform::ReadOnlyFile again = OpenFile(path);
  EXPECT_EQ(taken.fingerprint->sha256, FingerprintFile(again).fingerprint->sha256);
}

TEST_F(FingerprintTest, NoHandleGivesNoFingerprint) {
  const platform::ReadOnlyFile none;
  FingerprintTask task(none);
  const FingerprintResult result = task.Take();
  EXPECT_FALSE(result.fingerprint);
  EXPECT_EQ(result.failure, FingerprintFailure::kUnreadable);
}

}  // namespace
}  // namespace arrevance::history
