// The tenancy pass: the variance check's tenancies checked on several
// threads give what the check on one thread gives (its checks, report,
// messages, progress and schedules, in order), the pass changes nothing of
// the engine and leaves to the check's loop whatever it cannot answer, and
// a failure part-way is the one thread's failure, reported once.
#include "analysis/tenancy_pass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/variance_check.h"
#include "base/program_error.h"
#include "data/open_database.h"
#include "jet/jet_file.h"
#include "tests/errors/log_test_support.h"
#include "tests/support/property_database.h"

namespace arrevance {
namespace {

using test_support::Day;
using test_support::kNull;
using test_support::PropertyDatabase;

// More open tenancies than the check takes to several threads, of every
// kind the check meets: differing or not, without periods or receipts, with
// Nulls, equal and unordered period dates, apostrophes, closed, a Null
// reference. fault, when given, is written as T0350's periods.
enum class Fault { kNone, kRecordedOwingOverflows, kCalculatedOwingOverflows };

PropertyDatabase ManyTenancies(Fault fault = Fault::kNone) {
  PropertyDatabase db;
  db.RentGroup("RENT").Group("RENT", false).Group("SVC", true).Group("DEP", false);
  unsigned seed = 12345;
  const auto next = [&seed](unsigned below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  for (int t = 0; t < 900; ++t) {
    std::string code = "T" + std::to_string(10000 + t).substr(1);
    if (t % 97 == 5) code += "'s";
    db.Tenancy(code, /*closed=*/t % 13 == 0);
    if (code == "T0350" && fault != Fault::kNone) {
      if (fault == Fault::kRecordedOwingOverflows) {
        // The rows' sum leaves Money's range; the recalculation does not.
        db.Period(code, Day(0), "900000000000000", "0", "-900000000000000", "0");
      } else {
        db.Period(code, Day(0), "900000000000000", "0", "0", "0")
            .Period(code, Day(31), "900000000000000", "0", "0", "0");
      }
      continue;
    }
    const unsigned periods = next(6);
    for (unsigned p = 0; p < periods; ++p) {
      // Out of order, and now and then on the same day as another.
      const int day = static_cast<int>((periods - p) * 31 - (next(4) == 0 ? 31 : 0));
      const std::string due = std::to_string(50 + next(100));
      const std::string extra = std::to_string(next(3) * 5);
      const std::string paid = next(5) == 0 ? "0" : due;
      if (next(40) == 0) {
        db.Period(code, kNull, ("-" + due).c_str(), extra.c_str(), paid.c_str(), "0");
      } else {
        db.Period(code, Day(day), due.c_str(), extra.c_str(), paid.c_str(), "0");
      }
    }
    for (unsigned r = next(4); r > 0; --r) {
      db.Receipt(code, next(3) == 0 ? "SVC" : "RENT", std::to_string(20 + next(200)).c_str());
    }
    if (next(9) == 0) db.Receipt(code, "DEP", "500");
  }
  db.Tenancy(kNull);
  db.Tenancy("T9999");
  return db;
}

// What an observer of the check hears, in order.
class Heard final : public ProgressObserver, public ScheduleObserver {
 public:
  void OnProgress(const CheckProgress& progress) override {
    progress_.push_back(std::to_string(static_cast<int>(progress.phase)) + "/" +
                        std::to_string(progress.tenancies_checked));
  }
  void OnTenancySchedule(const TenancyCheck& check, const RentSchedule& schedule) override {
    std::string line = check.reference + " " + check.stored.ToText() + " " + check.calculated.ToText() + ":";
    for (const RentPeriod& period : schedule.periods()) {
      line += " " + std::to_string(period.period_from.days) + "," + period.rent_due.ToText() + "," +
              period.paid.ToText() + "," + period.extra_charges_paid.ToText() + (period.credit ? "c" : "");
    }
    schedules_.push_back(line);
  }
  std::vector<std::string> progress_;
  std::vector<std::string> schedules_;
};

// One run of the check on a database of its own: what it gave and said.
struct CheckRun {
  std::vector<std::string> checks;  // reference, figures, periods
  std::string report;
  std::vector<std::string> messages;
  std::optional<std::string> failed_tenancy;  // the tenancy of a ProgramError
  Heard heard;
};

// The file is read in this process, not by the reader program, so that the
// test runs under ThreadSanitizer too (whose runtime the reader's
// confinement does not allow).
class TenancyPassTest : public ::testing::Test {
 protected:
  void Start(const PropertyDatabase& db) {
    database_.reset();
    reporter_.reset();
    messages_ = std::make_unique<test_support::RecordingSink>();
    reporter_ = std::make_unique<ErrorReporter>(*messages_, clock_, folder_.path());
    database_ = std::make_unique<SharedDatabase>(*reporter_);
    const std::filesystem::path file = db.WriteIn(folder_.path());
    database_->set_database(std::make_shared<OpenDatabase>(jet::JetFile::Open(file.string())));
  }
  SharedDatabase& database() { return *database_; }
  const std::vector<std::string>& messages() const { return messages_->messages; }

  // The check of db; on one thread when one_thread (a fault hook that never
  // fails keeps the check's order of one thread).
  void CheckOn(const PropertyDatabase& db, bool one_thread, CheckRun& run) {
    Start(db);
    if (one_thread) database().SetFaultHookForTesting([](std::string_view) { return std::nullopt; });
    AnalysisContext context;
    try {
      const VarianceCheckResult result = RunVarianceCheck(database(), context, &run.heard, &run.heard);
      for (const TenancyCheck& check : result.checks) run.checks.push_back(Line(check));
      run.report = result.report;
    } catch (const ProgramError& error) {
      run.failed_tenancy = error.tenancy();
    }
    run.messages = messages();
  }

  static std::string Line(const TenancyCheck& check) {
    return check.reference + " " + check.stored.ToText() + " " + check.calculated.ToText() + " " +
           std::to_string(check.period_count);
  }

  test_support::TempFolder folder_;
  test_support::ListClock clock_{{test_support::LocalInstant(2024, 6, 3, 9, 30, 0)}};
  std::unique_ptr<test_support::RecordingSink> messages_;
  std::unique_ptr<ErrorReporter> reporter_;
  std::unique_ptr<SharedDatabase> database_;
};

TEST_F(TenancyPassTest, ThePassGivesWhatOneThreadGives) {
  if (TenancyPassThreads() < 2) GTEST_SKIP() << "one usable processor: the check runs on one thread";
  for (const Fault fault : {Fault::kNone, Fault::kRecordedOwingOverflows, Fault::kCalculatedOwingOverflows}) {
    SCOPED_TRACE(static_cast<int>(fault));
    const PropertyDatabase db = ManyTenancies(fault);
    CheckRun alone;
    CheckOn(db, /*one_thread=*/true, alone);
    CheckRun passed;
    CheckOn(db, /*one_thread=*/false, passed);
    EXPECT_EQ(passed.checks, alone.checks);
    EXPECT_EQ(passed.report, alone.report);
    EXPECT_EQ(passed.messages, alone.messages);
    EXPECT_EQ(passed.failed_tenancy, alone.failed_tenancy);
    EXPECT_EQ(passed.heard.progress_, alone.heard.progress_);
    EXPECT_EQ(passed.heard.schedules_, alone.heard.schedules_);
    switch (fault) {
      case Fault::kNone:
        EXPECT_GT(alone.checks.size(), 800u);
        EXPECT_THAT(alone.report, ::testing::HasSubstr(" will change from "));
        EXPECT_TRUE(alone.messages.empty());
        break;
      case Fault::kRecordedOwingOverflows:
        // Reported once, by the loop; the run stops there.
        EXPECT_EQ(alone.messages.size(), 1u);
        EXPECT_THAT(alone.report, ::testing::HasSubstr("could not be completed"));
        break;
      case Fault::kCalculatedOwingOverflows: EXPECT_EQ(alone.failed_tenancy, "T0350"); break;
    }
  }
}

TEST_F(TenancyPassTest, ThePassChangesNothingAndAnswersOnlyWhatIsThere) {
  const PropertyDatabase db = ManyTenancies();
  Start(db);
  std::vector<std::string> references;
  for (int t = 1; t < 900; t += 7) references.push_back("T" + std::to_string(10000 + t).substr(1));
  references.push_back("nobody");
  AnalysisContext context;
  context.RentGroup = "RENT";
  context.PECGroups = "('xcvdfgsdfs','SVC')";

  // Nothing is read yet: the pass answers nothing, and reads nothing.
  std::vector<PassedTenancy> out;
  std::vector<RentSchedule> schedules;
  CheckTenancies(database(), context, references, 4, out, &schedules);
  ASSERT_EQ(out.size(), references.size());
  for (const PassedTenancy& tenancy : out) EXPECT_FALSE(tenancy.checked);
  EXPECT_TRUE(messages().empty());

  // Once the check has read and remembered all, the pass answers each as
  // the check's own loop does.
  database().SetFaultHookForTesting([](std::string_view) { return std::nullopt; });
  Heard heard;
  const VarianceCheckResult result = RunVarianceCheck(database(), context, nullptr, &heard);
  ASSERT_TRUE(result.completed());
  for (const unsigned threads : {1u, 3u}) {
    CheckTenancies(database(), context, references, threads, out, &schedules);
    ASSERT_EQ(schedules.size(), references.size());
    ASSERT_EQ(out.size(), references.size());
    for (std::size_t i = 0; i < references.size(); ++i) {
      SCOPED_TRACE(references[i]);
      ASSERT_TRUE(out[i].checked);
      RentSchedule schedule;
      TenancyCheck check;
      check.reference = references[i];
      ASSERT_TRUE(CheckTenancy(database(), context, schedule, check).read());
      EXPECT_EQ(Line(out[i].check), Line(check));
      Heard one;
      one.OnTenancySchedule(check, schedule);
      Heard passed;
      passed.OnTenancySchedule(out[i].check, schedules[i]);
      EXPECT_EQ(passed.schedules_, one.schedules_);
    }
  }
  EXPECT_EQ(Line(out.back().check), "nobody 0 0 0");
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace arrevance
