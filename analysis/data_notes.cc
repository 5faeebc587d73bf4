#include "analysis/data_notes.h"

#include <cassert>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "analysis/check_statements.h"
#include "analysis/row_count_check.h"
#include "analysis/set_reading.h"
#include "base/ole_date.h"
#include "base/program_error.h"
#include "sql/text_comparison.h"
#include "sql/text_pool.h"

namespace arrevance {

namespace {

// The key under which the engine's "=" finds a text: its case folding.
std::string Key(std::string_view text) { return FoldLetterCase(text); }

// The key with trailing blanks ignored too.
std::string LooseKey(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return FoldLetterCase(text);
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A running total that says so when it leaves the range of Money.
class Total {
 public:
  void Add(Money amount) {
    if (!total_) return;
    try {
      total_ = *total_ + amount;
    } catch (const OverflowError&) {
      total_.reset();
    }
  }
  std::string Text(char separator) const {
    return total_ ? total_->ToText(separator) : std::string("beyond the range of amounts");
  }

 private:
  std::optional<Money> total_ = Money::Zero();
};

// The open tenancy rows of one key (NoteFinder keeps the key).
struct OpenTenancy {
  std::string reference;                    // as its first row holds it
  std::optional<std::size_t> period_count;  // its rent-period rows, when checked
};

// Receipts seen under one code.
struct ReceiptGroup {
  std::size_t count = 0;
  Total total;
};

class NoteFinder {
 public:
  NoteFinder(SharedDatabase& database, const AnalysisContext& context, char separator)
      : database_(database), context_(context), sep_(separator) {}

  // Walks statement, calling row for each row. False when it could not be
  // read (reported).
  bool Walk(std::string_view statement, const std::function<void(const RecordSet&)>& row) {
    RecordSet handle;
    if (!OpenStatement(database_, handle, statement)) return Failed();
    while (!IsSetAtEnd(handle)) {
      row(handle);
      MoveToNext(handle);
    }
    if (CursorFailed(handle)) return Failed();
    return true;
  }

  // The whole numbers of the one row of an aggregate statement.
  std::optional<std::vector<std::int64_t>> Counts(std::string_view statement,
                                                  std::initializer_list<std::string_view> fields) {
    std::optional<std::vector<std::int64_t>> counts;
    const bool read = Walk(statement, [&](const RecordSet& handle) {
      if (counts) return;
      counts.emplace();
      for (const std::string_view field : fields) {
        const Value value = FieldValue(handle, field);
        counts->push_back(value.IsNull() ? 0 : value.AsInteger());
      }
    });
    if (!read || !counts) return std::nullopt;
    return counts;
  }

  void Run(std::span<const TenancyCheck> checks, std::optional<std::string_view> only) {
    only_ = only ? std::optional<std::string>(Key(*only)) : std::nullopt;
    RowCountNotes();
    ReadTenancies();
    TakePeriodCounts(checks);
    RentGroupNotes();
    DuplicateNotes();
    ReceiptCodeNotes();
    RevenueGroupNotes();
    PeriodNotes();
  }

  DataNotes Result() {
    DataNotes result;
    result.complete = complete_;
    for (DataNote& note : general_) result.notes.push_back(std::move(note));
    for (std::size_t place = 0; place < open_order_.size(); ++place) {
      const auto notes = tenancy_notes_.find(KeyAt(place));
      if (notes == tenancy_notes_.end()) continue;
      for (std::string& text : notes->second) {
        result.notes.push_back(DataNote{open_order_[place].reference, std::move(text)});
      }
    }
    return result;
  }

 private:
  bool Failed() {
    complete_ = false;
    return false;
  }

  bool InScope(const std::string& key) const { return !only_ || *only_ == key; }

  // The key of the open tenancy at place in open_order_.
  const std::string& KeyAt(std::size_t place) const { return open_keys_.Get(static_cast<std::uint32_t>(place)); }

  // The open tenancy of key, or none.
  OpenTenancy* FindOpen(const std::string& key) {
    const std::uint32_t place = open_keys_.Find(key);
    return place == sql::kNoKey ? nullptr : &open_order_[place];
  }
  // Its first reference as its row holds it; empty for none.
  std::string OpenReference(const std::string& key) {
    const OpenTenancy* open = FindOpen(key);
    return open == nullptr ? std::string() : open->reference;
  }

  void General(std::string text) {
    if (!only_) general_.push_back(DataNote{{}, std::move(text)});
  }
  void About(const std::string& key, std::string text) {
    if (!InScope(key)) return;
    const OpenTenancy* open = FindOpen(key);
    if (open == nullptr) return;
    tenancy_notes_[key].push_back(open->reference + ": " + std::move(text));
  }

  // Tables whose rows read differ from the count their definitions record.
  // Every figure may depend on them, one tenancy's too: said for the
  // explanation of one as well.
  void RowCountNotes() {
    const RowCountCheck counts = CheckRowCounts(database_);
    if (!counts.complete) Failed();
    for (const RowCountMismatch& mismatch : counts.mismatches) general_.push_back(DataNote{{}, RowCountNote(mismatch)});
  }

  // Each check's period count on its open tenancy; for a reference that
  // appears more than once, the last check's. The checks normally are the
  // open rows themselves, in row order, which is tried first so that the
  // keys need not be folded a second time.
  void TakePeriodCounts(std::span<const TenancyCheck> checks) {
    bool in_row_order = checks.size() == open_rows_.size();
    for (std::size_t i = 0; in_row_order && i < checks.size(); ++i) {
      in_row_order = checks[i].reference == references_[open_rows_[i].second];
    }
    if (in_row_order) {
      for (std::size_t i = 0; i < checks.size(); ++i) {
        open_order_[open_rows_[i].first].period_count = checks[i].period_count;
      }
      return;
    }
    for (const TenancyCheck& check : checks) {
      if (OpenTenancy* open = FindOpen(Key(check.reference))) open->period_count = check.period_count;
    }
  }

  void ReadTenancies() {
    std::size_t null_references = 0;
    std::optional<std::pair<FieldPosition, FieldPosition>> fields;  // reference, closed_yn
    tenancies_read_ = Walk("select reference, closed_yn from tenancy", [&](const RecordSet& handle) {
      if (!fields) {
        fields.emplace(FindField(handle, "reference"), FindField(handle, "closed_yn"));
        const std::size_t rows = RowCount(handle).value_or(0);
        references_.reserve(rows);
        open_order_.reserve(rows);
        open_rows_.reserve(rows);
        open_keys_.Reserve(rows);
      }
      const Value reference = FieldValue(handle, fields->first);
      const Value closed = FieldValue(handle, fields->second);
      const bool open = !closed.IsNull() && closed.AsInteger() == 0;
      if (reference.IsNull()) {
        if (open) ++null_references;
        return;
      }
      std::string text = ValueText(reference);
      if (open) {
        const std::size_t place = open_keys_.Add(Key(text));
        if (place == open_order_.size()) {
          open_order_.push_back(OpenTenancy{text, std::nullopt});
        } else {
          later_spellings_[place].push_back(text);
        }
        open_rows_.emplace_back(place, references_.size());
      }
      references_.push_back(std::move(text));
    });
    if (null_references > 0) {
      General(Plural(null_references, "open tenancy has", "open tenancies have") +
              " no reference (Null): not checked.");
    }
  }

  void RentGroupNotes() {
    bool options_row = false;
    bool null_group = false;
    if (!Walk(kOptionsStatement, [&](const RecordSet& handle) {
          if (options_row) return;
          options_row = true;
          null_group = FieldValue(handle, "rent_group").IsNull();
        })) {
      return;
    }
    Walk("select gl_code, pay_extra_charges from glcodes", [&](const RecordSet& handle) {
      const Value code = FieldValue(handle, "gl_code");
      if (code.IsNull()) return;
      const Value pays = FieldValue(handle, "pay_extra_charges");
      group_codes_.push_back(ValueText(code));
      group_pays_extras_.push_back(!pays.IsNull() && pays.AsInteger() != 0);
    });
    const std::string& group = context_.RentGroup;
    if (!options_row) {
      General("No rent group: options has no row, so only receipts whose revenue group is empty count as rent.");
      return;
    }
    if (null_group || group.empty()) {
      General(std::string("No rent group: the rent_group of options is ") + (null_group ? "Null" : "empty") +
              ", so only receipts whose revenue group is empty count as rent.");
      return;
    }
    const std::string key = Key(group);
    for (const std::string& code : group_codes_) {
      if (Key(code) == key) return;
    }
    const auto used =
        Counts("select count(*) as n from revenues where [revenue group] in ('" + QuoteText(group) + "')", {"n"});
    if (used && (*used)[0] == 0) {
      General("The rent group " + Quoted(group) +
              " is named by no glcodes row and used by no receipt: no receipt counts as rent.");
    }
  }

  void DuplicateNotes() {
    for (const auto& [place, later] : later_spellings_) {
      std::vector<std::string> spellings = {open_order_[place].reference};
      spellings.insert(spellings.end(), later.begin(), later.end());
      std::string text =
          "the reference appears " + std::to_string(spellings.size()) + " times among the open tenancies";
      std::set<std::string> distinct(spellings.begin(), spellings.end());
      if (distinct.size() > 1) {
        text += " (as";
        bool first = true;
        for (const std::string& spelling : spellings) {
          text += (first ? " " : ", ") + spelling;
          first = false;
        }
        text += ")";
      }
      About(KeyAt(place), text + ": each is checked, and listed, with all of the reference's rows.");
    }
  }

  // Receipts by tenant code: those of no tenancy at all (one pass, every
  // reference in one list), and those of open tenancies without rent
  // periods (a count each, through the tenant-code index).
  void ReceiptCodeNotes() {
    const auto totals = Counts(
        "select count(*) as receipts, count(tenant_code) as coded, count(amount) as amounts "
        "from revenues",
        {"receipts", "coded", "amounts"});
    if (!totals) return;
    receipts_ = (*totals)[0];
    null_amounts_ = (*totals)[0] - (*totals)[2];
    const std::int64_t uncoded = (*totals)[0] - (*totals)[1];
    if (uncoded > 0) {
      General(Plural(static_cast<std::size_t>(uncoded), "receipt has", "receipts have") +
              " no tenant code (Null): counted towards no tenancy.");
    }
    OrphanReceiptNotes();

    std::vector<std::string> without_periods;  // open keys with receipts and no periods
    for (std::size_t place = 0; place < open_order_.size(); ++place) {
      const OpenTenancy& open = open_order_[place];
      const std::string& key = KeyAt(place);
      if (open.period_count != std::optional<std::size_t>(0) || !InScope(key)) continue;
      const auto n =
          Counts("select count(*) as n from revenues where tenant_code = '" + QuoteText(open.reference) + "'", {"n"});
      if (!n || (*n)[0] == 0) continue;
      without_periods.push_back(key);
      receipts_of_[key] = static_cast<std::size_t>((*n)[0]);
    }
    if (!without_periods.empty()) NoPeriodNotes(without_periods);
  }

  // The receipts whose tenant code belongs to no tenancy, by code.
  void OrphanReceiptNotes() {
    // Whether there are any is known from the columns the check has read,
    // without a statement that names every reference; the rows are walked
    // only when there are (or that is not known).
    if (tenancies_read_ && TextsHeldWithin(database_, "revenues", "tenant_code", "tenancy", "reference") == true) {
      return;
    }
    std::string references;
    for (const std::string& reference : references_) {
      references += (references.empty() ? "('" : ",'") + QuoteText(reference) + "'";
    }
    // Without tenancies every code is one of none.
    const std::string condition =
        references.empty() ? std::string("tenant_code is not null") : "tenant_code not in " + references + ")";
    std::map<std::string, ReceiptGroup> orphans;
    if (!Walk("select tenant_code, amount from revenues where " + condition, [&](const RecordSet& handle) {
          ReceiptGroup& group = orphans[ValueText(FieldValue(handle, "tenant_code"))];
          ++group.count;
          const Value amount = FieldValue(handle, "amount");
          if (!amount.IsNull()) group.total.Add(MoneyFromValue(amount));
        })) {
      return;
    }
    // loose key -> reference, of every tenancy row (made only when needed)
    std::unordered_multimap<std::string, std::string> loose_references;
    if (!orphans.empty()) {
      for (const std::string& text : references_) loose_references.emplace(LooseKey(text), text);
    }
    for (const auto& [code, group] : orphans) {
      const std::string what = Plural(group.count, "receipt", "receipts") + " (total " + group.total.Text(sep_) + ") " +
                               (group.count == 1 ? "has" : "have") + " tenant code " + Quoted(code);
      const auto near = loose_references.find(LooseKey(code));
      if (near != loose_references.end() && FindOpen(Key(near->second)) != nullptr) {
        About(Key(near->second),
              what + ", which matches this tenancy only if trailing blanks are ignored: " + Nowhere(group.count));
      } else if (near != loose_references.end()) {
        General(what + ", which matches the closed tenancy " + near->second +
                " only if trailing blanks are ignored: " + Nowhere(group.count));
      } else {
        General(what + ", which belongs to no tenancy: " + Nowhere(group.count));
      }
    }
  }

  static std::string Nowhere(std::size_t count) { return count == 1 ? "it counts nowhere." : "they count nowhere."; }

  void NoPeriodNotes(const std::vector<std::string>& keys) {
    // Rent-period rows whose code would match these tenancies but for
    // trailing blanks.
    std::unordered_map<std::string, std::string> wanted;  // loose key -> key
    for (const std::string& key : keys) wanted.emplace(LooseKey(OpenReference(key)), key);
    std::map<std::string, std::set<std::string>> near_codes;  // key -> codes
    Walk("select tenant_code from rent_periods", [&](const RecordSet& handle) {
      const Value code = FieldValue(handle, "tenant_code");
      if (code.IsNull()) return;
      std::string text = ValueText(code);
      const auto it = wanted.find(LooseKey(text));
      if (it != wanted.end() && Key(text) != it->second) near_codes[it->second].insert(std::move(text));
    });
    for (const std::string& key : keys) {
      std::string text = Plural(receipts_of_[key], "receipt", "receipts") +
                         " but no rent periods: its receipts count towards no period, and its calculated owing "
                         "is 0";
      const auto near = near_codes.find(key);
      if (near != near_codes.end()) {
        text += " (rent periods with tenant code";
        bool first = true;
        for (const std::string& code : near->second) {
          text += (first ? " " : ", ") + Quoted(code);
          first = false;
        }
        text += " would match only if trailing blanks were ignored)";
      }
      About(key, text + ".");
    }
  }

  // Receipts of open tenancies whose revenue group is Null, or is no
  // group of glcodes nor the rent group but would be one if trailing
  // blanks were ignored; and receipts whose amount is Null.
  void RevenueGroupNotes() {
    std::string known = "('" + QuoteText(context_.RentGroup) + "'";
    for (const std::string& code : group_codes_) known += ",'" + QuoteText(code) + "'";
    known += ")";
    // loose key -> the code it would match, and whether that code counts
    std::unordered_map<std::string, std::pair<std::string, bool>> counting;
    for (std::size_t i = 0; i < group_codes_.size(); ++i) {
      if (group_pays_extras_[i]) counting.emplace(LooseKey(group_codes_[i]), std::pair{group_codes_[i], false});
    }
    counting.insert_or_assign(LooseKey(context_.RentGroup), std::pair{context_.RentGroup, true});

    // Counts first: the rows are walked only when some receipt has a group
    // that is neither the rent group nor one of glcodes, or no amount.
    if (!only_) {
      const auto listed = Counts("select count(*) as n from revenues where [revenue group] in " + known, {"n"});
      if (!listed || (receipts_ >= 0 && (*listed)[0] == receipts_ && null_amounts_ == 0)) return;
    }
    std::string condition = "[revenue group] is null or [revenue group] not in " + known + " or amount is null";
    if (only_) condition = "tenant_code = '" + QuoteText(OpenReference(*only_)) + "' and (" + condition + ")";
    // key -> group text (empty: Null group) -> receipts
    std::map<std::string, std::map<std::optional<std::string>, ReceiptGroup>> by_tenancy;
    std::map<std::string, std::size_t> null_amounts;
    Walk("select tenant_code, [revenue group], amount from revenues where " + condition, [&](const RecordSet& handle) {
      const Value code = FieldValue(handle, "tenant_code");
      if (code.IsNull()) return;
      const std::string key = Key(ValueText(code));
      if (FindOpen(key) == nullptr || !InScope(key)) return;
      const Value amount = FieldValue(handle, "amount");
      if (amount.IsNull()) ++null_amounts[key];
      const Value group = FieldValue(handle, "revenue group");
      std::optional<std::string> text;
      if (!group.IsNull()) {
        text = ValueText(group);
        const std::string group_key = Key(*text);
        bool listed = group_key == Key(context_.RentGroup);
        for (const std::string& c : group_codes_) listed = listed || Key(c) == group_key;
        if (listed) return;  // only its amount was Null
      }
      ReceiptGroup& receipts = by_tenancy[key][text];
      ++receipts.count;
      if (!amount.IsNull()) receipts.total.Add(MoneyFromValue(amount));
    });
    for (const auto& [key, groups] : by_tenancy) {
      for (const auto& [group, receipts] : groups) {
        const std::string what = Plural(receipts.count, "receipt", "receipts") + " (total " +
                                 receipts.total.Text(sep_) + ") " + (receipts.count == 1 ? "has" : "have");
        if (!group) {
          About(key, what + " no revenue group (Null): " + Nowhere(receipts.count));
          continue;
        }
        const auto near = counting.find(LooseKey(*group));
        if (near == counting.end()) continue;
        About(key, what + " revenue group " + Quoted(*group) + ", which matches " +
                       (near->second.second ? "the rent group " : "the extra-charge group ") +
                       Quoted(near->second.first) + " only if trailing blanks are ignored: " + Nowhere(receipts.count));
      }
    }
    for (const auto& [key, n] : null_amounts) {
      About(key, Plural(n, "receipt has", "receipts have") + " no amount (Null), counted as 0.");
    }
  }

  void PeriodNotes() {
    std::string scope;
    if (only_) scope = "tenant_code = '" + QuoteText(OpenReference(*only_)) + "' and ";
    Walk("select tenant_code, period_from, rent_due from rent_periods where " + scope + "rent_due < 0",
         [&](const RecordSet& handle) {
           const Value code = FieldValue(handle, "tenant_code");
           if (code.IsNull()) return;
           const Money due = MoneyFromValue(FieldValue(handle, "rent_due"));
           const Money size = due.Abs();
           Total twice;
           twice.Add(size);
           twice.Add(size);
           About(Key(ValueText(code)),
                 "the rent period from " + PeriodDate(FieldValue(handle, "period_from")) + " has a rent due of " +
                     due.ToText(sep_) + " (a credit); the calculation charges it as " + size.ToText(sep_) +
                     ", which makes the calculated owing " + twice.Text(sep_) + " more than crediting it would.");
         });
    if (!only_) {
      const auto counts = Counts(
          "select count(*) as n, count(rent_due) as a, count(extra_charges) as b, "
          "count(paid) as c, count(extra_charges_paid) as d from rent_periods",
          {"n", "a", "b", "c", "d"});
      if (!counts) return;
      bool any_null = false;
      for (std::size_t i = 1; i < counts->size(); ++i) any_null = any_null || (*counts)[i] != (*counts)[0];
      if (!any_null) return;
    }
    Walk(
        "select tenant_code, period_from, rent_due, extra_charges, paid, extra_charges_paid from rent_periods "
        "where " +
            scope + "(rent_due is null or extra_charges is null or paid is null or extra_charges_paid is null)",
        [&](const RecordSet& handle) {
          const Value code = FieldValue(handle, "tenant_code");
          if (code.IsNull()) return;
          std::vector<std::string> nulls;
          std::vector<std::string> charges;
          for (const auto& [field, name, charge] :
               {std::tuple{"rent_due", "rent due", true}, std::tuple{"extra_charges", "extra charges", true},
                std::tuple{"paid", "paid", false}, std::tuple{"extra_charges_paid", "extra charges paid", false}}) {
            if (!FieldValue(handle, field).IsNull()) continue;
            nulls.emplace_back(name);
            if (charge) charges.emplace_back(name);
          }
          std::string text = "the rent period from " + PeriodDate(FieldValue(handle, "period_from")) + " has no " +
                             Joined(nulls) + " (Null)";
          if (!charges.empty()) text += "; the calculation counts its " + Joined(charges) + " as 0";
          About(Key(ValueText(code)), text + "; the recorded owing leaves the whole row out.");
        });
  }

  static std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
      text += names[i];
    }
    return text;
  }

