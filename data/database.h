// The shared database and its record sets: the routines through which all
// database work goes. The database file is opened once (StartDatabase) and
// read only; statements open record sets (CreateSet) that the caller walks
// with IsSetAtEnd, FieldValue and MoveToNext.
//
// The routines that open the database and open, test, move and close sets
// trap every failure inside them, report it through
// ErrorReporter::ReportDataError under their failure label and return a
// fixed fallback, so that callers test results and go on:
//
//   StartDatabase  "Start ADO"        false
//   CreateSet      "Data Create Set"  handle unchanged
//   IsSetEmpty     "Data Is Empty"    true (error 3704 is passed over silently)
//   IsSetAtEnd     "Data EOF"         true
//   MoveToNext     "Move Next"        none
//   CloseSet       "Data Close"       handle unchanged
//
// After a failure of IsSetEmpty, IsSetAtEnd or MoveToNext the set counts as
// at its end, so a loop over it stops; the failure is reported once.
//
// A whole reading of the database (a check and its notes) run through
// ReadOneState sees one state of the file: a statement that finds the file
// changed since the database was started makes the reading start again on
// the database started afresh, a few times, before that failure is reported.
//
// The database is never written or locked, whatever SetMode says, and no
// lock file is made beside it.
#ifndef ARREVANCE_DATA_DATABASE_H_
#define ARREVANCE_DATA_DATABASE_H_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "errors/data_error.h"
#include "errors/error_report.h"
#include "platform/read_only_file.h"
#include "sql/read_observer.h"
#include "sql/value.h"

namespace arrevance {

class OpenDatabase;    // data/open_database.h
class OpenSet;         // data/open_database.h
struct WorkerScratch;  // data/open_database.h
class RecordSet;

// What the routines of a worker's view of the database (WorkerView) throw
// for a statement they cannot answer without changing the engine: that
// part of the work is for the shared database itself.
class NotAnsweredHere : public std::exception {
 public:
  const char* what() const noexcept override { return "not answered without changing the engine"; }
};

// How a set is opened: DAO's open type and options. The engine reads only,
// so both are carried for the record and change nothing. The parameter is
// kept all the same: it is part of the data-access routines' contract (each
// caller says how it means to use its set, as the property-management
// application's own routines do), so a reader that could write would still
// be told when a caller asks for read-only.
struct SetMode {
  std::int16_t open_type;
  std::int16_t options;
};
inline constexpr SetMode kForwardOnlyReadOnly{8, 4};  // dbOpenForwardOnly, dbReadOnly
inline constexpr SetMode kSingleValue{2, 3};          // dbOpenDynaset, dbDenyWrite + dbDenyRead

// The one open database of the process and the engine that reads it.
//
// Thread-safety: used from one thread. A worker thread of a parallel pass
// uses a view of its own (WorkerView), and any number of views may be used
// at once while no thread uses the database itself.
class SharedDatabase {
 public:
  // reporter must outlive the database.
  explicit SharedDatabase(ErrorReporter& reporter);
  ~SharedDatabase();
  SharedDatabase(const SharedDatabase&) = delete;
  SharedDatabase& operator=(const SharedDatabase&) = delete;

  // A view of the started database for one worker thread of a parallel
  // pass. Its statements are answered as the database's own would be, but
  // only where that changes nothing of the engine
  // (sql::Engine::ExecuteWithoutChanges): CreateSet throws NotAnsweredHere
  // for any other. Nothing is trapped or reported through it: a failure of
  // any routine propagates to its caller, who does that work again on the
  // database itself, where failures are trapped and reported as ever. It has
  // no fault hook, no read observer and holds no changes.
  // REQUIRES: shared is open. shared's engine stays open while the view is
  // used, and does not change: no thread uses shared meanwhile.
  static std::unique_ptr<SharedDatabase> WorkerView(const SharedDatabase& shared);
  // The view's own scratch; null for the database itself.
  WorkerScratch* worker_scratch() const { return worker_scratch_.get(); }

  ErrorReporter& reporter() { return reporter_; }
  bool IsOpen() const { return database_ != nullptr; }

  // Test seam: when set, each trapped routine first asks the hook with its
  // failure label and, if it answers an error, fails with that error.
  using FaultHook = std::function<std::optional<DataError>(std::string_view label)>;
  void SetFaultHookForTesting(FaultHook hook) { fault_hook_ = std::move(hook); }
  const FaultHook& fault_hook() const { return fault_hook_; }

  // Hears how far the tables that statements need are read from the file
  // (none: nobody). observer must outlive its use here.
  void SetReadObserver(ReadObserver* observer) { read_observer_ = observer; }
  ReadObserver* read_observer() const { return read_observer_; }

