// What the history's tests share: a check record with every field set, the
// text of a file's bytes, and one statement run on a history file through
// SQLite itself (as another program would).
#ifndef ARREVANCE_TESTS_HISTORY_HISTORY_TEST_SUPPORT_H_
#define ARREVANCE_TESTS_HISTORY_HISTORY_TEST_SUPPORT_H_

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "history/check_record.h"

namespace arrevance::test_support {

inline history::CheckRecord FullRecord(const std::string& database_path) {
  history::CheckRecord record;
  record.checked_at_utc = "2026-11-19T08:30:00Z";
  record.checked_at_local = "2026-11-19 09:30:00";
  record.program_version = "0.1.0";
  record.database_path = database_path;
  record.chosen_by = history::DatabaseChoice::kSettings;
  record.file_size = 290816;
  record.file_modified_utc = "2026-11-18T17:00:00Z";
  record.file_sha256 = std::string(64, 'a');
  record.completed = true;
  record.tenancies_checked = 3;
  record.variance_count = 2;
  record.recorded_total = "220";
  record.calculated_total = "195.5";
  record.variances = {{"T1", "120", "95.5"}, {"O'Brien \"Flat\"\r\n2 \xC3\xA9", "-0.0001", "0"}};
  record.agreements = {{"T9", "40"}};
  record.notes = {"T3: 2 receipts but no rent periods.", "'); DROP TABLE checks; --"};
  return record;
}

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A connection of another program to the file.
class OtherConnection {
 public:
  explicit OtherConnection(const std::filesystem::path& path) {
    sqlite3_open_v2(path.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  }
  ~OtherConnection() { sqlite3_close_v2(db_); }
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;

  // The result code of sql.
  int Execute(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  // The first column of the first row of sql, as text ("" when none).
  std::string Value(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_HISTORY_HISTORY_TEST_SUPPORT_H_
