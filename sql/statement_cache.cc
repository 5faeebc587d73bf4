/*
 * Keeps trees, totals and plans under the form of a statement, so that a repeated form can skip
 * work. Totals are checked against the caller's generation at each lookup, while plans are
 * returned without such a check. The maps own their entries, and callers get plain pointers that
 * end when an entry is erased or replaced.
 */
#include "sql/statement_cache.h"

#include <cassert>
#include <utility>

namespace arrevance::sql {

// The result points into scanned_, so the next call of this overload overwrites it.
const StatementLiterals* StatementCache::Scan(std::string_view statement) { return Scan(statement, scanned_); }

const StatementLiterals* StatementCache::Scan(std::string_view statement, StatementLiterals& out) const {
  // A statement of a form seen before is cut without its tokens.
  if (trees_.ScanRemembered(statement, out) || ScanLiterals(statement, out)) return &out;
  return nullptr;
}

const KeyedTotals* StatementCache::Totals(const std::string& form, std::uint32_t generation) {
  const auto found = totals_.find(form);
  if (found == totals_.end()) return nullptr;
  if (found->second->key_count() != generation) {
    totals_.erase(found);  // texts pooled since: the literals may bind otherwise now
    return nullptr;
  }
  return found->second.get();
}

const KeyedTotals* StatementCache::Totals(const std::string& form, std::uint32_t generation) const {
  const auto found = totals_.find(form);
  if (found == totals_.end() || found->second->key_count() != generation) return nullptr;
  return found->second.get();
}

bool StatementCache::SeenBefore(const std::string& form) {
  // At the limit every form is forgotten, this one included, so a form seen earlier can answer
  // false once more.
  if (forms_seen_.size() >= kMaxFormsSeen) forms_seen_.clear();
  return !forms_seen_.insert(form).second;
}

const KeyedTotals* StatementCache::KeepTotals(std::string form, std::unique_ptr<KeyedTotals> totals) {
  assert(RoomForTotals() && totals_.find(form) == totals_.end());
  // Taken before the move empties totals. Were form already present, emplace would insert nothing
  // and this pointer would not belong to the map.
  const KeyedTotals* kept = totals.get();
  totals_.emplace(std::move(form), std::move(totals));
  return kept;
}

const RememberedPlan* StatementCache::Plan(const std::string& statement_form) const {
  const auto found = plans_.find(statement_form);
  return found == plans_.end() ? nullptr : found->second.get();
}

void StatementCache::KeepPlan(std::string statement_form, std::unique_ptr<RememberedPlan> plan) {
  // When full, a plan for a new form is dropped and no old one makes way.
  if (plans_.size() >= kMaxPlans && plans_.find(statement_form) == plans_.end()) return;
  plans_[std::move(statement_form)] = std::move(plan);
}

}  // namespace arrevance::sql
