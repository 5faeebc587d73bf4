/*
 * Reads wanted columns of a table from the file into memory and, for text columns, groups row
 * numbers by key. LoadColumns picks the columns still to be read and hands a ColumnLoader to the
 * file's reader, which feeds it single rows or batches; both ways fill the same column stores and
 * pool texts as ids. The finished columns replace those of the table once the whole read has
 * succeeded. CountKeys and BuildIndex then work on a loaded text column, the counts before the
 * rows, and each returns at once when its result is already there.
 */
#include "sql/table_data.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>
#include <optional>

#include "base/program_error.h"
#include "errors/engine_error.h"

namespace arrevance::sql {

// There is no default case, so a compiler can warn when a new kind is left out; the return after
// the switch serves values outside the enumeration.
ValueType ValueTypeOfKind(jet::ColumnKind kind) {
  switch (kind) {
    case jet::ColumnKind::kBoolean: return ValueType::kBoolean;
    case jet::ColumnKind::kByte: return ValueType::kByte;
    case jet::ColumnKind::kInteger: return ValueType::kInteger;
    case jet::ColumnKind::kLong: return ValueType::kLong;
    case jet::ColumnKind::kCurrency: return ValueType::kCurrency;
    case jet::ColumnKind::kSingle: return ValueType::kSingle;
    case jet::ColumnKind::kDouble: return ValueType::kDouble;
    case jet::ColumnKind::kDateTime: return ValueType::kDateTime;
    case jet::ColumnKind::kMemo: return ValueType::kMemo;
    case jet::ColumnKind::kText:
    case jet::ColumnKind::kGuid: return ValueType::kText;
    case jet::ColumnKind::kBinary: return ValueType::kBinary;
    case jet::ColumnKind::kDecimal: return ValueType::kDecimal;
    case jet::ColumnKind::kBigInt: return ValueType::kLargeNumber;
    case jet::ColumnKind::kDateTimeExtended: return ValueType::kDateTimeExtended;
    case jet::ColumnKind::kUnsupported: return ValueType::kUndecodable;
  }
  return ValueType::kText;
}

namespace {

// Appends each row's fields to the columns being loaded.
class ColumnLoader final : public jet::RowSink {
 public:
  // Reserving can throw bad_alloc, so the loader is constructed inside the try of LoadColumns. The
  // loader keeps references to the pool and the columns, which must outlive it.
  ColumnLoader(TextPool& pool, std::vector<ColumnData>& columns, std::size_t reserve, const std::string& path)
      : pool_(pool), columns_(columns), path_(path), last_text_(columns.size()), last_id_(columns.size(), kNullText) {
    for (ColumnData& column : columns_) Reserve(column, reserve);
  }

  // Tells observer of every rows_per_notice() rows of table.
  void Notify(ReadObserver* observer, const TableData* table) {
    observer_ = observer;
    table_ = table;
    next_notice_ = observer != nullptr ? observer->rows_per_notice() : 0;
  }

  void AddRow(std::span<const jet::Field> fields) override {
    // Checked before anything is appended, so rows_ stops at 4294967294 and adding a row cannot
    // wrap it to 0.
    if (rows_ == std::numeric_limits<RowId>::max() - 1) {
      throw EngineFailure(EngineErrorCode::kOutOfMemory);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) Append(i, fields[i]);
    // Raised after all fields are in, because MarkNull takes rows_ as the number of rows before
    // the current one. A next_notice_ of 0 never matches below, since rows_ is at least 1 by then.
    ++rows_;
    if (rows_ == next_notice_) {
      next_notice_ += observer_->rows_per_notice();
      observer_->OnRowsRead(table_->name, rows_, table_->declared_rows);
    }
  }

  // The batch in runs that end where the observer is to hear of them.
  void AddBatch(const jet::RowBatch& batch) override {
    assert(batch.columns.size() == columns_.size());
    // Each distinct text of the batch is checked and pooled once.
    batch_ids_.resize(columns_.size());
    // Must come before the runs: AppendRun looks up its ids in batch_ids_, and a batch cut into
    // several runs uses the same ids for all of them.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].HoldsText()) PoolTexts(columns_[i], batch.columns[i], batch_ids_[i]);
    }
    std::size_t done = 0;
    while (done < batch.rows) {
      std::size_t run = batch.rows - done;
      // With a notice each 1000 rows, 900 rows loaded and a batch of 300, the first run is 100
      // rows, the observer hears of 1000, next_notice_ becomes 2000 and the second run is the
      // other 200.
      if (next_notice_ != 0) run = std::min<std::size_t>(run, next_notice_ - rows_);
      // Compares with the room left instead of adding run to rows_, so the test itself cannot
      // overflow. The limit is the one AddRow keeps.
      if (run > std::numeric_limits<RowId>::max() - 1 - rows_) {
        throw EngineFailure(EngineErrorCode::kOutOfMemory);
      }
      for (std::size_t i = 0; i < columns_.size(); ++i) AppendRun(i, batch.columns[i], done, run);
      rows_ += static_cast<RowId>(run);
      done += run;
      if (rows_ == next_notice_) {
        next_notice_ += observer_->rows_per_notice();
        observer_->OnRowsRead(table_->name, rows_, table_->declared_rows);
      }
    }
  }

