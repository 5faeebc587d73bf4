// CheckRecord: one check as the audit history keeps it, the whole of what a
// later reader needs to say what the check found and on which exact file:
// when it ran, by which program, the database (its absolute path, how it was
// chosen, its size, modification time and SHA-256), the summary's figures,
// every variance and the notes on the data; or, for a check that could not
// be completed, the message saying why.
//
// Amounts are kept as the Money text rule writes them with '.' (exact, and
// readable with any SQLite tool). Times are UTC in ISO 8601
// ("2026-12-19T06:33:19Z") beside the local time as the user was shown it
// ("2026-12-19 07:33:19").
#ifndef ARREVANCE_HISTORY_CHECK_RECORD_H_
#define ARREVANCE_HISTORY_CHECK_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace arrevance::history {

// How the checked database was chosen.
enum class DatabaseChoice { kNamed, kSettings };

// One tenancy's two figures, as text ('.' decimal separator).
struct RecordedVariance {
  std::string reference;
  std::string recorded;
  std::string calculated;

  bool operator==(const RecordedVariance&) const = default;
};

// A tenancy that differed at the database's previous completed check and
// agrees at this one, and the figure both now give: what "resolved" says.
struct RecordedAgreement {
  std::string reference;
  std::string amount;

  bool operator==(const RecordedAgreement&) const = default;
};

struct CheckRecord {
  std::int64_t id = 0;  // given by the store; 0 before it is recorded

  std::string checked_at_utc;    // "YYYY-MM-DDTHH:MM:SSZ"
  std::string checked_at_local;  // "YYYY-MM-DD HH:MM:SS"
  std::string program_version;

  std::string database_path;  // absolute
  DatabaseChoice chosen_by = DatabaseChoice::kNamed;
  std::optional<std::uint64_t> file_size;
  std::optional<std::string> file_modified_utc;  // as checked_at_utc
  std::optional<std::string> file_sha256;        // 64 lower-case hex digits

  bool completed = false;
  std::string failure;  // when not completed: the message of the check

  // The summary's figures (completed checks); a total that left the range
  // of Money is absent.
  std::uint64_t tenancies_checked = 0;
  std::uint64_t variance_count = 0;
  std::optional<std::string> recorded_total;
  std::optional<std::string> calculated_total;

  std::vector<RecordedVariance> variances;  // in the report's order
  std::vector<RecordedAgreement> agreements;
  std::vector<std::string> notes;

  bool operator==(const CheckRecord&) const = default;
};

}  // namespace arrevance::history

#endif  // ARREVANCE_HISTORY_CHECK_RECORD_H_
