// RekindedJetFile shows a Jet file with some of its columns read as another
// kind: a Text column as a Decimal, a Large Number or a Date/Time Extended,
// its text taken as what the reader gives for that kind (a Large Number's
// text as its integer). So a database written with the Jet writer, which
// writes none of those kinds, can carry them through the engine and the
// data-access routines.
#ifndef ARREVANCE_TESTS_ANALYSIS_REKINDED_JET_FILE_H_
#define ARREVANCE_TESTS_ANALYSIS_REKINDED_JET_FILE_H_

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "jet/jet_file.h"

namespace arrevance::test_support {

struct Rekinding {
  std::string table;
  std::string column;
  jet::ColumnKind kind;  // kDecimal, kBigInt or kDateTimeExtended
  std::string type_name;
};

class RekindedJetFile final : public jet::JetFile {
 public:
  // Throws std::invalid_argument when a rekinding names no column.
  RekindedJetFile(std::unique_ptr<jet::JetFile> file, const std::vector<Rekinding>& rekindings);

  void ReadRows(std::size_t table, std::span<const std::size_t> columns, jet::RowSink& sink) override;

 private:
  std::unique_ptr<jet::JetFile> file_;
};

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_ANALYSIS_REKINDED_JET_FILE_H_
