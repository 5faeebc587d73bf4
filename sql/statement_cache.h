// StatementCache: what the engine remembers of the statements it has run,
// by their form (the text outside the quoted literals, parse_cache.h):
// their syntax trees, the totals per key made for a form (keyed_totals.h),
// the forms seen once (totals are made when a form comes again), and the
// plans remembered for statements answered from totals per key. Its limits
// are the constants below, and one generation (the text pool's number of
// keys) tells when totals were made before texts were pooled that may give
// a literal another key.
//
// Thread-safety: belongs to one Engine and is used from its thread; its
// const members change nothing, and may be called from several threads at
// once while no thread calls the others.
#ifndef ARREVANCE_SQL_STATEMENT_CACHE_H_
#define ARREVANCE_SQL_STATEMENT_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sql/bound_expression.h"
#include "sql/keyed_totals.h"
#include "sql/parse_cache.h"
#include "sql/result_set.h"
#include "sql/table_data.h"

namespace arrevance::sql {

// How a statement answered from totals per key was answered, for the next
// statement that differs from it only in the key's literal.
struct RememberedPlan {
  std::vector<std::string> texts;  // the statement's literals
  std::size_t key_index = 0;       // which of them is the key
  std::string form;                // of the totals (made again alike when dropped)
  TableData* table = nullptr;
  std::vector<ResultSet::Column> columns;  // names and types
  std::vector<NodePtr> computed;           // per column, over the totals
};

class StatementCache {
 public:
  // The limits: forms of trees remembered (ParseCache::kMaxForms), literals
  // of a statement whose tree is remembered (ParseCache::kMaxLiterals),
  // forms with totals per key, remembered plans, forms seen once (forgotten
  // together when there are more).
  static constexpr std::size_t kMaxTreeForms = ParseCache::kMaxForms;
  static constexpr std::size_t kMaxTreeLiterals = ParseCache::kMaxLiterals;
  static constexpr std::size_t kMaxTotalsForms = 16;
  static constexpr std::size_t kMaxPlans = 16;
  static constexpr std::size_t kMaxFormsSeen = 4096;

  // The statement's literals and form, cut once per statement; nothing for
  // a statement with an unterminated literal, name or date.
  const StatementLiterals* Scan(std::string_view statement);
  // The same into out (whose storage is used again), changing nothing.
  const StatementLiterals* Scan(std::string_view statement, StatementLiterals& out) const;

  // Parse(statement) with literals its Scan. Throws what Parse throws.
  SelectStatement Parse(std::string_view statement, const StatementLiterals* literals) {
    return trees_.Parse(statement, literals);
  }

  // The totals of form made at generation, or null (stale ones forgotten).
  const KeyedTotals* Totals(const std::string& form, std::uint32_t generation);
  // The same, changing nothing: null for stale totals too (left in place).
  const KeyedTotals* Totals(const std::string& form, std::uint32_t generation) const;
  // The tree of a statement whose form's tree is remembered (or that is
  // parsed without being remembered), changing nothing; nothing for a
  // statement that Parse would remember. Throws what Parse throws.
  std::optional<SelectStatement> ParseWithoutChanges(std::string_view statement,
                                                     const StatementLiterals* literals) const {
    return trees_.ParseWithoutChanges(statement, literals);
  }
  // Whether form was seen before (remembered as seen now).
  bool SeenBefore(const std::string& form);
  bool RoomForTotals() const { return totals_.size() < kMaxTotalsForms; }
  // REQUIRES: RoomForTotals(); no totals of form.
  const KeyedTotals* KeepTotals(std::string form, std::unique_ptr<KeyedTotals> totals);

  // The plan remembered for a statement's form, or null.
  const RememberedPlan* Plan(const std::string& statement_form) const;
  // Keeps plan for statement_form while there is room (or it replaces one).
  void KeepPlan(std::string statement_form, std::unique_ptr<RememberedPlan> plan);
  bool HasPlans() const { return !plans_.empty(); }

 private:
  ParseCache trees_;
  std::unordered_map<std::string, std::unique_ptr<KeyedTotals>> totals_;  // by the form of FormOf (planner.cc)
  std::unordered_set<std::string> forms_seen_;
  std::unordered_map<std::string, std::unique_ptr<RememberedPlan>> plans_;  // by the statement's form
  StatementLiterals scanned_;  // the statement's literals, its storage kept
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_STATEMENT_CACHE_H_
