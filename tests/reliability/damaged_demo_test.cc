// Damaged copies of the demo database, checked as a user checks it (the
// report, the summary line and the notes): zeroed pages, data pages whose
// owner or row count is wrong, usage maps overwritten, each at every place
// it can be. A copy either gives the sound file's report or fails with the
// damaged-file or unrecognised-format error; where the pages themselves
// look sound and only the table definition's row count shows the damage,
// the report is made and flagged as from a file that may be damaged. No
// copy gives another report as if it were the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/row_count_check.h"
#include "app/command_line.h"
#include "app/headless.h"
#include "platform/system.h"
#include "settings/settings_file.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/damage.h"

namespace arrevance::test_support {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPageType = 0;
constexpr std::size_t kOwner = 4;
constexpr std::size_t kRowCount = 12;

struct CheckRun {
  int status = -1;
  std::string out;
  std::string err;
};

// How a damaged copy came out.
enum class Outcome {
  kSoundReport,  // the sound file's report, nothing said
  kFailed,       // stopped with 3049 or 3343
  kFlagged,      // a report, with the warning that the file may be damaged
  kOtherError,   // stopped with another error (a table not found, say)
  kChanged,      // any other report: the damage went unseen
};
constexpr std::size_t kOutcomes = 5;

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kSoundReport: return "the sound report";
    case Outcome::kFailed: return "failed with 3049 or 3343";
    case Outcome::kFlagged: return "flagged as damaged";
    case Outcome::kOtherError: return "failed with another error";
    case Outcome::kChanged: return "changed without an error";
  }
  return "";
}

// One damaged copy: what was done, and whether the pages themselves show
// it (or only the row count that the table's definition records does).
struct Damage {
  std::string what;
  bool pages_show_it = true;
  std::function<void(Bytes&)> apply;
};

// The report without its "File: <size> bytes, SHA-256 ..." line, which names
// the bytes of each damaged copy and so differs from the sound file's.
std::string WithoutFileLine(const std::string& out) {
  std::istringstream lines(out);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("File: ", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

class DamagedDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = ReadFileBytes(ARREVANCE_DEMO_DATABASE);
    ASSERT_EQ(demo_.size() % kJet4Page, 0u);
    path_ = data_.path() / "property.mdb";
    WriteFileBytes(path_, demo_);
    sound_ = Check();
    ASSERT_EQ(sound_.status, kExitVariancesListed) << sound_.err;
    ASSERT_EQ(sound_.err, "");
  }

  // arrevance --check --summary --notes on the copy, in this process.
  CheckRun Check() {
    TempFolder program_folder;
    ListClock clock({LocalInstant(2024, 6, 3, 9, 30, 0)});
    const FileSettingsStore no_settings;
    std::ostringstream out;
    std::ostringstream err;
    CheckExtras extras;
    extras.summary = true;
    extras.notes = true;
    CheckRun run;
    run.status =
        RunHeadlessCheck(path_.string(), HeadlessStreams{out, err},
                         HeadlessSetting{clock, program_folder.path(), no_settings}, ReportFormat::kText, extras);
    run.out = WithoutFileLine(out.str());
    run.err = err.str();
    return run;
  }

  Outcome Classify(const CheckRun& run) const {
    if (run.status == sound_.status && run.out == sound_.out && run.err.empty()) return Outcome::kSoundReport;
    const bool engine_error =
        run.err.find("3049 - ") != std::string::npos || run.err.find("3343 - ") != std::string::npos;
    if (run.status == kExitNotChecked && engine_error) return Outcome::kFailed;
    if (run.status == kExitNotChecked && !run.err.empty()) return Outcome::kOtherError;
    if (run.status == kExitFileShowsDamage && run.out.find(kFileMayBeDamaged) != std::string::npos) {
      return Outcome::kFlagged;
    }
    return Outcome::kChanged;
  }

  // The pages whose first bytes are 01 01: the tables' data, the long
  // values among them.
  std::vector<std::size_t> DataPages() const {
    std::vector<std::size_t> pages;
    for (std::size_t page = 1; page < demo_.size() / kJet4Page; ++page) {
      if (demo_[page * kJet4Page + kPageType] == 0x01 && demo_[page * kJet4Page + 1] == 0x01) pages.push_back(page);
    }
    return pages;
  }

  // The definition pages of the tables the check reads, found by a column
  // each names.
  std::vector<std::size_t> CheckDefinitions() const {
    std::vector<std::size_t> pages;
    for (const char* column : {"rent_group", "pay_extra_charges", "closed_yn", "extra_charges_paid", "revenue group"}) {
      pages.push_back(DefinitionPage(demo_, column));
    }
    return pages;
  }

  std::vector<Damage> Damages() const {
    std::vector<Damage> damages;
    const std::size_t pages = demo_.size() / kJet4Page;
    for (std::size_t page = 0; page < pages; ++page) {
      damages.push_back({"page " + std::to_string(page) + " zeroed", true, [page](Bytes& b) {
                           std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(page * kJet4Page), kJet4Page, 0);
                         }});
    }
    const std::vector<std::size_t> definitions = CheckDefinitions();
    for (const std::size_t page : DataPages()) {
      const std::size_t at = page * kJet4Page;
      const std::uint32_t owner = Get32(demo_, at + kOwner);
      const auto other =
          std::find_if(definitions.begin(), definitions.end(), [&](std::size_t d) { return d != owner; });
      for (const std::uint32_t wrong : {static_cast<std::uint32_t>(*other), owner ^ 0x01u, 0x00FFFFFFu}) {
        damages.push_back({"owner of page " + std::to_string(page) + " made " + std::to_string(wrong), true,
                           [at, wrong](Bytes& b) { Put32(b, at + kOwner, wrong); }});
      }
      for (const std::uint16_t count : {std::uint16_t{2047}, std::uint16_t{0xFFFF}, std::uint16_t{2042}}) {
        damages.push_back({"row count of page " + std::to_string(page) + " made " + std::to_string(count), true,
                           [at, count](Bytes& b) {
                             b[at + kRowCount] = static_cast<std::uint8_t>(count);
                             b[at + kRowCount + 1] = static_cast<std::uint8_t>(count >> 8);
                           }});
      }
      // A count the page could hold: the rows past it are simply not
      // there, which only the definition's count can tell.
      damages.push_back({"row count of page " + std::to_string(page) + " made 0", false, [at](Bytes& b) {
                           b[at + kRowCount] = 0;
                           b[at + kRowCount + 1] = 0;
                         }});
    }
    for (const std::size_t definition : definitions) {
      const RowPlace map = UsageMap(demo_, definition);
      const std::string table = "the usage map of the table defined on page " + std::to_string(definition);
      // The page holding the map's row, and the bitmap pages a map of type
      // 1 lists.
      std::vector<std::size_t> map_pages = {map.start / kJet4Page};
      if (demo_[map.start] == 1) {
        for (std::size_t at = map.start + 1; at + 4 <= map.start + map.size; at += 4) {
          if (Get32(demo_, at) != 0) map_pages.push_back(Get32(demo_, at));
        }
      }
      for (const std::uint32_t seed : {1u, 2u, 3u}) {
        damages.push_back(
            {table + ": its row overwritten (seed " + std::to_string(seed) + ")", true, [map, seed](Bytes& b) {
               std::mt19937 random(seed);
               for (std::size_t i = 0; i < map.size; ++i) {
                 b[map.start + i] = static_cast<std::uint8_t>(random());
               }
             }});
      }
      for (const std::size_t page : map_pages) {
        const std::string where = table + ": page " + std::to_string(page);
        const auto at = static_cast<std::ptrdiff_t>(page * kJet4Page);
        for (const std::uint32_t seed : {1u, 2u, 3u}) {
          damages.push_back({where + " overwritten (seed " + std::to_string(seed) + ")", true, [at, seed](Bytes& b) {
                               std::mt19937 random(seed);
                               for (std::size_t i = 0; i < kJet4Page; ++i) {
                                 b[static_cast<std::size_t>(at) + i] = static_cast<std::uint8_t>(random());
                               }
                             }});
        }
        damages.push_back(
            {where + " filled with FF", true, [at](Bytes& b) { std::fill_n(b.begin() + at, kJet4Page, 0xFF); }});
        if (demo_[page * kJet4Page] != 0x05) continue;
        // A bitmap that lists fewer pages, or none: what it leaves out
        // looks like no page of the table's at all.
        damages.push_back({where + ": its bits cleared", false,
                           [at](Bytes& b) { std::fill(b.begin() + at + 4, b.begin() + at + kJet4Page, 0); }});
        damages.push_back({where + ": its last page's bit cleared", false, [at](Bytes& b) {
                             for (std::size_t i = kJet4Page; i-- > 4;) {
                               std::uint8_t& bits = b[static_cast<std::size_t>(at) + i];
                               if (bits == 0) continue;
                               std::uint8_t high = 0x80;
                               while ((bits & high) == 0) high >>= 1;
                               bits = static_cast<std::uint8_t>(bits & ~high);
                               return;
                             }
                           }});
      }
    }
    return damages;
  }

  TempFolder data_;
  fs::path path_;
  Bytes demo_;
  CheckRun sound_;
};

