// The Jet file read through libmdb (mdbtools): a second, independent
// JetFile that tests compare the file reader with. libmdb reads the catalog
// (mdb_read_catalog), the table definitions (mdb_read_table,
// mdb_read_columns) and walks the rows (mdb_fetch_row); each field is then
// decoded here from the page bytes libmdb points at, with no column bound
// (libmdb's own formatting is lossy). Text goes through the reader's own
// text decoding, Decimal through its DecimalTextOfField, so what differs
// from the reader is how the file is walked and a row taken apart.
//
// Where libmdb is known to read a file otherwise than Jet writes it: it has
// the row-offset flags the other way round (it passes over 0x4000 rows and
// reads 0x8000 ones), so it gives a moved row at its new place, never at
// its own, and brings deleted moved rows and plainly deleted rows back.
//
// And libmdb 1.0 takes a Decimal column's scale from the byte of its
// precision (offset 11 of the column's entry; Access writes the scale at
// 12): a Decimal comes out as its stored integer divided by 10^precision.
// It is decoded at that scale here, as libmdb has it.
//
// Kinds as the reader gives them, with these limits: a Decimal column of a
// size other than its 17 bytes, Date/Time Extended and Attachment
// (complex) columns come as kUnsupported, with only their Null flag.
#ifndef ARREVANCE_TESTS_SUPPORT_LIBMDB_JET_FILE_H_
#define ARREVANCE_TESTS_SUPPORT_LIBMDB_JET_FILE_H_

#include <memory>
#include <string>

#include "jet/jet_file.h"

namespace arrevance::test_support {

// Opens the file at path read-only with libmdb. Throws EngineFailure as the
// reader's open does: 3024 no such file, 3044 not a plain file, 3051 no
// permission, 3343 not a Jet file, 3049 a damaged catalog (so also a file
// whose pages are encrypted, which libmdb cannot read). ReadRows throws
// 3049 for a damaged table or field.
std::unique_ptr<jet::JetFile> OpenWithLibmdb(const std::string& path);

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_LIBMDB_JET_FILE_H_
