// HistoryStore: the audit history, an SQLite database of the program's own
// (never the user's database, never beside it) that keeps every check
// (check_record.h). One connection per store; a record is written in one
// transaction, whole or not at all, and every value from outside reaches
// SQLite as a bound parameter, never as SQL text.
//
// The file's schema carries its version in PRAGMA user_version and is
// brought up to the program's by the migrations in history_store.cc, one
// transaction for all of them. The file is in WAL mode, so a reader never
// waits for a writer, and every connection waits up to its busy timeout for
// another's write, so that two checks at the same time both land.
//
// Thread-safety: a HistoryStore is used by one thread at a time; stores on
// the same file in other threads or processes are safe.
#ifndef ARREVANCE_HISTORY_HISTORY_STORE_H_
#define ARREVANCE_HISTORY_HISTORY_STORE_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/check_record.h"

struct sqlite3;

namespace arrevance::history {

// The schema version this program writes (PRAGMA user_version).
inline constexpr int kSchemaVersion = 1;

// What can keep the history from being read or written; every problem the
// store reports is one of these.
enum class StoreProblem {
  kNone,
  kDamaged,      // not an SQLite database, or a damaged one
  kNewerSchema,  // written by a newer program: left alone
  kLocked,       // another connection held it longer than the busy timeout
  kReadOnly,     // the file or its folder cannot be written
  kFull,         // the disk is full
  kUnavailable,  // its folder cannot be made, or the file cannot be opened
  kOther,        // anything else SQLite reports
};

struct [[nodiscard]] StoreStatus {
  StoreProblem problem = StoreProblem::kNone;
  std::string detail;  // SQLite's own words, or the schema version found

  bool ok() const { return problem == StoreProblem::kNone; }
};

enum class OpenMode {
  kRecord,  // made when missing (owner-only), brought to the current schema
  kRead,    // only read; a missing file is an empty history
};

struct StoreOptions {
  std::chrono::milliseconds busy_timeout{5000};
};

// One recorded check in a listing: the record without its variances,
// agreements and notes.
using CheckListing = CheckRecord;

class HistoryStore {
 public:
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // Opens the history at path. With kRecord, makes its folder (owner-only)
  // and the file when missing. On failure store is null and status says
  // why; a kDamaged file is left where it is (MoveAside moves it).
  struct Opened {
    std::unique_ptr<HistoryStore> store;
    StoreStatus status;
  };
  static Opened Open(const std::filesystem::path& path, OpenMode mode, const StoreOptions& options = {});

  const std::filesystem::path& path() const { return path_; }

  // Writes record in one transaction and sets its id.
  // REQUIRES: opened with kRecord; record.id == 0.
  StoreStatus Record(CheckRecord& record);

  // The recorded checks of the database at database_path (every database
  // when none), newest first, without their variances and notes.
  StoreStatus List(const std::optional<std::string>& database_path, std::vector<CheckListing>& out);

  // The check with id, whole; nullopt in found when there is none.
  StoreStatus Load(std::int64_t id, std::optional<CheckRecord>& found);

  // The newest completed check of the database at database_path recorded
  // before the check before_id (before any, when 0), whole.
  StoreStatus LastCompleted(const std::string& database_path, std::int64_t before_id,
                            std::optional<CheckRecord>& found);

 private:
  HistoryStore(std::filesystem::path path, sqlite3* db) : path_(std::move(path)), db_(db) {}

  std::filesystem::path path_;
  sqlite3* db_;
};

// Moves the damaged history at path aside, to path + ".damaged-" + stamp
// (another "-N" when that is taken), with its WAL and shared-memory files
// beside it under the same new name, so that SQLite's own tools still open
// it as it was. Never deletes or overwrites anything. The path it was
// moved to, or nullopt when it could not be moved.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, const std::string& stamp);

}  // namespace arrevance::history

#endif  // ARREVANCE_HISTORY_HISTORY_STORE_H_
