// RowConditions are the conditions joined by "and" that a pass over a
// table tests on each row, made cheaper where they allow it: a condition
// that reads nothing but one text column's text (column = 'text',
// column <> 'text', column [not] in (...)) has the same truth for every row
// with the same text, so it is tested once per distinct text and then
// looked up. The others are tested as they are.
//
// AllTrue answers what testing the conditions one by one in their order
// answers, stopping at the first false one (a Null one does not stop it),
// so a condition that would raise an error is reached on the same rows.
#ifndef ARREVANCE_SQL_ROW_CONDITIONS_H_
#define ARREVANCE_SQL_ROW_CONDITIONS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sql/bound_expression.h"
#include "sql/table_data.h"
#include "sql/text_id_condition.h"
#include "sql/text_pool.h"

namespace arrevance::sql {

class RowConditions {
 public:
  // conditions must outlive this.
  explicit RowConditions(std::span<const Node* const> conditions);

  // Whether every condition is true for context's row.
  bool AllTrue(const EvalContext& context);

  // Whether every condition is tested once per text (none can fail).
  bool AllByText() const;
  // pass[i] = AllTrue on row from + i of context's table, for i < n.
  // REQUIRES: AllByText(); the rows exist.
  void TestBlock(const EvalContext& context, RowId from, std::size_t n, std::uint8_t* pass);

  // One condition's truth by its column's codes: true_by_code[c] is 1 when
  // the condition is true of a row whose code is c, else 0.
  struct CodeTruths {
    const TextIdColumn* texts = nullptr;
    std::vector<std::uint8_t> true_by_code;
  };
  // Every condition's CodeTruths, when every one is tested by text on a
  // column of the table's rows that keeps codes; nothing otherwise. A row
  // passes TestBlock exactly when every condition's true_by_code of its
  // code is 1.
  std::optional<std::vector<CodeTruths>> TruthsByCode(const TableData& table, const TextPool& pool);

 private:
  struct Condition {
    const Node* node = nullptr;
    std::optional<TextIdCondition> by_text;  // tested once per text of its column
  };

  std::vector<Condition> conditions_;
  std::vector<TextId> block_ids_;
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_ROW_CONDITIONS_H_
