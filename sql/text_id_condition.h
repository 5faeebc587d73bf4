// TextIdCondition is a condition that reads nothing but one text column's
// text (column = 'text', column <> 'text', column [not] in (...): the
// TextKeyCompareNode and TextKeyInNode of nodes.h). It has the same truth on
// every row with the same text, so each text id is tested once and its
// truth kept; the row-by-row passes (row_conditions.h) and the column
// answers (column_answers.h) both look the truths up by the rows' ids.
//
// Thread-safety: keeps the truths found so far; one thread at a time (a
// pass on several threads gives each its own copy).
#ifndef ARREVANCE_SQL_TEXT_ID_CONDITION_H_
#define ARREVANCE_SQL_TEXT_ID_CONDITION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sql/bound_expression.h"
#include "sql/text_pool.h"

namespace arrevance::sql {

class TextKeyCompareNode;
class TextKeyInNode;

class TextIdCondition {
 public:
  // The condition of node, or nothing when node is of no such form.
  static std::optional<TextIdCondition> Of(const Node& node);

  // The text column it reads.
  std::size_t column() const { return column_; }

  // Its truth on a row whose field holds id (Null for kNullText).
  Truth TruthOf(TextId id, const TextPool& pool) {
    if (id == kNullText) return Truth::kNull;
    if (id < truths_.size() && truths_[id] != kUnknown) return static_cast<Truth>(truths_[id]);
    return Test(id, pool);
  }

 private:
  static constexpr std::uint8_t kUnknown = 0xFF;

  TextIdCondition(const TextKeyCompareNode* compare, const TextKeyInNode* in, std::size_t column)
      : compare_(compare), in_(in), column_(column) {}
  // Tests id and keeps its truth.
  Truth Test(TextId id, const TextPool& pool);

  const TextKeyCompareNode* compare_;  // one of the two
  const TextKeyInNode* in_;
  std::size_t column_;
  std::vector<std::uint8_t> truths_;  // by text id: a Truth, or kUnknown (made as the pool's ids are met)
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_TEXT_ID_CONDITION_H_
