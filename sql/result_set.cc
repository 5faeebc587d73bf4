#include "sql/result_set.h"

#include <cassert>

#include "errors/engine_error.h"
#include "sql/case_fold.h"

namespace arrevance::sql {

std::optional<std::size_t> ResultSet::FindColumn(std::string_view name) const {
  // A cursor asks for the same fields in the same order on every row: the
  // name after the last one found is tried first.
  if (next_found_ < found_.size() && found_[next_found_].first == name) {
    const std::optional<std::size_t> column = found_[next_found_].second;
    next_found_ = next_found_ + 1 == found_.size() ? 0 : next_found_ + 1;
    return column;
  }
  for (std::size_t k = 0; k < found_.size(); ++k) {
    if (found_[k].first == name) {
      next_found_ = k + 1 == found_.size() ? 0 : k + 1;
      return found_[k].second;
    }
  }
  const std::optional<std::size_t> column = SearchColumn(name);
  // A few names at most; a caller asking for ever new ones is not helped.
  if (found_.size() < 16) {
    found_.emplace_back(std::string(name), column);
    next_found_ = 0;
  }
  return column;
}

std::optional<std::size_t> ResultSet::SearchColumn(std::string_view name) const {
  // Callers mostly write the name as it is stored.
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].name == name) {
      // The first match ignoring case may still come earlier.
      for (std::size_t k = 0; k < c; ++k) {
        if (EqualIgnoringCase(columns_[k].name, name)) return k;
      }
      return c;
    }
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
