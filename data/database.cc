/*
 * Opens a Jet file through an isolated reader, runs statements on it and hands their rows to
 * callers as cursors. StartDatabase puts an OpenDatabase on the SharedDatabase; CreateSet prepares
 * and executes a statement and wraps its results in an OpenSet, which the cursor routines then
 * test, advance and release. Opening, testing, moving and closing run inside Trapped or TrappedOn,
 * which turn an exception into a report and a flag, whereas field reads throw ProgramError to the
 * caller. On a worker's view nothing is trapped, so its failures propagate.
 */
#include "data/database.h"

#include <cassert>
#include <chrono>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>

#include "base/file_exists.h"
#include "base/program_error.h"
#include "data/open_database.h"
#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "platform/system.h"
#include "reader/isolated_jet_file.h"
#include "sql/case_fold.h"
#include "sql/syntax/lexer.h"
#include "sql/text_comparison.h"

namespace arrevance {
namespace {

constexpr const char* kFileNotFoundMessage = "Unable to open Ostrelle database - file not found";

// Throws the hook's error as an EngineFailure, so an injected failure takes the same path as one
// from the engine. It must be called inside the trapped body; outside it the exception would
// escape the routine.
void AskHook(const SharedDatabase::FaultHook& hook, std::string_view label) {
  if (!hook) return;
  if (std::optional<DataError> error = hook(label)) throw EngineFailure(std::move(*error));
}

// Runs body, reporting any failure under label (a change of the file held
// by holder instead, when it holds them). Returns whether it failed.
// plain_words, when given, is read once body has failed: the line the
// report adds after the engine's message.
template <typename Body>
bool Trapped(ErrorReporter& reporter, std::string_view label, Body&& body, int silent_number = 0,
             SharedDatabase* holder = nullptr, const std::string* plain_words = nullptr) {
  DataError error;
  try {
    body();
    return false;
  } catch (const EngineFailure& failure) {
    error = failure.error();
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler has to stand before the general one.
    error = MakeEngineError(EngineErrorCode::kOutOfMemory);
  } catch (const std::exception& e) {
    error = MakeEngineError(EngineErrorCode::kUnexpected, {e.what()});
  }
  // While changes are held, a changed file is noted instead of reported, because ReadOneState will
  // run the whole reading again. The result is still true, so the caller does not go on as if body
  // had finished.
  if (holder != nullptr && holder->holding_changes() &&
      error.number == EngineErrorNumber(EngineErrorCode::kDatabaseChanging)) {
    holder->NoteHeldChange();
    return true;
  }
  // A silent_number of 0 silences nothing. A matching number drops only the report; the caller
  // still learns of the failure.
  if (silent_number == 0 || error.number != silent_number) {
    reporter.ReportDataError(label, error,
                             plain_words != nullptr ? std::string_view(*plain_words) : std::string_view());
  }
  return true;
}

// Trapped for a routine of set: a worker's set traps nothing, so that its
// failure goes to whoever does the work again.
template <typename Body>
bool TrappedOn(const OpenSet& set, std::string_view label, Body&& body, int silent_number = 0) {
  if (!set.trapped()) {
    body();
    return false;
  }
  return Trapped(set.reporter(), label, std::forward<Body>(body), silent_number);
}

}  // namespace

SharedDatabase::SharedDatabase(ErrorReporter& reporter) : reporter_(reporter) {}
// Defined here and not in the header, which only declares WorkerScratch: unique_ptr needs the
// complete type to destroy it. RecordSet's special members below are here for the same reason,
// with OpenSet.
SharedDatabase::~SharedDatabase() = default;

std::unique_ptr<SharedDatabase> SharedDatabase::WorkerView(const SharedDatabase& shared) {
  assert(shared.IsOpen());
  auto view = std::make_unique<SharedDatabase>(shared.reporter_);
  view->database_ = shared.database_;
  view->worker_scratch_ = std::make_unique<WorkerScratch>();
  return view;
}

RecordSet::RecordSet() = default;
RecordSet::~RecordSet() = default;
RecordSet::RecordSet(RecordSet&& other) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&& other) noexcept = default;
void RecordSet::Release() { set_.reset(); }
void RecordSet::Reset(std::unique_ptr<OpenSet> set) { set_ = std::move(set); }

