// ReadObserver hears how far the engine has got reading a table from the
// database file. The engine reads each table once, the first time a
// statement needs it, and on a large file those reads are most of a run:
// a display of progress listens so that it can say what is being read.
//
// The engine tells the observer after every rows_per_notice() rows of a
// table; a table with fewer rows is read without a word. What the observer
// does changes nothing of the read.
#ifndef ARREVANCE_SQL_READ_OBSERVER_H_
#define ARREVANCE_SQL_READ_OBSERVER_H_

#include <cstdint>
#include <string_view>

namespace arrevance {

class ReadObserver {
 public:
  // REQUIRES: rows_per_notice > 0.
  explicit ReadObserver(std::uint64_t rows_per_notice = kDefaultRowsPerNotice) : rows_per_notice_(rows_per_notice) {}
  virtual ~ReadObserver() = default;

  // rows of table have been read so far; expected is the number of rows its
  // definition claims (a hint only: 0 when not known, and rows may pass it).
  // Must not throw.
  virtual void OnRowsRead(std::string_view table, std::uint64_t rows, std::uint64_t expected) = 0;

  std::uint64_t rows_per_notice() const { return rows_per_notice_; }

  static constexpr std::uint64_t kDefaultRowsPerNotice = std::uint64_t{1} << 16;

 private:
  std::uint64_t rows_per_notice_;
};

}  // namespace arrevance

#endif  // ARREVANCE_SQL_READ_OBSERVER_H_