  RowId rows() const { return rows_; }

  // Drops what has been appended so that the rows can come again from the first. Texts already
  // pooled stay in the pool, and next_notice_ is kept, so the observer is not told again of row
  // counts it has heard.
  bool Restart() override {
    for (ColumnData& column : columns_) {
      column.integers.clear();
      column.large_numbers.clear();
      column.currency.clear();
      column.decimals.clear();
      column.reals.clear();
      column.texts.clear();
      column.bytes.clear();
      column.nulls.clear();
    }
    for (std::string& text : last_text_) text.clear();
    // Must go together with last_text_: kNullText makes the next text of the column go through the
    // pool.
    for (TextId& id : last_id_) id = kNullText;
    rows_ = 0;
    return true;
  }

 private:
  // The store chosen here has to be the one Append and AppendRun fill for the same type. An
  // undecodable column reserves nothing.
  static void Reserve(ColumnData& column, std::size_t n) {
    if (column.HoldsText())
      column.texts.reserve(n);
    else if (column.type == ValueType::kCurrency)
      column.currency.reserve(n);
    else if (column.type == ValueType::kLargeNumber)
      column.large_numbers.reserve(n);
    else if (column.type == ValueType::kDecimal)
      column.decimals.reserve(n);
    else if (column.type == ValueType::kSingle || column.type == ValueType::kDouble ||
             column.type == ValueType::kDateTime)
      column.reals.reserve(n);
    else if (column.type == ValueType::kBinary)
      column.bytes.reserve(n);
    else if (column.type != ValueType::kUndecodable)
      column.integers.reserve(n);
  }

  // The null flags start at the first Null, with the rows before it.
  void MarkNull(ColumnData& column, bool null) { MarkNull(column, null, rows_); }
  // The same for the field of row, the next of the column.
  static void MarkNull(ColumnData& column, bool null, RowId row) {
    if (column.nulls.empty()) {
      if (!null) return;
      // A first Null in row 3 gives 0, 0, 0 here and then the 1 below, so flag and row number
      // agree. A column without Nulls keeps the vector empty.
      column.nulls.assign(row, 0);
    }
    column.nulls.push_back(null ? 1 : 0);
  }

  void Append(std::size_t i, const jet::Field& field) {
    ColumnData& column = columns_[i];
    if (column.HoldsText()) {
      if (field.null) {
        // The id itself marks the Null, so a text column leaves nulls empty. The remembered last
        // text is not touched, and a repeat after a Null still skips the pool.
        column.texts.push_back(kNullText);
        return;
      }
      // A Date/Time Extended of another form would not order as its time.
      if (column.type == ValueType::kDateTimeExtended && !IsExtendedDateText(field.text)) {
        throw EngineFailure(EngineErrorCode::kDamagedFile, {path_});
      }
      // Neighbouring rows often repeat a value: skip the pool then.
      if (last_id_[i] == kNullText || field.text != last_text_[i]) {
        last_id_[i] = pool_.Intern(field.text);
        last_text_[i].assign(field.text);
      }
      column.texts.push_back(last_id_[i]);
      return;
    }
    // Null rows of the other types also get a placeholder value below, which keeps each store
    // indexed by row; the flag tells it from a real 0 or empty value.
    MarkNull(column, field.null);
    switch (column.type) {
      case ValueType::kCurrency: column.currency.push_back(field.null ? 0 : field.integer); break;
      case ValueType::kLargeNumber: column.large_numbers.push_back(field.null ? 0 : field.integer); break;
      case ValueType::kDecimal: column.decimals.push_back(field.null ? Decimal() : DecimalOfField(field.text)); break;
      case ValueType::kSingle:
      case ValueType::kDouble:
      case ValueType::kDateTime: column.reals.push_back(field.null ? 0 : field.number); break;
      case ValueType::kBinary: column.bytes.emplace_back(field.null ? std::string_view() : field.text); break;
      case ValueType::kUndecodable: break;  // the null flags are all there is
      default: column.integers.push_back(field.null ? 0 : static_cast<std::int32_t>(field.integer)); break;
    }
  }