std::shared_ptr<OpenDatabase> OpenDatabaseFile(const std::string& path) {
  // Read in a process of its own, one for the catalog and every table: a
  // damaged file ends the reader, not us.
  auto isolation = std::make_unique<jet::IsolationRecord>();
  std::unique_ptr<jet::JetFile> file = jet::OpenIsolated(path, {}, isolation.get());
  return std::make_shared<OpenDatabase>(std::move(file), std::move(isolation));
}

sql::ResultSet RunStatement(const std::shared_ptr<OpenDatabase>& database, std::string_view statement,
                            ReadObserver* observer) {
  sql::Engine::Options options;
  options.read_observer = observer;
  sql::ResultSet results = database->engine().Execute(PrepareStatement(statement), options);
  // The results hold on to the database, so a set still open is not left without its tables when
  // Close or a restart drops the shared pointer.
  results.set_owner(database);
  return results;
}

const platform::ReadOnlyFile* DatabaseFileHandle(const SharedDatabase& database) {
  if (!database.IsOpen()) return nullptr;
  return database.database()->engine().file().Handle();
}

std::string StartFailurePlainWords(const std::string& path, int error_number) {
  if (error_number == EngineErrorNumber(EngineErrorCode::kNotValidPassword)) {
    return path + " is protected by a password; Arrevance cannot check it.";
  }
  // The error_code overloads report trouble without throwing. This matters because StartDatabase
  // calls this from a catch handler, where a new exception would take the place of the engine's
  // failure.
  std::error_code error;
  const std::filesystem::path file = platform::PathFromUtf8(path);
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (error || !std::filesystem::exists(status)) return {};
  if (std::filesystem::is_directory(status)) return path + " is a folder, not a database file.";
  if (!std::filesystem::is_regular_file(status)) return path + " is a device, not a database file.";
  // Asked last, once the path is known to be a regular file. On failure file_size returns the
  // largest uintmax_t, so an unreadable size is not taken for an empty file.
  if (std::filesystem::file_size(file, error) == 0 && !error) return path + " is an empty file, not a database.";
  return {};
}

bool StartDatabase(SharedDatabase& database, const std::string& path) {
  // Declared outside the body because Trapped reads it after the body has thrown. It stays empty
  // when the failure comes before the open, from the hook or the file search.
  std::string plain_words;
  const bool failed = Trapped(
      database.reporter(), "Start ADO",
      [&] {
        AskHook(database.fault_hook(), "Start ADO");
        const FileSearch search = SearchForFile(path);
        if (search == FileSearch::kSearchFailed) throw EngineFailure(EngineErrorCode::kInvalidPath, {path});
        if (search == FileSearch::kNotFound) database.reporter().messages().ShowMessage(kFileNotFoundMessage);
        try {
          // The new database is set only after the open has succeeded, so a failed restart leaves
          // the earlier one in place and IsOpen() can still be true.
          database.set_database(OpenDatabaseFile(path));
        } catch (const EngineFailure& failure) {
          // The engine's message, and what it means for this file.
          plain_words = StartFailurePlainWords(path, failure.error().number);
          throw;
        }
      },
      0, nullptr, &plain_words);
  return !failed;
}

bool HasTable(const SharedDatabase& database, std::string_view name) {
  if (!database.IsOpen()) return false;
  const std::string folded = FoldLetterCase(name);
  for (const jet::TableInfo& table : database.database()->engine().file().tables()) {
    if (FoldLetterCase(table.name) == folded) return true;
  }
  return false;
}

bool RestartForAnotherTry(SharedDatabase& database, const std::string& path, int tries_so_far) {
  constexpr auto kPause = std::chrono::milliseconds(250);
  // Waits 250 ms after the first try and 500 ms after the second; with kOneStateTries at 3,
  // ReadOneState asks for no third wait.
  std::this_thread::sleep_for(kPause * tries_so_far);
  return StartDatabase(database, path);
}

