// JetFormat: where things are in the pages of one version of the Jet file
// format. Jet 3 (Access 97) has 2 KB pages, one-byte column counts and
// names in the database's code page; Jet 4 (Access 2000-2003) and ACE
// (.accdb, Access 2007 and later) have 4 KB pages, two-byte counts and
// UTF-16 names. Offsets are bytes from the start of a page, of a table
// definition or of one column's entry in it, as the names say.
#ifndef ARREVANCE_JET_JET_FORMAT_H_
#define ARREVANCE_JET_JET_FORMAT_H_

#include <cstddef>
#include <cstdint>

#include "jet/wire_coding.h"

namespace arrevance::jet {

struct JetFormat {
  bool jet3 = false;
  std::size_t page_size = 4096;

  // Data pages: the row count, followed by one 16-bit offset per row.
  unsigned data_row_count = 12;

  // Table definitions.
  unsigned def_row_count = 16;
  unsigned def_var_columns = 43;
  unsigned def_columns = 45;
  unsigned def_real_indexes = 51;
  unsigned def_usage_map = 55;
  unsigned def_free_map = 59;
  unsigned def_first_index = 63;  // the real indexes' entries, then the columns'
  unsigned real_index_entry = 12;
  unsigned name_length_bytes = 2;  // before each column name

  // One column's entry.
  unsigned column_entry = 25;
  unsigned col_type = 0;
  unsigned col_number = 5;
  unsigned col_var_number = 7;
  unsigned col_precision = 11;
  unsigned col_scale = 12;
  unsigned col_flags = 15;
  unsigned col_fixed_offset = 21;
  unsigned col_size = 23;
};

// Page types (a page's first byte).
inline constexpr unsigned char kDataPage = 0x01;
inline constexpr unsigned char kDefinitionPage = 0x02;
inline constexpr unsigned char kUsageBitmapPage = 0x05;

// Column flags.
inline constexpr unsigned char kFixedLengthColumn = 0x01;

const JetFormat& Jet3Format();
const JetFormat& Jet4Format();

// Little-endian fields: Get16, Get32, Get64 (wire_coding.h).

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_JET_FORMAT_H_
