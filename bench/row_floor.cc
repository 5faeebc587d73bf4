// bench-floor FILE: visits every row of every user table of a Jet file
// through libmdb, binding no column, and prints the tables' row counts and
// their total. libmdb still finds each row's fields (mdb_fetch_row cracks
// the row), so this is what any reader built on it pays at the least: the
// floor the variance check is measured against.
#include <cstdint>
#include <cstdio>
#include <type_traits>

// After the C++ headers: mdbtools.h pulls glib's in inside extern "C", and
// glib's C++ parts need <type_traits> included already.
#include <mdbtools.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-floor FILE\n");
    return 2;
  }
  MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
  if (mdb == nullptr) {
    std::fprintf(stderr, "bench-floor: cannot open %s\n", argv[1]);
    return 1;
  }
  GPtrArray* catalog = mdb_read_catalog(mdb, MDB_TABLE);
  if (catalog == nullptr) {
    std::fprintf(stderr, "bench-floor: cannot read the catalog of %s\n", argv[1]);
    mdb_close(mdb);
    return 1;
  }
  std::uint64_t total = 0;
  for (guint i = 0; i < catalog->len; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
    if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
    MdbTableDef* table = mdb_read_table(entry);
    if (table == nullptr) continue;
    if (mdb_read_columns(table) == nullptr) {
      mdb_free_tabledef(table);
      continue;
    }
    std::uint64_t rows = 0;
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) ++rows;
    std::printf("%s %llu\n", entry->object_name, static_cast<unsigned long long>(rows));
    total += rows;
    mdb_free_tabledef(table);
  }
  std::printf("total %llu\n", static_cast<unsigned long long>(total));
  mdb_close(mdb);
  return 0;
}
