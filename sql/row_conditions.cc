/*
 * Tests rows against conditions joined by "and", where a row passes only if each condition is
 * true, neither false nor Null. Conditions that TextIdCondition::Of can express are judged from
 * the row's text id, the others by evaluating their node. Rows are tested singly, in blocks, or
 * through truths worked out per text code; the last two need every condition to be of the text id
 * sort.
 */
#include "sql/row_conditions.h"

#include <algorithm>
#include <cassert>

namespace arrevance::sql {

RowConditions::RowConditions(std::span<const Node* const> conditions) {
  for (const Node* node : conditions) conditions_.push_back({node, TextIdCondition::Of(*node)});
}

bool RowConditions::AllTrue(const EvalContext& context) {
  bool all_true = true;
  for (Condition& condition : conditions_) {
    const Truth truth =
        condition.by_text ? condition.by_text->TruthOf(
                                context.table->columns[condition.by_text->column()].TextAt(context.row), *context.pool)
                          : condition.node->Test(context);
    if (truth == Truth::kFalse) return false;
    // A Null settles the result but does not end the loop, so later conditions are still evaluated
    // and raise their errors as "and" would.
    if (truth == Truth::kNull) all_true = false;
  }
  return all_true;
}

bool RowConditions::AllByText() const {
  for (const Condition& condition : conditions_) {
    if (!condition.by_text) return false;
  }
  return true;
}

void RowConditions::TestBlock(const EvalContext& context, RowId from, std::size_t n, std::uint8_t* pass) {
  assert(AllByText());
  // Per row: 1 while every condition so far is true, 2 once one was Null,
  // 0 once one was false (the later ones are not tested then).
  std::fill(pass, pass + n, std::uint8_t{1});
  // Scratch storage kept between calls, so one object cannot run two blocks at once.
  block_ids_.resize(n);
  for (Condition& condition : conditions_) {
    TextIdCondition& by_text = *condition.by_text;
    context.table->columns[by_text.column()].texts.Gather(from, n, block_ids_.data());
    for (std::size_t i = 0; i < n; ++i) {
      // Rows at 2 are still tested: Null then false goes 1, 2, 0, while Null then true stays at 2.
      if (pass[i] == 0) continue;
      const Truth truth = by_text.TruthOf(block_ids_[i], *context.pool);
      if (truth == Truth::kFalse) {
        pass[i] = 0;
      } else if (truth == Truth::kNull) {
        pass[i] = 2;
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) pass[i] = pass[i] == 1 ? 1 : 0;
}

// One entry per condition, in their order, or nothing if a single column is unsuitable. The
// entries point into the table's columns, which must outlive them.
std::optional<std::vector<RowConditions::CodeTruths>> RowConditions::TruthsByCode(const TableData& table,
                                                                                  const TextPool& pool) {
  if (!AllByText()) return std::nullopt;
  std::vector<CodeTruths> truths;
  for (Condition& condition : conditions_) {
    const ColumnData& column = table.columns[condition.by_text->column()];
    if (!column.loaded || !column.HoldsText() || !column.texts.KeepsCodes() || column.texts.size() != table.row_count) {
      return std::nullopt;
    }
    CodeTruths& made = truths.emplace_back();
    made.texts = &column.texts;
    for (const TextId id : column.texts.code_ids()) {
      // Entry k belongs to the k-th id of code_ids(); Null counts as 0, like false.
      made.true_by_code.push_back(condition.by_text->TruthOf(id, pool) == Truth::kTrue ? 1 : 0);
    }
  }
  return truths;
}

}  // namespace arrevance::sql
