// Pages read together: a run of neighbouring pages read in one go gives the
// same bytes as each page read alone (decoded under the database key where
// there is one), stops at the file's end, and a page read made to fail
// still fails as the nth page read, with the pages before it given.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "jet/jet_format.h"
#include "jet/page_file.h"
#include "tests/data/fixture.h"

namespace arrevance::jet {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPages = 40;

class PageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path() / "pages.bin";
    std::ofstream out(path_, std::ios::binary);
    for (std::size_t page = 0; page < kPages; ++page) {
      for (std::size_t b = 0; b < Jet4Format().page_size; ++b) out.put(static_cast<char>((page * 7 + b) % 251));
    }
  }
  void TearDown() override { FailPageRead(0, PageReadFault::kError); }

  PageFile Open(std::uint32_t key) const {
    return PageFile(OpenReadOnly(path_.string()), path_.string(), Jet4Format(), kPages, key);
  }

  test_support::TempDir dir_;
  fs::path path_;
};

TEST_F(PageFileTest, PagesReadTogetherAreThePagesReadAlone) {
  for (const std::uint32_t key : {0u, 0x5A3C9E17u}) {
    SCOPED_TRACE(key);
    const PageFile file = Open(key);
    const std::size_t size = file.page_size();
    std::vector<unsigned char> run;
    std::vector<unsigned char> alone;
    ASSERT_EQ(file.ReadPages(3, 32, run), 32u);
    ASSERT_EQ(run.size(), 32 * size);
    for (std::size_t k = 0; k < 32; ++k) {
      file.Read(3 + k, alone);
      EXPECT_TRUE(std::equal(alone.begin(), alone.end(), run.begin() + static_cast<std::ptrdiff_t>(k * size))) << k;
    }
    // At the file's end, only what is there.
    EXPECT_EQ(file.ReadPages(kPages - 5, 32, run), 5u);
    EXPECT_EQ(file.ReadPages(kPages - 1, 32, run), 1u);
    EXPECT_THROW((void)file.ReadPages(kPages, 4, run), EngineFailure);
  }
}

TEST_F(PageFileTest, APageReadMadeToFailIsStillTheNthPage) {
  for (const PageReadFault fault : {PageReadFault::kError, PageReadFault::kShort}) {
    const PageFile file = Open(0);
    std::vector<unsigned char> run;
    FailPageRead(5, fault);
    // Reads 1 to 4 come whole, the fifth fails.
    ASSERT_EQ(file.ReadPages(10, 32, run), 4u);
    try {
      (void)file.ReadPages(14, 28, run);
      ADD_FAILURE() << "the fifth read did not fail";
    } catch (const EngineFailure& failure) {
      EXPECT_EQ(failure.error().number, 3049);
    }
    // Only that one.
    EXPECT_EQ(file.ReadPages(14, 28, run), 26u);
    FailPageRead(1, fault);
    EXPECT_THROW((void)file.ReadPages(0, 8, run), EngineFailure);
    EXPECT_EQ(file.ReadPages(0, 8, run), 8u);
  }
}

}  // namespace
}  // namespace arrevance::jet