void CreateSet(SharedDatabase& database, RecordSet& handle, std::string_view statement,
               SetMode /*mode: the engine only reads*/) {
  // A view runs the statement without the hook, the observer or Trapped, so every exception
  // reaches the worker's caller. The false given to OpenSet marks the set as untrapped, which
  // makes TrappedOn let later cursor failures through as well.
  if (WorkerScratch* scratch = database.worker_scratch(); scratch != nullptr) {
    std::optional<sql::ResultSet> results = database.database()->engine().ExecuteWithoutChanges(
        PrepareStatement(statement), sql::Engine::Options{}, scratch->literals);
    if (!results) throw NotAnsweredHere();
    results->set_owner(database.database());
    handle.Reset(std::make_unique<OpenSet>(std::move(*results), database.reporter(), database.fault_hook(), false));
    return;
  }
  // Only this routine passes a holder to Trapped, so only a failed statement can be noted as a
  // held change; the cursor routines never note one.
  Trapped(
      database.reporter(), "Data Create Set",
      [&] {
        AskHook(database.fault_hook(), "Data Create Set");
        if (!database.database()) throw EngineFailure(EngineErrorCode::kNoDatabase);
        sql::ResultSet results = RunStatement(database.database(), statement, database.read_observer());
        // The handle is changed last. If the statement fails, a reused handle still holds its
        // former set, and a loop over it would walk the old rows.
        handle.Reset(std::make_unique<OpenSet>(std::move(results), database.reporter(), database.fault_hook()));
      },
      0, &database);
}

bool IsSetEmpty(RecordSet& handle) {
  OpenSet* set = handle.set();
  if (set == nullptr || set->broken()) return true;
  bool empty = true;
  const bool failed = TrappedOn(
      *set, "Data Is Empty",
      [&] {
        AskHook(set->hook(), "Data Is Empty");
        // Counts the rows of the whole set, not those left after the cursor, so a set with rows is
        // not empty even at its end.
        empty = set->results().row_count() == 0;
      },
      EngineErrorNumber(EngineErrorCode::kObjectClosed));
  // Breaks the set for the silent error too, so later calls of the cursor routines stop at their
  // first check and report nothing more.
  if (failed) set->Break();
  return failed || empty;
}

bool IsSetAtEnd(RecordSet& handle) {
  OpenSet* set = handle.set();
  if (set == nullptr || set->broken()) return true;
  const bool failed = TrappedOn(*set, "Data EOF", [&] { AskHook(set->hook(), "Data EOF"); });
  // Break has to come before AtEnd is read, so that a failure trapped just now already answers
  // true.
  if (failed) set->Break();
  return set->AtEnd();
}

void MoveToNext(RecordSet& handle) {
  OpenSet* set = handle.set();
  if (set == nullptr || set->broken()) return;
  const bool failed = TrappedOn(*set, "Move Next", [&] {
    AskHook(set->hook(), "Move Next");
    // Moving on from the end is a failure, so a loop must ask IsSetAtEnd first. With two rows, two
    // moves succeed and a third is reported and breaks the set.
    if (set->AtEnd()) throw EngineFailure(EngineErrorCode::kNoCurrentRecord);
    set->Advance();
  });
  if (failed) set->Break();
}

bool CursorFailed(const RecordSet& handle) { return handle.set() != nullptr && handle.set()->broken(); }

bool HasField(const RecordSet& handle, std::string_view field_name) {
  return handle.set() != nullptr && handle.set()->results().FindColumn(field_name).has_value();
}

std::optional<std::size_t> RowCount(const RecordSet& handle) {
  if (handle.set() == nullptr) return std::nullopt;
  return handle.set()->results().row_count();
}

std::optional<std::uint64_t> RecordedRowCount(const SharedDatabase& database, std::string_view table) {
  if (!database.IsOpen()) return std::nullopt;
  for (const jet::TableInfo& info : database.database()->engine().file().tables()) {
    if (sql::EqualIgnoringCase(info.name, table)) return info.declared_rows;
  }
  return std::nullopt;
}

void CloseSet(RecordSet& handle) {
  OpenSet* set = handle.set();
  if (set == nullptr) return;
  // A broken set is not skipped here, so it can be closed as well. If the close fails the handle
  // keeps its set until Release, Reset or destruction frees it.
  const bool failed = TrappedOn(*set, "Data Close", [&] { AskHook(set->hook(), "Data Close"); });
  if (!failed) handle.Release();
}

FieldPosition FindField(const RecordSet& handle, std::string_view field_name) {
  const OpenSet* set = handle.set();
  if (set == nullptr) return {};
  return FieldPosition(set, set->results().FindColumn(field_name));
}

