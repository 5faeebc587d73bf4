// A table's definition (TDEF): one or more pages of type 02, the first at
// the page the catalog names, each naming the next at byte 4; read as one
// run of bytes, the first page whole and each further page from byte 8. It
// holds the row count, the number of columns and of variable-length
// columns, the row pointers of the usage maps, one entry per real index,
// one entry per column (type, number, place in the row, size, flags,
// precision and scale), then the column names.
//
// Columns come in the order of their numbers, which is the order of the
// table's columns in Access; after a column was deleted the numbers have a
// gap, after one was inserted the numbers no longer follow the order of the
// entries or of the fixed fields in the row.
#ifndef ARREVANCE_JET_TABLE_DEFINITION_H_
#define ARREVANCE_JET_TABLE_DEFINITION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "jet/page_file.h"
#include "jet/row_cracker.h"
#include "jet/text_decoding.h"

namespace arrevance::jet {

// Jet's column type codes.
enum JetType : std::uint8_t {
  kJetBoolean = 0x01,
  kJetByte = 0x02,
  kJetInteger = 0x03,
  kJetLong = 0x04,
  kJetCurrency = 0x05,
  kJetSingle = 0x06,
  kJetDouble = 0x07,
  kJetDateTime = 0x08,
  kJetBinary = 0x09,
  kJetText = 0x0A,
  kJetOle = 0x0B,
  kJetMemo = 0x0C,
  kJetGuid = 0x0F,
  kJetNumeric = 0x10,
  kJetComplex = 0x12,
  kJetBigInt = 0x13,
  kJetDateTimeExtended = 0x14,
};

struct ColumnDefinition {
  std::string name;  // UTF-8
  std::uint8_t type = 0;
  unsigned precision = 0;  // of a Decimal
  unsigned scale = 0;      // of a Decimal
};

struct TableDefinition {
  std::uint32_t page = 0;  // where it starts; the owner of the table's data pages
  std::uint32_t declared_rows = 0;
  std::uint32_t usage_map = 0;            // row pointer
  std::vector<ColumnDefinition> columns;  // in column-number order
  TableLayout layout;                     // the same columns' places in a row
};

// Reads the definition starting on page. Jet 3 names are decoded with
// code_page. Throws EngineFailure 3049 naming table (as the catalog calls
// it) when a page is not a definition page or lies outside the file, the
// chain of pages loops, or a count, entry or name does not fit the bytes.
TableDefinition ReadTableDefinition(const PageFile& file, std::uint32_t page, CodePageDecoder& code_page,
                                    const std::string& table);

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_TABLE_DEFINITION_H_
