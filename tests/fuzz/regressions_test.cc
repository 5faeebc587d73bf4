// Replays every input kept under regressions/<target>/ through the target's
// entry function (fuzz_entry.h), under the test build's sanitizers. The
// inputs in regressions/jet_reader/isolated/ once made libmdb crash or loop,
// when the reader was built on it; they are replayed through the reader in
// this process and through the isolated reader, which must refuse each with
// a damaged-file error.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/engine_error.h"
#include "reader/isolated_jet_file.h"
#include "tests/fuzz/fuzz_entry.h"

namespace arrevance::fuzz {
namespace {

const std::filesystem::path kRegressions = std::filesystem::path(ARREVANCE_FUZZ_DIR) / "regressions";

std::vector<std::filesystem::path> Inputs(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target {
  const char* name;
  Entry entry;
};

class RegressionTest : public ::testing::TestWithParam<Target> {};

TEST_P(RegressionTest, EveryKeptInputRunsCleanly) {
  const Target target = GetParam();
  const std::vector<std::filesystem::path> files = Inputs(kRegressions / target.name);
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::vector<std::uint8_t> bytes = Bytes(file);
    EXPECT_EQ(target.entry(bytes.data(), bytes.size()), 0);
  }
  RecordProperty("inputs", static_cast<int>(files.size()));
}

INSTANTIATE_TEST_SUITE_P(Targets, RegressionTest,
                         ::testing::Values(Target{"jet_reader", FuzzJetReader}, Target{"sql", FuzzSql},
                                           Target{"settings", FuzzSettings}, Target{"reader_stream", FuzzReaderStream}),
                         [](const ::testing::TestParamInfo<Target>& param) { return std::string(param.param.name); });

TEST(IsolatedRegressionTest, LibmdbFailuresEndInADamagedFileError) {
  for (const std::filesystem::path& file : Inputs(kRegressions / "jet_reader" / "isolated")) {
    SCOPED_TRACE(file.string());
    const std::vector<std::uint8_t> bytes = Bytes(file);
    EXPECT_EQ(FuzzJetReader(bytes.data(), bytes.size()), 0);
    try {
      const auto opened = jet::OpenIsolated(file.string());
      // The catalog may read; then some table's rows must not.
      bool failed = false;
      for (std::size_t t = 0; t < opened->tables().size() && !failed; ++t) {
        std::vector<std::size_t> columns;
        for (std::size_t c = 0; c < opened->tables()[t].columns.size(); ++c) {
          { columns.push_back(c); }
        }
        struct : jet::RowSink {
          void AddRow(std::span<const jet::Field>) override {}
        } sink;
        try {
          opened->ReadRows(t, columns, sink);
        } catch (const EngineFailure& failure) {
          EXPECT_EQ(failure.error().number, 3049) << failure.error().description;
          failed = true;
        }
      }
      EXPECT_TRUE(failed) << "the file read without an error";
    } catch (const EngineFailure& failure) {
      EXPECT_EQ(failure.error().number, 3049) << failure.error().description;
    }
  }
}

}  // namespace
}  // namespace arrevance::fuzz
