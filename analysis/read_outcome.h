// What reading the database came to for the check and its explanations:
// everything was read, or one of the check's tables could not be (its
// statement did not open, or its cursor failed part-way). The data-access
// routines have reported the failure when the outcome says so; the outcome
// only tells the caller which table, so that it never takes a part-read
// table for the whole. The results are [[nodiscard]]: a read whose outcome
// is dropped is a read whose failure goes unseen.
#ifndef ARREVANCE_ANALYSIS_READ_OUTCOME_H_
#define ARREVANCE_ANALYSIS_READ_OUTCOME_H_

#include <cassert>
#include <optional>
#include <string_view>
#include <utility>

namespace arrevance {

// The tables the check reads.
enum class CheckTable { kOptions, kGlcodes, kTenancy, kRentPeriods, kRevenues };

// The table's name as the database and the statements write it: "options",
// "glcodes", "tenancy", "rent_periods" or "revenues".
constexpr std::string_view TableName(CheckTable table) {
  switch (table) {
    case CheckTable::kOptions: return "options";
    case CheckTable::kGlcodes: return "glcodes";
    case CheckTable::kTenancy: return "tenancy";
    case CheckTable::kRentPeriods: return "rent_periods";
    case CheckTable::kRevenues: return "revenues";
  }
  return {};
}

// The check's table called name, compared without regard to letter case as
// the engine compares names; nothing for any other table.
std::optional<CheckTable> CheckTableNamed(std::string_view name);

class [[nodiscard]] ReadOutcome {
 public:
  static ReadOutcome Read() { return ReadOutcome(std::nullopt); }
  static ReadOutcome Unread(CheckTable table) { return ReadOutcome(table); }

  bool read() const { return !unread_.has_value(); }
  // REQUIRES: !read()
  CheckTable unread_table() const {
    assert(!read());
    return *unread_;
  }

  friend bool operator==(const ReadOutcome&, const ReadOutcome&) = default;

 private:
  explicit ReadOutcome(std::optional<CheckTable> unread) : unread_(unread) {}

  std::optional<CheckTable> unread_;
};

// A value read from the database, or the outcome of a read that failed.
template <typename T>
class [[nodiscard]] ReadValue {
 public:
  ReadValue(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor): a read value
  // REQUIRES: !unread.read()
  ReadValue(ReadOutcome unread) : outcome_(unread) {  // NOLINT(google-explicit-constructor): a failed read
    assert(!unread.read());
  }

  const ReadOutcome& outcome() const { return outcome_; }
  bool read() const { return outcome_.read(); }
  // REQUIRES: read()
  const T& value() const {
    assert(read());
    return *value_;
  }

 private:
  ReadOutcome outcome_ = ReadOutcome::Read();
  std::optional<T> value_;
};

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_READ_OUTCOME_H_