  // The open database (null before a successful StartDatabase).
  const std::shared_ptr<OpenDatabase>& database() const { return database_; }
  void set_database(std::shared_ptr<OpenDatabase> database) { database_ = std::move(database); }
  // Lets the open database go: its reader is stopped and the tables read
  // are freed (once no set holds them). IsOpen() is false afterwards.
  void Close() { database_.reset(); }

  // While changes are held (ReadOneState), a statement that fails because
  // the file is being changed (3197) is not reported; the failure is noted
  // for TakeHeldChange instead.
  void HoldChanges(bool hold) { holding_changes_ = hold; }
  bool holding_changes() const { return holding_changes_; }
  void NoteHeldChange() { held_change_ = true; }
  // Whether a change was held since the last call.
  bool TakeHeldChange() { return std::exchange(held_change_, false); }

 private:
  ErrorReporter& reporter_;
  std::shared_ptr<OpenDatabase> database_;
  std::unique_ptr<WorkerScratch> worker_scratch_;  // a worker's view only
  FaultHook fault_hook_;
  ReadObserver* read_observer_ = nullptr;
  bool holding_changes_ = false;
  bool held_change_ = false;
};

// Tries of one reading by ReadOneState, in all.
inline constexpr int kOneStateTries = 3;

// Starts database from path again for the next try of a reading, after a
// pause that grows with the try's number; false (the failure reported) when
// it cannot be started.
bool RestartForAnotherTry(SharedDatabase& database, const std::string& path, int tries_so_far);

// Runs read, a whole reading of the database (a check and its notes, say),
// so that all it reads comes from one state of the file. While tries remain,
// a statement of it that finds the file changed since the database was
// started fails without being reported, and once read has returned it runs
// again on the database started afresh from path, up to kOneStateTries
// times in all; a failure of the last try is reported as any other. Returns
// the last try's result.
// REQUIRES: database was started from path.
template <typename Read>
auto ReadOneState(SharedDatabase& database, const std::string& path, Read&& read) -> decltype(read()) {
  for (int tries = 1;; ++tries) {
    const bool last = tries == kOneStateTries;
    database.HoldChanges(!last);
    (void)database.TakeHeldChange();
    auto result = read();
    database.HoldChanges(false);
    if (!database.TakeHeldChange() || last || !RestartForAnotherTry(database, path, tries)) return result;
  }
}

// A handle that is absent or holds one open record set. Assigning another
// set to it, or destroying it, releases the set it held.
class RecordSet {
 public:
  RecordSet();
  ~RecordSet();
  RecordSet(RecordSet&& other) noexcept;
  RecordSet& operator=(RecordSet&& other) noexcept;
  RecordSet(const RecordSet&) = delete;
  RecordSet& operator=(const RecordSet&) = delete;

  bool IsAbsent() const { return set_ == nullptr; }
  // Releases the set, if any (not the same as CloseSet: nothing can fail).
  void Release();

  OpenSet* set() const { return set_.get(); }
  // Releases the set held and takes set instead.
  void Reset(std::unique_ptr<OpenSet> set);

 private:
  std::unique_ptr<OpenSet> set_;
};

// Opens the database file at path, read-only, as the shared database. When
// no file exists at path (base/file_exists.h) it first shows "Unable to
// open Ostrelle database - file not found", then still tries, and so reports
// the failed open too. A path that cannot be searched is reported (3044)
// without that message.
// A failed open says, after the engine's message, what it means for the file
// in plain words (StartFailurePlainWords).
bool StartDatabase(SharedDatabase& database, const std::string& path);

// The read-only handle the started database is read through (never a
// second open of its path), or null when the database is not open or its
// file keeps none. It lives as long as the database stays open.
const platform::ReadOnlyFile* DatabaseFileHandle(const SharedDatabase& database);
// The line a failed open of path with error_number adds to the engine's
// message: a file protected by a password (3031), a folder, a device or an
// empty file said as such; the empty text for any other.
std::string StartFailurePlainWords(const std::string& path, int error_number);

// Whether the open database has a user table of that name, compared as the
// engine compares names; false when none is open.
[[nodiscard]] bool HasTable(const SharedDatabase& database, std::string_view name);

// Runs PrepareStatement(statement) and puts the resulting set on handle.
void CreateSet(SharedDatabase& database, RecordSet& handle, std::string_view statement, SetMode mode);

// True when the handle is absent or its set has no rows.
bool IsSetEmpty(RecordSet& handle);
// True when the handle is absent or the cursor is past the last row.
bool IsSetAtEnd(RecordSet& handle);
// Moves the cursor to the next row.
void MoveToNext(RecordSet& handle);
// Closes the set and makes the handle absent; an absent handle is left alone.
void CloseSet(RecordSet& handle);
// True when a cursor operation on handle's set failed (and was reported):
// the set then counts as at its end although rows may be left unread.
[[nodiscard]] bool CursorFailed(const RecordSet& handle);
// Whether the handle's set has a field of that name (any letter case);
// false when the handle is absent. Asking never fails.
[[nodiscard]] bool HasField(const RecordSet& handle, std::string_view field_name);
// The number of rows of the handle's set; none when the handle is absent.
[[nodiscard]] std::optional<std::size_t> RowCount(const RecordSet& handle);

// The number of rows the definition of table (named in any letter case)
// records: 0 in a file that was not closed properly, and anything at all in
// a damaged one, so it is a hint to compare what was read with, never a
// count of rows. None when the database is not open or has no such table.
[[nodiscard]] std::optional<std::uint64_t> RecordedRowCount(const SharedDatabase& database, std::string_view table);

// The value of the named field (any letter case) on the current row. Not
// trapped: an unknown name throws ProgramError 3265 "Item not found in this
// collection."; no current row (at the end, or after a cursor failure)
// ProgramError 3021 "No current record."; an absent handle ProgramError 91
// "Object variable or With block variable not set"; a value that is not
// Null in a column the engine cannot decode ProgramError 3259.
Value FieldValue(const RecordSet& handle, std::string_view field_name);

// A field of one set, found by name once (FindField) for reading on every
// row of that set: a cursor that reads the same few fields of each row then
// compares no names per row. Thread-safety: a plain value, used where the
// set it was found on is.
class FieldPosition {
 public:
  FieldPosition() = default;