Value FieldValue(const RecordSet& handle, const FieldPosition& field) {
  const OpenSet* set = handle.set();
  // A position is just a column number within one set; on another set the same number could name a
  // different column.
  assert(set == field.set_);
  if (set == nullptr) {
    throw MakeProgramError(EngineErrorCode::kObjectNotSet);
  }
  // The checks go from handle to name to row, so an unknown field asked for at the end gives 3265,
  // not 3021.
  if (!field.column_) throw MakeProgramError(EngineErrorCode::kItemNotFound);
  if (set->AtEnd()) throw MakeProgramError(EngineErrorCode::kNoCurrentRecord);
  try {
    return set->results().Get(set->position(), *field.column_);
  } catch (const EngineFailure& failure) {
    // A value the engine cannot decode: not trapped, as any field read.
    throw ProgramError(failure.error().number, failure.error().description);
  }
}

Value FieldValue(const RecordSet& handle, std::string_view field_name) {
  return FieldValue(handle, FindField(handle, field_name));
}

bool TableHasColumn(const SharedDatabase& database, std::string_view table, std::string_view column) {
  assert(database.IsOpen());
  for (const jet::TableInfo& info : database.database()->engine().file().tables()) {
    if (!sql::EqualIgnoringCase(info.name, table)) continue;
    for (const jet::ColumnInfo& candidate : info.columns) {
      if (sql::EqualIgnoringCase(candidate.name, column)) return true;
    }
    // The engine reads the first table of the name.
    return false;
  }
  return false;
}

std::optional<bool> TextsHeldWithin(const SharedDatabase& database, std::string_view table, std::string_view column,
                                    std::string_view within_table, std::string_view within_column) {
  if (!database.IsOpen()) return std::nullopt;
  return database.database()->engine().TextsHeldWithin(table, column, within_table, within_column);
}

QueryValueResult QueryValueRead(SharedDatabase& database, std::string_view expression, std::string_view table,
                                std::string_view condition) {
  std::string statement = "select ";
  // The pieces go in as they are: "Name", "Units" and "where Id = 7" give "select Name as result
  // from Units where Id = 7". A text value inside condition must have been through QuoteText
  // already.
  statement.append(expression).append(" as result from ").append(table).append(" ").append(condition);
  RecordSet local;
  CreateSet(database, local, statement, kSingleValue);
  QueryValueResult result;
  const bool empty = IsSetEmpty(local);
  // Read only after IsSetEmpty, whose own failure breaks the set. A failed CreateSet leaves local
  // absent, which counts as empty and as not read.
  result.read = local.set() != nullptr && !local.set()->broken();
  if (!empty) result.text = ValueText(ValueOrDefault(FieldValue(local, "result"), Value::Text("")));
  return result;
}

std::string QueryValue(SharedDatabase& database, std::string_view expression, std::string_view table,
                       std::string_view condition) {
  return QueryValueRead(database, expression, table, condition).text;
}

std::string PrepareStatement(std::string_view statement) {
  // Without either word anywhere there is nothing to replace.
  if (statement.find("true") == std::string_view::npos && statement.find("false") == std::string_view::npos) {
    return std::string(statement);
  }
  std::string out;
  out.reserve(statement.size());
  // What lies between the tokens (blanks) is kept as it is; so is every
  // token but the two words, and everything from a bad token on.
  std::size_t copied = 0;
  for (const sql::Token& token : sql::Tokenize(statement)) {
    if (token.kind == sql::TokenKind::kBad || token.kind == sql::TokenKind::kBadText ||
        token.kind == sql::TokenKind::kBadDate) {
      break;
    }
    // Appends the blanks before the token together with the token, so a word to replace is the
    // tail of out. In "a = true" the last token adds " true", whose final four characters then
    // become "-1", giving "a = -1".
    out.append(statement.substr(copied, token.end - copied));
    copied = token.end;
    // A word straight after a digit ("1true") is not a whole word.
    const char before = token.begin == 0 ? ' ' : statement[token.begin - 1];
    const bool whole_word = token.kind == sql::TokenKind::kWord && (before < '0' || before > '9');
    if (whole_word && token.raw == "false") {
      out.replace(out.size() - token.raw.size(), token.raw.size(), "0");
    } else if (whole_word && token.raw == "true") {
      out.replace(out.size() - token.raw.size(), token.raw.size(), "-1");
    }
  }
  // Adds what follows the last token copied: trailing blanks or, after a break, everything from
  // the blanks before the bad token on, so the engine meets that part unchanged.
  out.append(statement.substr(copied));
  return out;
}

std::string QuoteText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out.push_back(c);
    // A single apostrophe would end the literal early: "it's" becomes "it''s". The enclosing
    // apostrophes are left to the caller.
    if (c == '\'') out.push_back('\'');
  }
  return out;
}

}  // namespace arrevance
