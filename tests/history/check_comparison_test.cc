// Two checks of one database compared: each variance is new, resolved,
// changed or unchanged by its reference and figures, and the lines say so in
// the later check's order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "history/check_comparison.h"
#include "history/check_history.h"

namespace arrevance::history {
namespace {

using ::testing::ElementsAre;

// A completed check with the given variances, each a reference, the recorded figure and the
// calculated one as text. The time is the same for all records, and the comparison's heading shows
// it without the seconds. Without a digest the file counts as unknown.
CheckRecord Check(std::vector<RecordedVariance> variances, std::optional<std::string> sha = std::nullopt) {
  CheckRecord record;
  record.completed = true;
  record.checked_at_local = "2026-11-19 09:30:41";
  record.variances = std::move(variances);
  record.file_sha256 = std::move(sha);
  return record;
}

TEST(CheckComparisonTest, EachVarianceIsNewResolvedChangedOrUnchanged) {
  const CheckRecord earlier = Check({{"T1", "120", "95.5"},  // unchanged
                                     {"T2", "40", "10"},     // resolved
                                     {"T3", "100", "90"},    // changed: calculated
                                     {"T4", "50", "0"},      // changed: recorded
                                     {"t5", "1", "2"}});     // another letter case is another tenancy
  // T7 has the very figures of T1 and is still new, because the reference decides what is matched.
  // T4 stands before T3 here, the reverse of the earlier check, so the expected lines prove whose
  // order is followed.
  CheckRecord later = Check({{"T7", "120", "95.5"},          // new
                             {"T4", "55", "0"},
                             {"T3", "100", "80"},
                             {"T1", "120", "95.5"},
                             {"T5", "1", "2"}});
  // T2 has a figure at which it now agrees and t5 has none, which gives the two wordings of a
  // resolved variance.
  later.agreements = {{"T2", "40"}};
  const CheckComparison comparison = CompareChecks(earlier, later);
  EXPECT_EQ(comparison.added.size(), 2u);
  EXPECT_EQ(comparison.resolved.size(), 2u);
  EXPECT_EQ(comparison.changed.size(), 2u);
  EXPECT_EQ(comparison.unchanged, 1u);
  // Neither record has a digest here.
  EXPECT_FALSE(comparison.same_file);
  // The separator passed in applies to the figures shown: the stored "95.5" is printed as 95,5.
  EXPECT_THAT(ComparisonLines(comparison, ','),
              ElementsAre("Since the check of 2026-11-19 09:30: 2 new, 2 resolved, 2 changed, 1 unchanged.",
                          "New: T7 recorded 120, calculated 95,5", "New: T5 recorded 1, calculated 2",
                          "Resolved: T2 (recorded and calculated now agree at 40)",
                          "Resolved: t5 (no longer listed: it agrees now, or is no longer an open tenancy)",
                          "Changed: T4 recorded 55, calculated 0 (was recorded 50, calculated 0)",
                          "Changed: T3 recorded 100, calculated 80 (was recorded 100, calculated 90)"));
}

// The last row matters most: two empty optionals compare equal in C++, so a plain == on the
// digests would call two unknown files the same.
TEST(CheckComparisonTest, TheSameFileIsSaidOnlyWhenBothDigestsAreKnownAndEqual) {
  const std::string a(64, 'a');
  const std::string b(64, 'b');
  const struct {
    std::optional<std::string> earlier, later;
    bool same;
  } cases[] = {{a, a, true}, {a, b, false}, {std::nullopt, a, false}, {std::nullopt, std::nullopt, false}};
  for (const auto& c : cases) {
    const CheckComparison comparison = CompareChecks(Check({}, c.earlier), Check({}, c.later));
    EXPECT_EQ(comparison.same_file, c.same);
    // With no variances on either side only the heading line is left, and the same file adds a
    // second line after it.
    EXPECT_EQ(ComparisonLines(comparison).size(), c.same ? 2u : 1u);
  }
  EXPECT_EQ(ComparisonLines(CompareChecks(Check({}, a), Check({}, a)))[1],
            "The file is unchanged since then (same SHA-256).");
}

TEST(CheckComparisonTest, AgreementsAreTheEarlierVariancesThatAgreeNow) {
  const CheckRecord earlier = Check({{"T1", "120", "95.5"}, {"T2", "40", "10"}, {"T3", "1", "0"}});
  // Only T2 qualifies: it was listed earlier and its two figures are now equal. The agreement
  // carries the present figure, 12.25, and neither of the earlier ones, 40 and 10.
  const std::vector<TenancyCheck> now = {
      {"T1", Money::FromText("120", '.'), Money::FromText("95.5", '.'), 1},  // still differs
      {"T2", Money::FromText("12.25", '.'), Money::FromText("12.25", '.'), 1},
      {"T4", Money::FromText("0", '.'), Money::FromText("0", '.'), 1},  // agreed before too
  };
  // T3 is no longer an open tenancy: it has no figure now.
  EXPECT_THAT(AgreementsSince(earlier, now), ElementsAre(RecordedAgreement{"T2", "12.25"}));
}

}  // namespace
}  // namespace arrevance::history
