// OpenDatabase is the shared database's open file with its engine; OpenSet
// is an open record set: a statement's result and a cursor on it. Both are
// the inside of SharedDatabase and RecordSet (database.h).
//
// Thread-safety: an OpenDatabase is shared by the database and its workers'
// views, which reach its engine only through ExecuteWithoutChanges; an
// OpenSet and a WorkerScratch belong to the one thread that made them.
#ifndef ARREVANCE_DATA_OPEN_DATABASE_H_
#define ARREVANCE_DATA_OPEN_DATABASE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "data/database.h"
#include "reader/isolated_jet_file.h"
#include "sql/engine.h"
#include "sql/result_set.h"

namespace arrevance {

class OpenDatabase {
 public:
  // isolation, when given, is what the file's reads through the reader went
  // through (reader/isolated_jet_file.h).
  explicit OpenDatabase(std::unique_ptr<jet::JetFile> file, std::unique_ptr<jet::IsolationRecord> isolation = nullptr)
      : isolation_(std::move(isolation)), engine_(std::move(file)) {}
  sql::Engine& engine() { return engine_; }
  // Null for a file not read through the reader.
  const jet::IsolationRecord* isolation() const { return isolation_.get(); }

 private:
  std::unique_ptr<jet::IsolationRecord> isolation_;  // outlives the file, which writes to it
  sql::Engine engine_;
};

// Opens the database file at path read-only. Throws EngineFailure.
std::shared_ptr<OpenDatabase> OpenDatabaseFile(const std::string& path);

// Runs one statement as CreateSet does: PrepareStatement, then the engine,
// which tells observer (when not null) how far the tables it reads have got.
// The result keeps database alive. Throws EngineFailure.
sql::ResultSet RunStatement(const std::shared_ptr<OpenDatabase>& database, std::string_view statement,
                            ReadObserver* observer = nullptr);

// What a worker's view of the database keeps of its own: the scratch of
// its statements' literals.
struct WorkerScratch {
  sql::StatementLiterals literals;
};

class OpenSet {
 public:
  // trapped: whether its routines trap and report failures (not for a
  // worker's view, whose failures propagate).
  OpenSet(sql::ResultSet results, ErrorReporter& reporter, const SharedDatabase::FaultHook& hook, bool trapped = true)
      : results_(std::move(results)), reporter_(reporter), hook_(hook), trapped_(trapped) {}

  const sql::ResultSet& results() const { return results_; }
  std::size_t position() const { return position_; }
  bool AtEnd() const { return broken_ || position_ >= results_.row_count(); }
  bool broken() const { return broken_; }

  void Advance() { ++position_; }
  void Break() { broken_ = true; }

  ErrorReporter& reporter() const { return reporter_; }
  bool trapped() const { return trapped_; }
  const SharedDatabase::FaultHook& hook() const { return hook_; }

 private:
  sql::ResultSet results_;
  std::size_t position_ = 0;
  bool broken_ = false;  // a cursor operation failed: the set counts as at its end
  ErrorReporter& reporter_;
  const SharedDatabase::FaultHook& hook_;
  bool trapped_;
};

}  // namespace arrevance

#endif  // ARREVANCE_DATA_OPEN_DATABASE_H_
