// SQLite as the history store uses it: one prepared statement with its
// parameters bound (never SQL text made from data) and its columns read, a
// statement run whole, and SQLite's result codes turned into the store's
// problems (history_store.h). Private to history/.
// Thread-safety: a Statement belongs to the thread of its connection.
#ifndef ARREVANCE_HISTORY_SQLITE_STATEMENT_H_
#define ARREVANCE_HISTORY_SQLITE_STATEMENT_H_

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "history/history_store.h"

namespace arrevance::history::sqlite {

inline StoreProblem ProblemOf(int code) {
  switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return StoreProblem::kNone;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return StoreProblem::kDamaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return StoreProblem::kLocked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return StoreProblem::kReadOnly;
    case SQLITE_FULL: return StoreProblem::kFull;
    case SQLITE_CANTOPEN: return StoreProblem::kUnavailable;
    default: return StoreProblem::kOther;
  }
}

inline StoreStatus Status(sqlite3* db, int code) {
  if (ProblemOf(code) == StoreProblem::kNone) return {};
  std::string detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return {ProblemOf(code), std::move(detail)};
}

// One prepared statement, finalized when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool prepared() const { return code_ == SQLITE_OK; }
  int code() const { return code_; }

  void Bind(int index, const std::string& text) {
    Keep(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  void Bind(int index, const std::optional<std::string>& text) {
    if (text) {
      Bind(index, *text);
    } else {
      Keep(sqlite3_bind_null(statement_, index));
    }
  }
  void Bind(int index, std::int64_t value) { Keep(sqlite3_bind_int64(statement_, index, value)); }

  // SQLITE_ROW, SQLITE_DONE or the failure (also one of an earlier bind).
  int Step() {
    if (code_ != SQLITE_OK) return code_;
    const int result = sqlite3_step(statement_);
    if (result != SQLITE_ROW && result != SQLITE_DONE) code_ = result;
    return result;
  }
  // Runs the statement to its end; SQLITE_DONE or the failure.
  int Run() {
    int result = Step();
    while (result == SQLITE_ROW) result = Step();
    return result;
  }
  // Ready for the next row of parameters.
  void Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) return {};
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
  }
  std::optional<std::string> OptionalText(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return Text(column);
  }
  std::int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

 private:
  void Keep(int code) {
    if (code != SQLITE_OK && code_ == SQLITE_OK) code_ = code;
  }

  sqlite3_stmt* statement_ = nullptr;
  int code_ = SQLITE_OK;
};

inline int Execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

}  // namespace arrevance::history::sqlite

#endif  // ARREVANCE_HISTORY_SQLITE_STATEMENT_H_
