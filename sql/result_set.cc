#include "sql/result_set.h"

#include <cassert>
#include <cstdint>

#include "errors/engine_error.h"
#include "sql/case_fold.h"

namespace arrevance::sql {
namespace {

// A hash of an ASCII name with its letters made small, or none for a name
// with any other character (whose folding only EqualIgnoringCase knows).
std::optional<std::uint64_t> AsciiFold(std::string_view name) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const char ch : name) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x80) return std::nullopt;
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte + ('a' - 'A'));
    hash = (hash ^ byte) * 1099511628211u;
  }
  return hash;
}

}  // namespace

ResultSet::ResultSet(const TableData* table, const TextPool* pool, std::vector<Column> columns, std::vector<RowId> rows,
                     std::size_t row_count)
    : table_(table), pool_(pool), columns_(std::move(columns)), rows_(std::move(rows)), row_count_(row_count) {
  // Two ASCII names whose AsciiFold differs never match, which spares most
  // pairs of a wide set the full comparison.
  std::vector<std::optional<std::uint64_t>> folded(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) folded[c] = AsciiFold(columns_[c].name);
  first_of_name_.reserve(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    std::size_t first = c;
    for (std::size_t k = 0; k < c; ++k) {
      if (folded[k] && folded[c] && *folded[k] != *folded[c]) continue;
      if (EqualIgnoringCase(columns_[k].name, columns_[c].name)) {
        first = k;
        break;
      }
    }
    first_of_name_.push_back(first);
  }
}

std::optional<std::size_t> ResultSet::FindColumn(std::string_view name) const {
  // Callers mostly write the name as it is stored.
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].name == name) return first_of_name_[c];
  }
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (EqualIgnoringCase(columns_[c].name, name)) return c;
  }
  return std::nullopt;
}

Value ResultSet::Get(std::size_t row, std::size_t column) const {
  assert(row < row_count_ && column < columns_.size());
  const Column& out = columns_[column];
  if (!out.source) return out.values[row];
  const ColumnData& data = table_->columns[*out.source];
  const RowId id = rows_[row];
  if (data.IsNull(id)) return Value::Null(data.type);
  switch (data.type) {
    case ValueType::kBoolean: return Value::Boolean(data.integers[id] != 0);
    case ValueType::kByte: return Value::Byte(static_cast<std::uint8_t>(data.integers[id]));
    case ValueType::kInteger: return Value::Integer(static_cast<std::int16_t>(data.integers[id]));
    case ValueType::kLong: return Value::Long(data.integers[id]);
    case ValueType::kLargeNumber: return Value::LargeNumber(data.large_numbers[id]);
    case ValueType::kCurrency: return Value::Currency(Money::FromScaled(data.currency[id]));
    case ValueType::kDecimal: return Value::Decimal(data.decimals[id]);
    case ValueType::kSingle: return Value::Single(static_cast<float>(data.reals[id]));
    case ValueType::kDouble: return Value::Double(data.reals[id]);
    case ValueType::kDateTime: return Value::DateTime(data.reals[id]);
    case ValueType::kDateTimeExtended: return Value::DateTimeExtended(pool_->text(data.texts[id]));
    case ValueType::kText: return Value::Text(pool_->text(data.texts[id]));
    case ValueType::kMemo: return Value::Memo(pool_->text(data.texts[id]));
    case ValueType::kBinary: return Value::Binary(data.bytes[id]);
    case ValueType::kUndecodable:
      throw EngineFailure(EngineErrorCode::kUndecodableField, {data.name, table_->name, data.type_name});
  }
  return Value::Null(data.type);
}

}  // namespace arrevance::sql