  // Rows [from, from + count) of a batch's column, appended as Append would
  // append them one by one.
  void AppendRun(std::size_t i, const jet::BatchColumn& in, std::size_t from, std::size_t count) {
    ColumnData& column = columns_[i];
    const std::size_t end = from + count;
    if (column.HoldsText()) {
      const std::vector<TextId>& ids = batch_ids_[i];
      column.texts.AppendIndexed(ids, in.text_of_row + from, in.nulls != nullptr ? in.nulls + from : nullptr, count);
      // The row by row path compares with the text before: keep it current.
      for (std::size_t r = end; r-- > from;) {
        if (in.IsNull(r)) continue;
        last_id_[i] = ids[in.text_of_row[r]];
        last_text_[i].assign(in.texts[in.text_of_row[r]]);
        break;
      }
      return;
    }
    // Once the flags have started, a run without Nulls must add its zeros too, or later flags
    // would land on the wrong rows. rows_ is still the count before the run, so r - from is the
    // offset within it.
    if (in.nulls != nullptr || !column.nulls.empty()) {
      for (std::size_t r = from; r < end; ++r) {
        MarkNull(column, in.IsNull(r), static_cast<RowId>(rows_ + (r - from)));
      }
    }
    switch (column.type) {
      case ValueType::kCurrency: column.currency.Append(in.integers + from, in.integers + end); break;
      case ValueType::kLargeNumber:
        column.large_numbers.insert(column.large_numbers.end(), in.integers + from, in.integers + end);
        break;
      case ValueType::kDecimal: {
        // Each distinct text is parsed at most once per run, at its first row that is not Null:
        // rows with texts 0, 0, 1, 0 cost two parses, not four.
        run_decimals_.assign(in.texts.size(), std::nullopt);
        for (std::size_t r = from; r < end; ++r) {
          if (in.IsNull(r)) {
            column.decimals.push_back(Decimal());
            continue;
          }
          std::optional<Decimal>& value = run_decimals_[in.text_of_row[r]];
          if (!value) value = DecimalOfField(in.texts[in.text_of_row[r]]);
          column.decimals.push_back(*value);
        }
        break;
      }
      case ValueType::kSingle:
      case ValueType::kDouble:
      case ValueType::kDateTime: column.reals.Append(in.numbers + from, in.numbers + end); break;
      case ValueType::kBinary:
        for (std::size_t r = from; r < end; ++r) {
          column.bytes.emplace_back(in.IsNull(r) ? std::string_view() : in.texts[in.text_of_row[r]]);
        }
        break;
      case ValueType::kUndecodable: break;  // the null flags are all there is
      default: column.integers.Append(in.integers + from, in.integers + end); break;
    }
  }

  // ids[t] = the pooled id of the batch column's t-th distinct text.
  void PoolTexts(const ColumnData& column, const jet::BatchColumn& in, std::vector<TextId>& ids) {
    ids.resize(in.texts.size());
    for (std::size_t t = 0; t < in.texts.size(); ++t) {
      const std::string_view text = in.texts[t];
      // A Date/Time Extended of another form would not order as its time.
      if (column.type == ValueType::kDateTimeExtended && !IsExtendedDateText(text)) {
        throw EngineFailure(EngineErrorCode::kDamagedFile, {path_});
      }
      ids[t] = pool_.Intern(text);
    }
  }

  // The reader gives a Decimal as its exact text; anything else is damage.
  Decimal DecimalOfField(std::string_view text) const {
    try {
      return Decimal::FromText(text, '.');
    } catch (const ProgramError&) {
      throw EngineFailure(EngineErrorCode::kDamagedFile, {path_});
    }
  }

  TextPool& pool_;
  std::vector<ColumnData>& columns_;
  const std::string& path_;
  std::vector<std::string> last_text_;
  std::vector<TextId> last_id_;
  // Complete rows appended so far; while a row or run is being appended it still counts those
  // before it.
  RowId rows_ = 0;
  std::vector<std::vector<TextId>> batch_ids_;  // per text column: the pooled id of each distinct text of a batch
  std::vector<std::optional<Decimal>> run_decimals_;
  ReadObserver* observer_ = nullptr;
  const TableData* table_ = nullptr;
  std::uint64_t next_notice_ = 0;  // 0: nobody listens
};

}  // namespace