  static std::string PeriodDate(const Value& value) {
    if (value.IsNull()) return "Null";
    std::string text = FormatOleDate(DateFromValue(value));
    constexpr std::string_view kMidnight = " 00:00:00";
    if (text.ends_with(kMidnight)) text.resize(text.size() - kMidnight.size());
    return text;
  }

  SharedDatabase& database_;
  const AnalysisContext& context_;
  char sep_;
  bool complete_ = true;
  std::optional<std::string> only_;

  std::vector<std::string> references_;  // of every tenancy row, in row order
  bool tenancies_read_ = false;          // references_ holds them all
  std::vector<OpenTenancy> open_order_;  // by key, in the order of their first rows
  sql::StringSet open_keys_;             // their keys: the id of each is its place there
  // The references of the later rows of an open key, in row order, by its
  // place in open_order_.
  std::map<std::size_t, std::vector<std::string>> later_spellings_;
  // Each open row with a reference, in row order: its place in open_order_
  // and in references_.
  std::vector<std::pair<std::size_t, std::size_t>> open_rows_;
  std::unordered_map<std::string, std::size_t> receipts_of_;
  std::int64_t receipts_ = -1;  // all receipts; -1 when not counted
  std::int64_t null_amounts_ = 0;
  std::vector<std::string> group_codes_;
  std::vector<bool> group_pays_extras_;

  std::vector<DataNote> general_;
  std::unordered_map<std::string, std::vector<std::string>> tenancy_notes_;
};

}  // namespace

DataNotes FindDataNotes(SharedDatabase& database, const AnalysisContext& context, std::span<const TenancyCheck> checks,
                        char decimal_separator) {
  assert(decimal_separator < '0' || decimal_separator > '9');
  NoteFinder finder(database, context, decimal_separator);
  finder.Run(checks, std::nullopt);
  return finder.Result();
}

DataNotes FindTenancyNotes(SharedDatabase& database, const AnalysisContext& context, std::string_view reference,
                           std::size_t period_count, char decimal_separator) {
  assert(decimal_separator < '0' || decimal_separator > '9');
  TenancyCheck check;
  check.reference = std::string(reference);
  check.period_count = period_count;
  NoteFinder finder(database, context, decimal_separator);
  finder.Run(std::span<const TenancyCheck>(&check, 1), reference);
  return finder.Result();
}

}  // namespace arrevance
