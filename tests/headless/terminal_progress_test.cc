// The check's progress on a terminal: nothing for a check that ends within
// half a second; after that one line in the window's words, rewritten in
// place and erased before any message and at the end, so that the report
// and the messages are what they are without it.
#include "app/terminal_progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/headless.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/property_database.h"

namespace arrevance {
namespace {

using std::chrono::milliseconds;
using test_support::Day;
using test_support::PropertyDatabase;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kClear[] = "\r\x1b[K";

// A clock that moves by step at every reading.
class SteppingClock {
 public:
  explicit SteppingClock(milliseconds step) : step_(step) {}
  TerminalProgress::Clock clock() {
    return [this] {
      now_ += step_;
      return now_;
    };
  }
  void Advance(milliseconds by) { now_ += by; }

 private:
  milliseconds step_;
  std::chrono::steady_clock::time_point now_{};
};

CheckProgress Checking(std::size_t checked, std::size_t total) {
  CheckProgress progress;
  progress.phase = CheckPhase::kCheckingTenancies;
  progress.tenancies_checked = checked;
  progress.tenancies_total = total;
  return progress;
}

TEST(TerminalProgressTest, ShowsAfterHalfASecondRewritesInPlaceAndErases) {
  std::ostringstream terminal;
  SteppingClock clock(milliseconds(0));
  {
    TerminalProgress progress(terminal, clock.clock());
    clock.Advance(milliseconds(499));
    progress.OnProgress(Checking(64, 200));
    EXPECT_EQ(terminal.str(), "");  // not yet

    clock.Advance(milliseconds(1));
    progress.OnProgress(Checking(128, 200));
    EXPECT_EQ(terminal.str(), std::string(kClear) + "Checked 128 of 200 tenancies");

    clock.Advance(milliseconds(10));  // too soon to write again
    progress.OnProgress(Checking(192, 200));
    EXPECT_EQ(terminal.str(), std::string(kClear) + "Checked 128 of 200 tenancies");

    CheckProgress reading;
    reading.phase = CheckPhase::kReadingReceipts;
    reading.rows_read = 250;
    reading.rows_expected = 1000;
    clock.Advance(milliseconds(200));
    progress.OnProgress(reading);
    EXPECT_THAT(terminal.str(), EndsWith(std::string(kClear) + "Reading receipts: 25%"));

    progress.Erase();
    EXPECT_THAT(terminal.str(), EndsWith(std::string("Reading receipts: 25%") + kClear));
    progress.Erase();  // once only
    EXPECT_THAT(terminal.str(), Not(EndsWith(std::string(kClear) + kClear)));

    // Shown once, it comes back at the next notice, however soon.
    progress.OnProgress(Checking(200, 200));
    EXPECT_THAT(terminal.str(), EndsWith(std::string(kClear) + "Checked 200 of 200 tenancies"));
  }
  // Ending erases it.
  EXPECT_THAT(terminal.str(), EndsWith(std::string("Checked 200 of 200 tenancies") + kClear));
}

TEST(TerminalProgressTest, TableThatPassesItsClaimIsNearlyDoneNotPast) {
  std::ostringstream terminal;
  SteppingClock clock(milliseconds(1000));
  TerminalProgress progress(terminal, clock.clock());
  CheckProgress reading;
  reading.phase = CheckPhase::kReadingRentPeriods;
  reading.rows_read = 1500;
  reading.rows_expected = 1000;
  progress.OnProgress(reading);
  EXPECT_EQ(terminal.str(), std::string(kClear) + "Reading rent periods: 100%");
}

class HeadlessProgressTest : public test_support::HeadlessFixture {
 protected:
  PropertyDatabase Database() {
    PropertyDatabase db;
    db.RentGroup("RENT").Group("SVC", true);
    db.Tenancy("T1").Period("T1", Day(0), "100", "0", "100", "0").Receipt("T1", "RENT", "100");
    db.Tenancy("T2").Period("T2", Day(0), "120", "0", "0", "0").Receipt("T2", "RENT", "24.5");
    return db;
  }
};

// A slow check (each reading of the clock a second later): the progress is
// on the error stream, erased at the end; the report is untouched.
TEST_F(HeadlessProgressTest, SlowCheckShowsItsProgressAndErasesIt) {
  SteppingClock clock(milliseconds(1000));
  TerminalProgress progress(err_, clock.clock());
  EXPECT_EQ(
      RunHeadlessCheck(Write(Database()).string(), Streams(), Setting(), ReportFormat::kText, CheckExtras{}, &progress),
      kExitVariancesListed);
  EXPECT_EQ(out_.str(), "T2 will change from 120 owing to 95.5 owing.\n");
  const std::string err = err_.str();
  EXPECT_THAT(err, StartsWith(std::string(kClear) + "Reading the rent group"));
  EXPECT_THAT(err, HasSubstr(std::string(kClear) + "Checked 0 of 2 tenancies"));
  EXPECT_THAT(err, EndsWith(kClear));
  EXPECT_EQ(err.find('\n'), std::string::npos);
}

TEST_F(HeadlessProgressTest, QuickCheckShowsNothing) {
  SteppingClock clock(milliseconds(0));
  TerminalProgress progress(err_, clock.clock());
  EXPECT_EQ(
      RunHeadlessCheck(Write(Database()).string(), Streams(), Setting(), ReportFormat::kText, CheckExtras{}, &progress),
      kExitVariancesListed);
  EXPECT_EQ(err_.str(), "");
}

// A message while the line is shown: the line is taken off first, so the
// message starts at the start of a line.
TEST_F(HeadlessProgressTest, MessagesAreWrittenOnAClearedLine) {
  PropertyDatabase db = Database();
  db.Without("tenancy");
  SteppingClock clock(milliseconds(1000));
  TerminalProgress progress(err_, clock.clock());
  EXPECT_EQ(RunHeadlessCheck(Write(db).string(), Streams(), Setting(), ReportFormat::kText, CheckExtras{}, &progress),
            kExitNotChecked);
  const std::string err = err_.str();
  const std::size_t report = err.find("General Errors...");
  ASSERT_NE(report, std::string::npos) << err;
  EXPECT_EQ(err.substr(report - 4, 4), kClear);
  EXPECT_THAT(err, HasSubstr("3078 - "));
}

}  // namespace
}  // namespace arrevance
