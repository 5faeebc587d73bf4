#include "sql/column_answers.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <numeric>

#include "sql/nodes.h"
#include "sql/text_id_condition.h"
#include "sql/value.h"

namespace arrevance::sql {
namespace {

// A condition whose truth on a row is read from one column alone: from the
// row's text id (kText), its null flag (kNullFlag) or its amount in
// ten-thousandths (kCurrency).
struct ColumnTest {
  enum class Kind { kText, kNullFlag, kCurrency };
  Kind kind = Kind::kText;
  const ColumnData* column = nullptr;
  // kText: this gives the truth of a text id, or else the null test.
  std::optional<TextIdCondition> text;
  bool negated = false;  // is not null (kText without text, kNullFlag)
  // kCurrency: amount op literal, with literal in ten-thousandths, and
  // whether op holds of an amount below, equal to and above it.
  Int128 literal = 0;
  std::array<bool, 3> holds{};

  // Whether the test is true of a row holding id (each text tested once).
  bool TextTrue(TextId id, const TextPool& pool) {
    if (text) return text->TruthOf(id, pool) == Truth::kTrue;
    return (id == kNullText) != negated;
  }

  // What CompareNode makes of amount op literal.
  bool AmountTrue(std::int64_t amount) const {
    const Int128 a = amount;
    const std::size_t outcome = a < literal ? 0 : (a > literal ? 2 : 1);
    return holds[outcome];
  }
};

bool TextsLoaded(const ColumnData& column, const TableData& table) {
  return column.loaded && column.HoldsText() && column.texts.size() == table.row_count;
}

// The comparison's operator with its sides swapped: a op b is b Swapped(op) a.
BinaryOp Swapped(BinaryOp op) {
  switch (op) {
    case BinaryOp::kLess: return BinaryOp::kGreater;
    case BinaryOp::kGreater: return BinaryOp::kLess;
    case BinaryOp::kLessEqual: return BinaryOp::kGreaterEqual;
    case BinaryOp::kGreaterEqual: return BinaryOp::kLessEqual;
    default: return op;
  }
}

bool IsOrdering(BinaryOp op) {
  return op == BinaryOp::kEqual || op == BinaryOp::kNotEqual || op == BinaryOp::kLess || op == BinaryOp::kGreater ||
         op == BinaryOp::kLessEqual || op == BinaryOp::kGreaterEqual;
}

// A Currency column compared with a literal that CompareScalars compares
// with it as ten-thousandths (Currency or a whole number).
std::optional<ColumnTest> AmountTestOf(const CompareNode& compare, const TableData& table) {
  if (!IsOrdering(compare.op())) return std::nullopt;
  const auto* column = dynamic_cast<const ColumnNode*>(&compare.left());
  const auto* literal = dynamic_cast<const ConstNode*>(&compare.right());
  BinaryOp op = compare.op();
  if (column == nullptr || literal == nullptr) {
    column = dynamic_cast<const ColumnNode*>(&compare.right());
    literal = dynamic_cast<const ConstNode*>(&compare.left());
    op = Swapped(op);
  }
  if (column == nullptr || literal == nullptr) return std::nullopt;
  const ColumnData& data = table.columns[column->column()];
  if (!data.loaded || data.type != ValueType::kCurrency || column->type() != ValueType::kCurrency ||
      data.currency.size() != table.row_count) {
    return std::nullopt;
  }
  const Scalar& value = literal->value();
  if (value.null || value.key != kNoKey) return std::nullopt;
  ColumnTest test;
  test.kind = ColumnTest::Kind::kCurrency;
  test.column = &data;
  test.holds = {ComparisonHolds(op, -1), ComparisonHolds(op, 0), ComparisonHolds(op, 1)};
  switch (value.type) {
    case ValueType::kCurrency: test.literal = value.integer; break;
    case ValueType::kByte:
    case ValueType::kInteger:
    case ValueType::kLong:
    case ValueType::kLargeNumber: test.literal = static_cast<Int128>(value.integer) * Money::kScale; break;
    default: return std::nullopt;
  }
  return test;
}

std::optional<ColumnTest> TestOf(const Node& condition, const TableData& table) {
  ColumnTest test;
  if (std::optional<TextIdCondition> text = TextIdCondition::Of(condition)) {
    test.column = &table.columns[text->column()];
    test.text = std::move(text);
  } else if (const auto* is_null = dynamic_cast<const IsNullNode*>(&condition);
             is_null != nullptr && is_null->column()) {
    test.negated = is_null->negated();
    test.column = &table.columns[*is_null->column()];
    if (!test.column->HoldsText()) {
      if (!test.column->loaded || (!test.column->nulls.empty() && test.column->nulls.size() != table.row_count)) {
        return std::nullopt;
      }
      test.kind = ColumnTest::Kind::kNullFlag;
      return test;
    }
  } else if (const auto* amount = dynamic_cast<const CompareNode*>(&condition); amount != nullptr) {
    return AmountTestOf(*amount, table);
  } else {
    return std::nullopt;
  }
  if (!TextsLoaded(*test.column, table)) return std::nullopt;
  return test;
}

// ForEachRow's pass over a Currency column whose amounts all fit 32 bits:
// compared in 64 bits with the literal held just beyond their range where
// it lies beyond it, which gives each amount the same outcome (below, equal
// or above) as comparing it with the literal itself.
template <typename Visit>
void NarrowAmountRows(const ColumnTest& test, const ColumnData& column, RowId row_count, Visit&& visit) {
  constexpr Int128 kBelowAll = Int128{INT32_MIN} - 1;
  constexpr Int128 kAboveAll = Int128{INT32_MAX} + 1;
  const auto literal = static_cast<std::int64_t>(std::clamp(test.literal, kBelowAll, kAboveAll));
  const std::span<const std::int32_t> amounts = column.currency.narrow_values();
  const std::uint8_t* nulls = column.nulls.empty() ? nullptr : column.nulls.data();
  const std::array<std::uint8_t, 3> holds = {test.holds[0], test.holds[1], test.holds[2]};
  for (RowId row = 0; row < row_count; ++row) {
    const std::int64_t amount = amounts[row];
    // 0 below the literal, 1 equal to it, 2 above it.
    const std::size_t outcome =
        static_cast<std::size_t>(amount > literal) + static_cast<std::size_t>(amount >= literal);
    const bool null = nulls != nullptr && nulls[row] != 0;
    visit(row, static_cast<std::uint8_t>(null ? 0 : holds[outcome]));
  }
}

// Calls visit(row, passes) for every row of the table, passes being whether
// test is true for it (0 or 1). Of a column kept as codes, each code's text
// is tested once.
template <typename Visit>
void ForEachRow(ColumnTest& test, const TableData& table, const TextPool& pool, Visit&& visit) {
  const ColumnData& column = *test.column;
  switch (test.kind) {
    case ColumnTest::Kind::kNullFlag:
      for (RowId row = 0; row < table.row_count; ++row) {
        const bool null = !column.nulls.empty() && column.nulls[row] != 0;
        visit(row, static_cast<std::uint8_t>(null != test.negated));
      }
      return;
    case ColumnTest::Kind::kCurrency:
      if (column.currency.narrow()) {
        NarrowAmountRows(test, column, table.row_count, visit);
        return;
      }
      for (RowId row = 0; row < table.row_count; ++row) {
        const bool null = !column.nulls.empty() && column.nulls[row] != 0;
        visit(row, static_cast<std::uint8_t>(!null && test.AmountTrue(column.currency[row])));
      }
      return;
    case ColumnTest::Kind::kText: break;
  }
  const TextIdColumn& texts = column.texts;
  if (!texts.KeepsCodes()) {
    const std::span<const TextId> ids = texts.direct_ids();
    for (std::size_t row = 0; row < ids.size(); ++row) {
      visit(static_cast<RowId>(row), static_cast<std::uint8_t>(test.TextTrue(ids[row], pool)));
    }
    return;
  }
  // Each code's text tested once.
  std::vector<std::uint8_t> pass;
  for (const TextId id : texts.code_ids()) pass.push_back(test.TextTrue(id, pool) ? 1 : 0);
  texts.ForEachCode([&](std::size_t row, std::uint32_t code) { visit(static_cast<RowId>(row), pass[code]); });
}

// Whether the test is true on no row or on every row, when that is known
// without a pass: of a column kept as codes, from its codes' texts (every
// code is some row's); of a column without Nulls, from the null test.
std::optional<bool> SameOnEveryRow(ColumnTest& test, const TableData& table, const TextPool& pool) {
  if (table.row_count == 0) return false;
  const ColumnData& column = *test.column;
  if (test.kind == ColumnTest::Kind::kNullFlag) {
    if (column.nulls.empty()) return test.negated;
    return std::nullopt;
  }
  if (test.kind != ColumnTest::Kind::kText || !column.texts.KeepsCodes()) return std::nullopt;
  std::size_t passing = 0;
  const std::span<const TextId> ids = column.texts.code_ids();
  for (const TextId id : ids)
    if (test.TextTrue(id, pool)) ++passing;
  if (passing == 0) return false;
  if (passing == ids.size()) return true;
  return std::nullopt;
}

// The rows whose field is Null, by the rule ColumnData::IsNull follows.
std::int64_t NullCount(const ColumnData& column) {
  if (!column.HoldsText()) {
    return static_cast<std::int64_t>(
        std::count_if(column.nulls.begin(), column.nulls.end(), [](std::uint8_t flag) { return flag != 0; }));
  }
  return static_cast<std::int64_t>(column.texts.RowsHolding(kNullText));
}

}  // namespace

bool SelectByColumn(const Node& condition, const TableData& table, const TextPool& pool, std::vector<RowId>& rows) {
  std::optional<ColumnTest> test = TestOf(condition, table);
  if (!test) return false;
  if (const std::optional<bool> every = SameOnEveryRow(*test, table, pool)) {
    if (*every) {
      rows.resize(table.row_count);
      std::iota(rows.begin(), rows.end(), RowId{0});
    }
    return true;
  }
  ForEachRow(*test, table, pool, [&](RowId row, std::uint8_t passes) {
    if (passes != 0) rows.push_back(row);
  });
  return true;
}

bool SelectableByColumn(const Node& condition, const TableData& table) { return TestOf(condition, table).has_value(); }

bool CountableByColumn(std::span<const AggregateSlot> aggregates, const Node* condition, const TableData& table) {
  for (const AggregateSlot& slot : aggregates) {
    if (slot.fn != AggregateFn::kCount) return false;
    if (slot.argument && (condition != nullptr || dynamic_cast<const ColumnNode*>(slot.argument.get()) == nullptr)) {
      return false;
    }
  }
  if (condition != nullptr) return SelectableByColumn(*condition, table);
  for (const AggregateSlot& slot : aggregates) {
    if (!slot.argument) continue;
    const ColumnData& column = table.columns[static_cast<const ColumnNode&>(*slot.argument).column()];
    if (!column.loaded) return false;
    if (column.HoldsText() ? column.texts.size() != table.row_count
                           : !column.nulls.empty() && column.nulls.size() != table.row_count) {
      return false;
    }
  }
  return true;
}

std::optional<std::vector<std::int64_t>> CountByColumn(std::span<const AggregateSlot> aggregates, const Node* condition,
                                                       const TableData& table, const TextPool& pool) {
  if (!CountableByColumn(aggregates, condition, table)) return std::nullopt;
  std::vector<std::int64_t> counts;
  if (condition == nullptr) {
    for (const AggregateSlot& slot : aggregates) {
      std::int64_t count = table.row_count;
      if (slot.argument) count -= NullCount(table.columns[static_cast<const ColumnNode&>(*slot.argument).column()]);
      counts.push_back(count);
    }
    return counts;
  }
  std::optional<ColumnTest> test = TestOf(*condition, table);
  if (!test) return std::nullopt;
  std::int64_t selected = 0;
  if (const std::optional<bool> every = SameOnEveryRow(*test, table, pool)) {
    selected = *every ? table.row_count : 0;
  } else {
    ForEachRow(*test, table, pool, [&](RowId, std::uint8_t passes) { selected += passes; });
  }
  counts.assign(aggregates.size(), selected);
  return counts;
}

}  // namespace arrevance::sql
