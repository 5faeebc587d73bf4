/*
 * Recognises the two node kinds and tests each text id through the node, keeping the truth for
 * later lookups.
 */
#include "sql/text_id_condition.h"

#include <algorithm>

#include "sql/nodes.h"

namespace arrevance::sql {

std::optional<TextIdCondition> TextIdCondition::Of(const Node& node) {
  if (const auto* compare = dynamic_cast<const TextKeyCompareNode*>(&node); compare != nullptr) {
    // Keeps a pointer to the node, not a copy, so the node must outlive the condition.
    return TextIdCondition(compare, nullptr, compare->column());
  }
  if (const auto* in = dynamic_cast<const TextKeyInNode*>(&node); in != nullptr) {
    return TextIdCondition(nullptr, in, in->column());
  }
  return std::nullopt;
}

Truth TextIdCondition::Test(TextId id, const TextPool& pool) {
  const Truth truth = compare_ != nullptr ? compare_->TestText(id, pool) : in_->TestText(id, pool);
  // Covers the whole pool in one go; id + 1 keeps the write below in range.
  if (id >= truths_.size()) truths_.resize(std::max<std::size_t>(std::size_t{id} + 1, pool.text_count()), kUnknown);
  truths_[id] = static_cast<std::uint8_t>(truth);
  return truth;
}

}  // namespace arrevance::sql