 private:
  friend FieldPosition FindField(const RecordSet& handle, std::string_view field_name);
  friend Value FieldValue(const RecordSet& handle, const FieldPosition& field);
  FieldPosition(const OpenSet* set, std::optional<std::size_t> column) : set_(set), column_(column) {}

  const OpenSet* set_ = nullptr;  // the set it was found in (for the REQUIRES below)
  std::optional<std::size_t> column_;
};

// The field of that name (any letter case) of the handle's set, as
// FieldValue(handle, field_name) finds it. Asking never fails: a name the
// set does not have, or an absent handle, fails only when the field is read.
[[nodiscard]] FieldPosition FindField(const RecordSet& handle, std::string_view field_name);

// FieldValue(handle, field_name) for the field found by FindField(handle,
// field_name), with the same failures.
// REQUIRES: field was found on the set handle holds now (or on the absent
// handle, for a handle still absent).
Value FieldValue(const RecordSet& handle, const FieldPosition& field);

// Whether the database has a table called table with a column called column
// (names compared as the engine compares them), from the file's catalog:
// nothing is read or reported, so a caller can ask before it names a column
// that only some databases have.
// REQUIRES: database has been started.
[[nodiscard]] bool TableHasColumn(const SharedDatabase& database, std::string_view table, std::string_view column);

// Whether every text that column holds in table (Null left out) equals, as
// statements compare texts, one that within_column holds in within_table:
// whether "column not in (every text of within_column)" selects no row of
// table. Answered from the columns that statements have read already
// (sql::Engine::TextsHeldWithin): nothing is read, reported or changed, and
// nothing is answered when the database is not open or those columns have
// not been read; the caller then asks by a statement.
[[nodiscard]] std::optional<bool> TextsHeldWithin(const SharedDatabase& database, std::string_view table,
                                                  std::string_view column, std::string_view within_table,
                                                  std::string_view within_column);

// "select " + expression + " as result from " + table + " " + condition, run
// on a handle of its own in the single-value mode: the text of the first
// row's value, or the empty text when there is no row or the value is Null.
// A statement that fails gives the empty text too (after its report).
std::string QueryValue(SharedDatabase& database, std::string_view expression, std::string_view table,
                       std::string_view condition);

// What QueryValueRead gives: QueryValue's text, and whether the statement's
// set was read at all. read is false when the statement could not be opened
// or the set's cursor failed (the failure has been reported); text is then
// empty but is not the empty result of a set without rows.
struct [[nodiscard]] QueryValueResult {
  bool read = false;
  std::string text;
};

// QueryValue, telling a failed statement from one without rows.
QueryValueResult QueryValueRead(SharedDatabase& database, std::string_view expression, std::string_view table,
                                std::string_view condition);

// The statement with the whole words "false" and "true" (exact lower case)
// replaced by 0 and -1: the word tokens of the engine's lexer, so never
// inside a 'text' literal, a [bracketed name] or a #date#, nor after a bad
// token, where the engine stops too.
std::string PrepareStatement(std::string_view statement);

// The text with every apostrophe doubled, for use between apostrophes in a
// statement.
std::string QuoteText(std::string_view text);

}  // namespace arrevance

#endif  // ARREVANCE_DATA_DATABASE_H_
