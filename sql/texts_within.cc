#include "sql/texts_within.h"

#include <cassert>
#include <span>

namespace arrevance::sql {
namespace {

// Calls visit(id) for the ids of column, each at least once, Null among
// them when some row holds it: the codes' ids of a column kept as codes,
// else every row's.
template <typename Visit>
void ForEachIdHeld(const ColumnData& column, Visit&& visit) {
  const std::span<const TextId> ids = column.texts.KeepsCodes() ? column.texts.code_ids() : column.texts.direct_ids();
  for (const TextId id : ids) visit(id);
}

}  // namespace

std::vector<std::uint8_t> KeysHeld(const ColumnData& column, RowId row_count, const TextPool& pool) {
  assert(column.loaded && column.HoldsText() && column.texts.size() == row_count);
  (void)row_count;
  std::vector<std::uint8_t> held(pool.key_count(), 0);
  if (!column.texts.KeepsCodes() && column.counted) {
    // The counts per key, made for an index: fewer keys than rows.
    const std::size_t keys = column.index.offsets.empty() ? 0 : column.index.offsets.size() - 1;
    for (KeyId key = 0; key < keys && key < held.size(); ++key) held[key] = column.index.Count(key) > 0 ? 1 : 0;
    return held;
  }
  ForEachIdHeld(column, [&](TextId id) {
    if (id != kNullText) held[pool.key(id)] = 1;
  });
  return held;
}

bool TextsHeldWithin(const ColumnData& column, RowId column_rows, const ColumnData& within, RowId within_rows,
                     const TextPool& pool) {
  assert(column.loaded && column.HoldsText() && column.texts.size() == column_rows);
  (void)column_rows;
  const std::vector<std::uint8_t> allowed = KeysHeld(within, within_rows, pool);
  if (!column.texts.KeepsCodes() && column.counted) {
    const std::vector<std::uint8_t> held = KeysHeld(column, column_rows, pool);
    for (std::size_t key = 0; key < held.size(); ++key) {
      if (held[key] != 0 && allowed[key] == 0) return false;
    }
    return true;
  }
  bool all = true;
  ForEachIdHeld(column, [&](TextId id) {
    if (id != kNullText && allowed[pool.key(id)] == 0) all = false;
  });
  return all;
}

}  // namespace arrevance::sql
