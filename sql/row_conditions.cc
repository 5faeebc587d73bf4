#include "sql/row_conditions.h"

#include <algorithm>
#include <cassert>

#include "sql/nodes.h"

namespace arrevance::sql {

RowConditions::RowConditions(std::span<const Node* const> conditions, const TextPool& pool) {
  for (const Node* node : conditions) {
    Condition condition;
    condition.node = node;
    if (const auto* compare = dynamic_cast<const TextKeyCompareNode*>(node); compare != nullptr) {
      condition.by_text = true;
      condition.column = compare->column();
    } else if (const auto* in = dynamic_cast<const TextKeyInNode*>(node); in != nullptr) {
      condition.by_text = true;
      condition.column = in->column();
    }
    if (condition.by_text) condition.truths.assign(pool.text_count(), kUnknown);
    conditions_.push_back(std::move(condition));
  }
}

Truth RowConditions::TextTruth(Condition& condition, const EvalContext& context) {
  const TextId id = context.table->columns[condition.column].TextAt(context.row);
  if (id == kNullText) return Truth::kNull;
  if (id >= condition.truths.size()) return condition.node->Test(context);  // pooled since
  std::uint8_t& truth = condition.truths[id];
  if (truth == kUnknown) truth = static_cast<std::uint8_t>(condition.node->Test(context));
  return static_cast<Truth>(truth);
}

bool RowConditions::AllTrue(const EvalContext& context) {
  bool all_true = true;
  for (Condition& condition : conditions_) {
    const Truth truth = condition.by_text ? TextTruth(condition, context) : condition.node->Test(context);
    if (truth == Truth::kFalse) return false;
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
  block_ids_.resize(n);
  EvalContext row_context = context;
  for (Condition& condition : conditions_) {
    context.table->columns[condition.column].texts.Gather(from, n, block_ids_.data());
    for (std::size_t i = 0; i < n; ++i) {
      if (pass[i] == 0) continue;
      const TextId id = block_ids_[i];
      Truth truth = Truth::kNull;
      if (id != kNullText) {
        if (id < condition.truths.size() && condition.truths[id] != kUnknown) {
          truth = static_cast<Truth>(condition.truths[id]);
        } else {
          row_context.row = from + static_cast<RowId>(i);
          truth = TextTruth(condition, row_context);
        }
      }
      if (truth == Truth::kFalse) {
        pass[i] = 0;
      } else if (truth == Truth::kNull) {
        pass[i] = 2;
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) pass[i] = pass[i] == 1 ? 1 : 0;
}

}  // namespace arrevance::sql
