// MemoryJetFile is a JetFile whose tables live in memory: columns of any
// kind the reader has (Decimal, Large Number and Date/Time Extended among
// them) with fields given as the reader would give them. It lets the engine
// and the data-access routines be tested on kinds that no written file
// holds yet, without a reader in between.
#ifndef ARREVANCE_TESTS_DATA_MEMORY_JET_FILE_H_
#define ARREVANCE_TESTS_DATA_MEMORY_JET_FILE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "jet/jet_file.h"

namespace arrevance::test_support {

// One field as the reader gives it (jet::Field, owning its text).
struct MemoryField {
  bool null = true;
  std::int64_t integer = 0;
  double number = 0;
  std::string text;
};

inline const MemoryField kNullField{};
inline MemoryField WholeField(std::int64_t integer) { return {false, integer, 0, {}}; }
inline MemoryField NumberField(double number) { return {false, 0, number, {}}; }
inline MemoryField TextField(std::string text) { return {false, 0, 0, std::move(text)}; }

struct MemoryColumn {
  std::string name;
  jet::ColumnKind kind = jet::ColumnKind::kLong;
  std::string type_name;  // for messages
};

struct MemoryTable {
  std::string name;
  std::vector<MemoryColumn> columns;
  std::vector<std::vector<MemoryField>> rows;  // a field per column
};

class MemoryJetFile final : public jet::JetFile {
 public:
  // REQUIRES: every row has a field per column.
  explicit MemoryJetFile(std::vector<MemoryTable> tables, std::string path = "memory.mdb");

  void ReadRows(std::size_t table, std::span<const std::size_t> columns, jet::RowSink& sink) override;

  // How many times tables were read.
  int reads() const { return reads_; }

 private:
  std::vector<MemoryTable> tables_;
  int reads_ = 0;
};

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_DATA_MEMORY_JET_FILE_H_