void LoadColumns(jet::JetFile& file, TextPool& pool, TableData& table, std::span<const std::size_t> columns,
                 ReadObserver* observer) {
  std::vector<std::size_t> wanted;
  for (const std::size_t c : columns) {
    // Skips loaded columns and repeats: asked for 2, 2, 5 with 5 loaded, wanted is just 2.
    if (!table.columns[c].loaded && std::find(wanted.begin(), wanted.end(), c) == wanted.end()) {
      wanted.push_back(c);
    }
  }
  // With nothing wanted but the row count unknown, the read still goes ahead, without columns, to
  // count the rows.
  if (wanted.empty() && table.rows_known) return;

  // Load into fresh columns and keep them only when the whole read worked.
  std::vector<ColumnData> fresh;
  // fresh[k] stands for wanted[k] throughout, and the loader matches fields to columns by that
  // position. The descriptive members are copied because the whole ColumnData is replaced at the
  // end.
  for (const std::size_t c : wanted) {
    ColumnData column;
    column.name = table.columns[c].name;
    column.kind = table.columns[c].kind;
    column.type_name = table.columns[c].type_name;
    column.type = table.columns[c].type;
    fresh.push_back(std::move(column));
  }
  // A count from an earlier read is exact. The declared one is just a hint, so it is capped at
  // 2^28 (268435456) rows; a larger table still loads, its stores growing as needed.
  const std::size_t reserve =
      table.rows_known ? table.row_count
                       : static_cast<std::size_t>(std::min<std::uint64_t>(table.declared_rows, std::uint64_t{1} << 28));
  try {
    ColumnLoader loader(pool, fresh, reserve, file.path());
    loader.Notify(observer, &table);
    file.ReadRows(table.file_table, wanted, loader);
    // Columns loaded by different reads are used side by side by row number, so their row counts
    // must agree.
    if (table.rows_known && loader.rows() != table.row_count) {
      throw EngineFailure(EngineErrorCode::kDamagedFile, {file.path()});
    }
    table.row_count = loader.rows();
    table.rows_known = true;
  } catch (const std::bad_alloc&) {
    throw EngineFailure(EngineErrorCode::kOutOfMemory);
  }
  // Reached only after a complete read; a failure before this leaves the table's columns as they
  // were.
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    fresh[k].loaded = true;
    fresh[k].texts.Seal();
    fresh[k].reals.Seal();
    table.columns[wanted[k]] = std::move(fresh[k]);
  }
}

void CountKeys(const TextPool& pool, ColumnData& column, RowId row_count) {
  assert(column.loaded && column.IsText());
  if (column.counted) return;
  // Every text of the column is pooled by now, so its keys are all below
  // key_count(); texts pooled later are not in the column.
  const std::uint32_t keys = pool.key_count();
  // Counts go one place up, at key + 1, so that the running sum turns them into start positions.
  // Keys 0, 2, 0 and a Null, with three keys in the pool, give 0, 2, 0, 1 and then 0, 2, 2, 3: key
  // 0 has 2 rows, key 1 none, key 2 one.
  std::vector<std::uint32_t> offsets(static_cast<std::size_t>(keys) + 1, 0);
  std::vector<std::pair<TextId, std::size_t>> distinct;
  if (column.texts.size() == row_count && column.texts.CountDistinct(distinct)) {
    for (const auto& [id, rows] : distinct) {
      // Added, not assigned, since different texts can share a folded key.
      if (id != kNullText) offsets[pool.key(id) + 1] += static_cast<std::uint32_t>(rows);
    }
  } else {
    // Whatever CountDistinct left in distinct is ignored here; offsets is still all zeros.
    for (RowId row = 0; row < row_count; ++row) {
      const TextId id = column.texts[row];
      if (id != kNullText) ++offsets[pool.key(id) + 1];
    }
  }
  for (std::uint32_t k = 0; k < keys; ++k) offsets[k + 1] += offsets[k];
  column.index.offsets = std::move(offsets);
  column.counted = true;
}

void BuildIndex(const TextPool& pool, ColumnData& column, RowId row_count) {
  assert(column.loaded && column.IsText());
  if (column.indexed) return;
  // Has to run first: the last offset is the number of rows that are not Null, which sizes rows.
  CountKeys(pool, column, row_count);
  const std::vector<std::uint32_t>& offsets = column.index.offsets;
  std::vector<RowId> rows(offsets.back());
  // The next free position of each group, starting at the group's first; the final offset is left
  // out because it is the total, not a group.
  std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
  // Going up by row keeps each group in row order. With keys 0, 2, 0, Null, next starts as 0, 2,
  // 2; row 0 goes to position 0, row 1 to 2 and row 2 to 1, so rows is 0, 2, 1.
  for (RowId row = 0; row < row_count; ++row) {
    const TextId id = column.texts[row];
    if (id != kNullText) rows[next[pool.key(id)]++] = row;
  }
  column.index.rows = std::move(rows);
  column.indexed = true;
}

}  // namespace arrevance::sql