TEST_F(DamagedDemoTest, EveryCopyGivesTheSoundReportAnErrorOrTheWarning) {
  const std::vector<Damage> damages = Damages();
  ASSERT_GT(damages.size(), 300u);
  std::array<std::size_t, kOutcomes> counts{};
  std::size_t changed_where_pages_show_it = 0;
  std::size_t tried = 0;
  // Under Windows (and Wine) each read of a table starts a process that
  // costs far more than here: every eighth copy, spread over every kind.
  const std::size_t stride = platform::IsWindows() ? 8 : 1;
  for (std::size_t i = 0; i < damages.size(); i += stride) {
    const Damage& damage = damages[i];
    ++tried;
    SCOPED_TRACE(damage.what);
    Bytes bytes = demo_;
    damage.apply(bytes);
    WriteFileBytes(path_, bytes);
    const CheckRun run = Check();
    const Outcome outcome = Classify(run);
    ++counts[static_cast<std::size_t>(outcome)];
    if (outcome == Outcome::kChanged && damage.pages_show_it) ++changed_where_pages_show_it;
    if (damage.pages_show_it) {
      EXPECT_TRUE(outcome == Outcome::kSoundReport || outcome == Outcome::kFailed)
          << OutcomeName(outcome) << "\nstatus " << run.status << "\n"
          << run.out << run.err;
    } else {
      EXPECT_TRUE(outcome != Outcome::kChanged && outcome != Outcome::kOtherError)
          << OutcomeName(outcome) << "\nstatus " << run.status << "\n"
          << run.out << run.err;
    }
  }
  // The figures, for the record of the test run.
  std::cout << "damaged copies: " << tried;
  for (std::size_t o = 0; o < kOutcomes; ++o)
    std::cout << "; " << OutcomeName(static_cast<Outcome>(o)) << ": " << counts[o];
  std::cout << "; changed where the pages show the damage: " << changed_where_pages_show_it << "\n";
  EXPECT_EQ(counts[static_cast<std::size_t>(Outcome::kChanged)], 0u);
  EXPECT_EQ(counts[static_cast<std::size_t>(Outcome::kOtherError)], 0u);
}

}  // namespace
}  // namespace arrevance::test_support
