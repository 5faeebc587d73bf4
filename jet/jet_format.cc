/*
 * Hands out two shared layouts, each built on first use; Jet 4 is simply the struct's default
 * member values.
 */
#include "jet/jet_format.h"

namespace arrevance::jet {

const JetFormat& Jet4Format() {
  static const JetFormat kFormat;
  return kFormat;
}

const JetFormat& Jet3Format() {
  static const JetFormat kFormat = [] {
    // Every member is overridden below: one left out would silently keep its Jet 4 value and
    // misplace reads in Jet 3 pages.
    JetFormat f;
    f.jet3 = true;
    f.page_size = 2048;
    f.data_row_count = 8;
    f.def_row_count = 12;
    f.def_var_columns = 23;
    f.def_columns = 25;
    f.def_real_indexes = 31;
    f.def_usage_map = 35;
    f.def_free_map = 39;
    f.def_first_index = 43;
    f.real_index_entry = 8;
    f.name_length_bytes = 1;
    f.column_entry = 18;
    f.col_type = 0;
    f.col_number = 1;
    f.col_var_number = 3;
    // Jet 3 has no Decimal columns; these bytes are not read.
    f.col_precision = 10;
    f.col_scale = 9;
    f.col_flags = 13;
    f.col_fixed_offset = 14;
    f.col_size = 16;
    return f;
  }();
  return kFormat;
}

}  // namespace arrevance::jet
