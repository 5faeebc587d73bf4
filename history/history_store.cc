/*
 * Keeps checks in an SQLite file, one row for the check itself and child rows for its variances,
 * agreements and notes. Open prepares the connection, refuses a file of a newer schema and, for
 * recording, brings an older one up to date; reading creates no file and falls back to an empty
 * database in memory. Record writes a check in a single transaction, while List, Load and
 * LastCompleted turn rows back into records. SQLite result codes travel up through the helpers and
 * become a StoreStatus at the edge. MoveAside works on file names alone, so the store must be
 * closed before it is called.
 */
#include "history/history_store.h"

#include <sqlite3.h>

#include <cassert>
#include <system_error>
#include <utility>

#include "history/sqlite_statement.h"
#include "platform/system.h"

namespace arrevance::history {

namespace {

using sqlite::Execute;
using sqlite::Statement;
using sqlite::Status;

// The migrations: kMigrations[v] brings a file of schema version v to
// v + 1. Version 0 is a new, empty file. Never edit a shipped step; add one.
constexpr const char* kMigrations[] = {
    // 1: the checks, their variances, agreements and notes.
    R"sql(
CREATE TABLE checks (
  id                 INTEGER PRIMARY KEY,
  checked_at_utc     TEXT NOT NULL,
  checked_at_local   TEXT NOT NULL,
  program_version    TEXT NOT NULL,
  database_path      TEXT NOT NULL,
  database_chosen_by TEXT NOT NULL CHECK (database_chosen_by IN ('named', 'settings')),
  file_size          INTEGER,
  file_modified_utc  TEXT,
  file_sha256        TEXT,
  completed          INTEGER NOT NULL CHECK (completed IN (0, 1)),
  failure            TEXT NOT NULL DEFAULT '',
  tenancies_checked  INTEGER NOT NULL DEFAULT 0,
  variance_count     INTEGER NOT NULL DEFAULT 0,
  recorded_total     TEXT,
  calculated_total   TEXT
);
CREATE INDEX checks_by_database ON checks (database_path, id);
CREATE TABLE variances (
  check_id   INTEGER NOT NULL REFERENCES checks (id) ON DELETE CASCADE,
  position   INTEGER NOT NULL,
  reference  TEXT NOT NULL,
  recorded   TEXT NOT NULL,
  calculated TEXT NOT NULL,
  PRIMARY KEY (check_id, position)
);
CREATE TABLE agreements (
  check_id  INTEGER NOT NULL REFERENCES checks (id) ON DELETE CASCADE,
  reference TEXT NOT NULL,
  amount    TEXT NOT NULL,
  PRIMARY KEY (check_id, reference)
);
CREATE TABLE notes (
  check_id INTEGER NOT NULL REFERENCES checks (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  text     TEXT NOT NULL,
  PRIMARY KEY (check_id, position)
);
)sql",
};
// Adding a step without raising kSchemaVersion, or the reverse, does not compile.
static_assert(std::size(kMigrations) == kSchemaVersion);

// The schema version of the open file; the failure when it cannot be read
// (a file that is not SQLite fails here).
int ReadVersion(sqlite3* db, int& version) {
  Statement statement(db, "PRAGMA user_version");
  // A statement that gives no row yet reports SQLITE_OK is turned into an error, so that the
  // caller does not go on with a version that was never read.
  if (statement.Step() != SQLITE_ROW) return statement.code() == SQLITE_OK ? SQLITE_ERROR : statement.code();
  version = static_cast<int>(statement.Integer(0));
  // The schema itself is read too, so that a damaged one is found now.
  Statement schema(db, "SELECT count(*) FROM sqlite_schema");
  if (schema.Step() != SQLITE_ROW) return schema.code() == SQLITE_OK ? SQLITE_ERROR : schema.code();
  return SQLITE_OK;
}

// Brings the file to kSchemaVersion in one transaction, unless another
// connection has done so meanwhile.
StoreStatus Migrate(sqlite3* db) {
  // IMMEDIATE takes the write lock before the version is read. With a plain BEGIN two programs
  // could both read version 0 and both try to create the tables.
  int code = Execute(db, "BEGIN IMMEDIATE");
  if (code != SQLITE_OK) return Status(db, code);
  int version = 0;
  code = ReadVersion(db, version);
  // Open has ruled this out already, but a newer program may have upgraded the file between that
  // reading and the lock.
  if (code == SQLITE_OK && version > kSchemaVersion) {
    Execute(db, "ROLLBACK");
    return {StoreProblem::kNewerSchema, std::to_string(version)};
  }
  // Starts at the version found: 0 runs kMigrations[0], while a file already at kSchemaVersion
  // runs no step and the transaction commits unchanged.
  for (int v = version; code == SQLITE_OK && v < kSchemaVersion; ++v) code = Execute(db, kMigrations[v]);
  if (code == SQLITE_OK && version < kSchemaVersion) {
    code = Execute(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  }
  if (code == SQLITE_OK) code = Execute(db, "COMMIT");
  if (code != SQLITE_OK) {
    // The status is made before the ROLLBACK, since a further call on the connection replaces its
    // last error.
    StoreStatus status = Status(db, code);
    Execute(db, "ROLLBACK");
    return status;
  }
  return {};
}

// These words must match the CHECK on database_chosen_by, or the insert fails, and the word that
// ReadCheckRow compares with.
const char* ChoiceText(DatabaseChoice choice) { return choice == DatabaseChoice::kNamed ? "named" : "settings"; }

// ReadCheckRow reads these columns by position, id at 0 to calculated_total at 14, so the two must
// change together.
constexpr const char* kCheckColumns =
    "id, checked_at_utc, checked_at_local, program_version, database_path, database_chosen_by, file_size, "
    "file_modified_utc, file_sha256, completed, failure, tenancies_checked, variance_count, recorded_total, "
    "calculated_total";

// Fills in what the checks table holds; the variances, agreements and notes stay empty until Load
// adds them.
CheckRecord ReadCheckRow(const Statement& row) {
  CheckRecord record;
  record.id = row.Integer(0);
  record.checked_at_utc = row.Text(1);
  record.checked_at_local = row.Text(2);
  record.program_version = row.Text(3);
  record.database_path = row.Text(4);
  record.chosen_by = row.Text(5) == "settings" ? DatabaseChoice::kSettings : DatabaseChoice::kNamed;
  // NULL stays absent, so an unknown size is not mistaken for an empty file.
  if (!row.IsNull(6)) record.file_size = static_cast<std::uint64_t>(row.Integer(6));
  record.file_modified_utc = row.OptionalText(7);
  record.file_sha256 = row.OptionalText(8);
  record.completed = row.Integer(9) != 0;
  record.failure = row.Text(10);
  record.tenancies_checked = static_cast<std::uint64_t>(row.Integer(11));
  record.variance_count = static_cast<std::uint64_t>(row.Integer(12));
  record.recorded_total = row.OptionalText(13);
  record.calculated_total = row.OptionalText(14);
  return record;
}

// Runs inside the transaction that Record opens; on an early return the rows already inserted are
// left for Record to roll back. Success is SQLITE_DONE here, not SQLITE_OK.
int RecordRows(sqlite3* db, CheckRecord& record) {
  {
    // The id is left out so that SQLite gives the next one above the largest in the table. List
    // and LastCompleted take a higher id to mean a later check.
    Statement insert(db,
                     "INSERT INTO checks (checked_at_utc, checked_at_local, program_version, database_path, "
                     "database_chosen_by, file_size, file_modified_utc, file_sha256, completed, failure, "
                     "tenancies_checked, variance_count, recorded_total, calculated_total) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    insert.Bind(1, record.checked_at_utc);
    insert.Bind(2, record.checked_at_local);
    insert.Bind(3, record.program_version);
    insert.Bind(4, record.database_path);
    insert.Bind(5, std::string(ChoiceText(record.chosen_by)));
    if (record.file_size) {
      insert.Bind(6, static_cast<std::int64_t>(*record.file_size));
    } else {
      // An absent size goes in as an empty optional, so that the column holds NULL and not 0.
      insert.Bind(6, std::optional<std::string>());
    }
    insert.Bind(7, record.file_modified_utc);
    insert.Bind(8, record.file_sha256);
    insert.Bind(9, std::int64_t{record.completed ? 1 : 0});
    insert.Bind(10, record.failure);
    insert.Bind(11, static_cast<std::int64_t>(record.tenancies_checked));
    insert.Bind(12, static_cast<std::int64_t>(record.variance_count));
    insert.Bind(13, record.recorded_total);
    insert.Bind(14, record.calculated_total);
    if (const int code = insert.Run(); code != SQLITE_DONE) return code;
  }
  // Fetched now, because the inserts into the child tables change the last row id.
  const std::int64_t id = sqlite3_last_insert_rowid(db);
  {
    Statement insert(db,
                     "INSERT INTO variances (check_id, position, reference, recorded, calculated) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)");
    for (std::size_t i = 0; i < record.variances.size(); ++i) {
      const RecordedVariance& variance = record.variances[i];
      insert.Bind(1, id);
      // Positions count from 0 and let Load return the variances in their original order.
      insert.Bind(2, static_cast<std::int64_t>(i));
      insert.Bind(3, variance.reference);
      insert.Bind(4, variance.recorded);
      insert.Bind(5, variance.calculated);
      if (const int code = insert.Run(); code != SQLITE_DONE) return code;
      // A statement that has been run must be reset before SQLite accepts new bindings; one
      // prepared statement then serves all the rows.
      insert.Reset();
    }
  }
  {
    // There is no position here: the key is the check and the reference, so a repeated reference
    // fails the whole record.
    Statement insert(db, "INSERT INTO agreements (check_id, reference, amount) VALUES (?1, ?2, ?3)");
    for (const RecordedAgreement& agreement : record.agreements) {
      insert.Bind(1, id);
      insert.Bind(2, agreement.reference);
      insert.Bind(3, agreement.amount);
      if (const int code = insert.Run(); code != SQLITE_DONE) return code;
      insert.Reset();
    }
  }
  {
    Statement insert(db, "INSERT INTO notes (check_id, position, text) VALUES (?1, ?2, ?3)");
    for (std::size_t i = 0; i < record.notes.size(); ++i) {
      insert.Bind(1, id);
      insert.Bind(2, static_cast<std::int64_t>(i));
      insert.Bind(3, record.notes[i]);
      if (const int code = insert.Run(); code != SQLITE_DONE) return code;
      insert.Reset();
    }
  }
  record.id = id;
  return SQLITE_DONE;
}

}  // namespace

// SQLite accepts a null handle here, so a store made over a failed open needs no special case.
HistoryStore::~HistoryStore() { sqlite3_close_v2(db_); }

HistoryStore::Opened HistoryStore::Open(const std::filesystem::path& path, OpenMode mode, const StoreOptions& options) {
  std::error_code error;
  if (mode == OpenMode::kRead && !std::filesystem::exists(path, error)) {
    // Nothing recorded yet: an empty history, made in memory.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      // SQLite can hand back a connection even when opening fails: the status is taken from it
      // first, and then it is closed.
      StoreStatus status = Status(db, SQLITE_CANTOPEN);
      sqlite3_close_v2(db);
      return {nullptr, status};
    }
    std::unique_ptr<HistoryStore> store(new HistoryStore(path, db));
    // The tables are created in memory too, so that the queries find them and return no rows
    // instead of an error.
    if (StoreStatus status = Migrate(db); !status.ok()) return {nullptr, status};
    return {std::move(store), {}};
  }
  if (mode == OpenMode::kRecord) {
    if (!platform::MakePrivateFolders(path.parent_path())) {
      return {nullptr, {StoreProblem::kUnavailable, "its folder cannot be made"}};
    }
    // Made here, not by SQLite, so that it is the owner's alone from the
    // start; SQLite gives its WAL and shared-memory files the same access.
    if (!platform::MakePrivateFile(path)) return {nullptr, {StoreProblem::kReadOnly, "the file cannot be made"}};
  }
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE SQLite does not make the file itself. NOMUTEX leaves out SQLite's
  // own locking of the connection, so two threads must not use one store at the same time.
  const int flags = (mode == OpenMode::kRecord ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX |
                    SQLITE_OPEN_EXRESCODE;
  const std::string name = platform::Utf8FromPath(path);
  int code = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  // The store owns the connection before the code is looked at, so each return below closes it.
  std::unique_ptr<HistoryStore> store(new HistoryStore(path, db));
  if (code != SQLITE_OK) return {nullptr, Status(db, code)};
  // Set before the first read, so that the wait for another program's lock applies to that read as
  // well.
  sqlite3_busy_timeout(db, static_cast<int>(options.busy_timeout.count()));
  // No trigger or view of a file someone else made runs with more than it
  // needs; nothing may write the file past SQLite's own rules.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

  int version = 0;
  code = ReadVersion(db, version);
  // SQLite does not read the file when it opens it, so a file that is no database is first noticed
  // here.
  if (code != SQLITE_OK) return {nullptr, Status(db, code)};
  // Refused before the journal mode is set, which would write to the file.
  if (version > kSchemaVersion) return {nullptr, {StoreProblem::kNewerSchema, std::to_string(version)}};
  // SQLite keeps this setting for each connection; without it the REFERENCES and ON DELETE CASCADE
  // rules are not applied.
  code = Execute(db, "PRAGMA foreign_keys = ON");
  if (code != SQLITE_OK) return {nullptr, Status(db, code)};
  if (mode == OpenMode::kRead) {
    // An older file is read once a check has brought it up to date; until
    // then (no check recorded) it holds nothing this program reads.
    if (version < kSchemaVersion) {
      store.reset();
      // An empty path does not exist, so this call takes the in-memory branch above and goes no
      // deeper.
      return Open(std::filesystem::path(), OpenMode::kRead, options);
    }
    return {std::move(store), {}};
  }
  {
    Statement journal(db, "PRAGMA journal_mode = WAL");
    if (journal.Step() != SQLITE_ROW) return {nullptr, Status(db, journal.code())};
    if (journal.Text(0) != "wal") return {nullptr, {StoreProblem::kOther, "WAL mode cannot be had"}};
  }
  // In WAL mode FULL syncs the log at each commit, so a recorded check outlasts a power cut;
  // NORMAL could lose the latest ones.
  code = Execute(db, "PRAGMA synchronous = FULL");
  if (code != SQLITE_OK) return {nullptr, Status(db, code)};
  if (version < kSchemaVersion) {
    // The version read above was read without a lock; Migrate reads it again under one.
    if (StoreStatus status = Migrate(db); !status.ok()) return {nullptr, status};
  }
  return {std::move(store), {}};
}

StoreStatus HistoryStore::Record(CheckRecord& record) {
  assert(record.id == 0);
  // Takes the write lock at the start, so that waiting for another writer happens here and not
  // between the inserts.
  int code = Execute(db_, "BEGIN IMMEDIATE");
  if (code != SQLITE_OK) return Status(db_, code);
  code = RecordRows(db_, record);
  if (code == SQLITE_DONE) code = Execute(db_, "COMMIT");
  if (code != SQLITE_OK && code != SQLITE_DONE) {
    StoreStatus status = Status(db_, code);
    Execute(db_, "ROLLBACK");
    // RecordRows may have set the id before COMMIT failed. Putting it back to 0 marks the record
    // as not stored and lets the caller pass it to Record again.
    record.id = 0;
    return status;
  }
  return {};
}

StoreStatus HistoryStore::List(const std::optional<std::string>& database_path, std::vector<CheckListing>& out) {
  out.clear();
  // Only fixed text is joined here; the path is bound as a parameter. The index on database_path
  // and id serves both the filter and the order.
  const std::string sql = std::string("SELECT ") + kCheckColumns + " FROM checks" +
                          (database_path ? " WHERE database_path = ?1" : "") + " ORDER BY id DESC";
  Statement select(db_, sql.c_str());
  if (database_path) select.Bind(1, *database_path);
  int code = select.Step();
  for (; code == SQLITE_ROW; code = select.Step()) out.push_back(ReadCheckRow(select));
  // The loop ends with SQLITE_DONE or an error. After an error out keeps the rows read until then,
  // so the status must be looked at first.
  return Status(db_, code);
}

// found is set at the very end, so a failure part of the way leaves it empty and not half filled.
StoreStatus HistoryStore::Load(std::int64_t id, std::optional<CheckRecord>& found) {
  found.reset();
  const std::string sql = std::string("SELECT ") + kCheckColumns + " FROM checks WHERE id = ?1";
  Statement select(db_, sql.c_str());
  select.Bind(1, id);
  int code = select.Step();
  // An unknown id ends in SQLITE_DONE, which gives an ok status with found empty. Otherwise select
  // stays on its row until the return, which holds SQLite's read transaction open, so the child
  // rows come from the same state of the file.
  if (code != SQLITE_ROW) return Status(db_, code);
  CheckRecord record = ReadCheckRow(select);

  Statement variances(db_,
                      "SELECT reference, recorded, calculated FROM variances WHERE check_id = ?1 "
                      "ORDER BY position");
  variances.Bind(1, id);
  for (code = variances.Step(); code == SQLITE_ROW; code = variances.Step()) {
    record.variances.push_back({variances.Text(0), variances.Text(1), variances.Text(2)});
  }
  if (code != SQLITE_DONE) return Status(db_, code);
  Statement agreements(db_, "SELECT reference, amount FROM agreements WHERE check_id = ?1 ORDER BY reference");
  agreements.Bind(1, id);
  for (code = agreements.Step(); code == SQLITE_ROW; code = agreements.Step()) {
    record.agreements.push_back({agreements.Text(0), agreements.Text(1)});
  }
  if (code != SQLITE_DONE) return Status(db_, code);
  Statement notes(db_, "SELECT text FROM notes WHERE check_id = ?1 ORDER BY position");
  notes.Bind(1, id);
  for (code = notes.Step(); code == SQLITE_ROW; code = notes.Step()) record.notes.push_back(notes.Text(0));
  if (code != SQLITE_DONE) return Status(db_, code);
  found = std::move(record);
  return {};
}

StoreStatus HistoryStore::LastCompleted(const std::string& database_path, std::int64_t before_id,
                                        std::optional<CheckRecord>& found) {
  found.reset();
  // Failed checks are passed over. With completed checks 3, 5 and 8, a before_id of 0 finds 8 and
  // a before_id of 8 finds 5.
  Statement select(db_,
                   "SELECT id FROM checks WHERE database_path = ?1 AND completed = 1 AND (?2 = 0 OR id < ?2) "
                   "ORDER BY id DESC LIMIT 1");
  select.Bind(1, database_path);
  select.Bind(2, before_id);
  const int code = select.Step();
  // Having no such check is not a fault: the status is ok and found stays empty.
  if (code == SQLITE_DONE) return {};
  if (code != SQLITE_ROW) return Status(db_, code);
  return Load(select.Integer(0), found);
}

// Tries up to 99 names: history.sqlite3.damaged-20261219-073319 first, then the same with -2 and
// so on, for files moved within the same second. Gives nullopt when none is free or the rename
// fails.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, const std::string& stamp) {
  std::error_code error;
  std::filesystem::path target;
  for (int n = 1; n < 100; ++n) {
    std::filesystem::path candidate = path;
    candidate += ".damaged-" + stamp + (n == 1 ? "" : "-" + std::to_string(n));
    bool taken = false;
    // All three names must be free, or the moved database could end up beside the log of another
    // one.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::path with = candidate;
      with += suffix;
      // symlink_status looks at the link itself, so a link that leads nowhere also counts as
      // taken.
      if (std::filesystem::exists(std::filesystem::symlink_status(with, error))) taken = true;
    }
    if (!taken) {
      target = candidate;
      break;
    }
  }
  // The name may have been taken since the test, so the rename must not replace anything. The main
  // file goes first: if it cannot be moved, its companions stay with it.
  if (target.empty() || !platform::RenameWithoutReplacing(path, target)) return std::nullopt;
  // SQLite finds these files by the database's name. They follow the old database because the log
  // may hold commits not yet copied into it, and because a new database at path must not meet a
  // foreign log.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path from = path;
    from += suffix;
    std::filesystem::path to = target;
    to += suffix;
    if (std::filesystem::exists(std::filesystem::symlink_status(from, error))) {
      (void)platform::RenameWithoutReplacing(from, to);
    }
  }
  return target;
}

}  // namespace arrevance::history
