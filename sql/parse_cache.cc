#include "sql/parse_cache.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include "sql/syntax/parser.h"

namespace arrevance::sql {
namespace {

// Appends text to a form, each NUL doubled so that no form reads as a
// literal's mark.
void AppendToForm(std::string_view text, std::string& form) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t nul = text.find('\0', i);
    if (nul == std::string_view::npos) {
      form.append(text.substr(i));
      return;
    }
    form.append(text.substr(i, nul - i));
    form.append(2, '\0');
    i = nul + 1;
  }
}

// The statement's tokens, its quoted text literals and its form, from the
// lexer's tokens. Nothing for a statement the lexer finds a bad token in
// (which the parser rejects).
bool Scan(std::string_view s, StatementLiterals& out) {
  out.form.clear();
  out.begins.clear();
  out.ends.clear();
  out.texts.clear();
  Tokenize(s, out.tokens);
  const TokenKind last = out.tokens.back().kind;
  if (last == TokenKind::kBad || last == TokenKind::kBadText || last == TokenKind::kBadDate) return false;
  out.form.reserve(s.size());
  std::size_t outside = 0;  // where the text outside the literals goes on
  for (const Token& token : out.tokens) {
    if (token.kind != TokenKind::kText) continue;
    AppendToForm(s.substr(outside, token.begin - outside), out.form);
    // The quote kind stays in the form; the text is left out of it.
    out.form.push_back('\0');
    out.form.push_back(s[token.begin]);
    out.begins.push_back(token.begin);
    out.ends.push_back(token.end);
    out.texts.push_back(token.value);
    outside = token.end;
  }
  AppendToForm(s.substr(outside), out.form);
  return true;
}

// The literals and form of s as Scan cuts them, found without the lexer and
// its tokens (out.tokens is left empty). No token but a literal holds a
// quote, and none but a bracketed name and a date holds a quote, a bracket
// or a #: outside those two, every quote starts a literal, as the lexer
// finds it. False where the lexer would find a bad token among them (an
// empty or unterminated bracket, an unterminated date or literal). A
// character no token starts with goes unseen here: the cut is taken only
// for a form that the lexer has cut before, which holds none.
bool CutLiterals(std::string_view s, StatementLiterals& out) {
  out.tokens.clear();
  out.form.clear();
  out.begins.clear();
  out.ends.clear();
  std::size_t literals = 0;
  const std::size_t n = s.size();
  std::size_t outside = 0;  // where the text outside the literals goes on
  std::size_t i = 0;
  while (i < n) {
    const char c = s[i];
    if (c == '[' || c == '#') {
      const std::size_t close = s.find(c == '[' ? ']' : '#', i + 1);
      if (close == std::string_view::npos || (c == '[' && close == i + 1)) return false;
      i = close + 1;
      continue;
    }
    if (c != '\'' && c != '"') {
      ++i;
      continue;
    }
    if (out.texts.size() <= literals) out.texts.emplace_back();
    std::string& text = out.texts[literals];
    text.clear();
    std::size_t at = i + 1;
    bool closed = false;
    while (at < n) {
      const std::size_t quote = std::min(s.find(c, at), n);
      text.append(s.substr(at, quote - at));
      at = quote;
      if (at == n) break;
      if (at + 1 < n && s[at + 1] == c) {
        text.push_back(c);
        at += 2;
        continue;
      }
      ++at;
      closed = true;
      break;
    }
    if (!closed) return false;
    AppendToForm(s.substr(outside, i - outside), out.form);
    out.form.push_back('\0');
    out.form.push_back(c);
    out.begins.push_back(i);
    out.ends.push_back(at);
    ++literals;
    outside = at;
    i = at;
  }
  AppendToForm(s.substr(outside), out.form);
  out.texts.resize(literals);
  return true;
}

// Where an offset of the remembered statement stands in the new one: moved
// by the change in length of every literal that ends at or before it.
class Shift {
 public:
  Shift(const std::vector<std::size_t>& old_ends, const std::vector<std::ptrdiff_t>& growth)
      : old_ends_(old_ends), growth_(growth) {}

  std::size_t operator()(std::size_t offset) const {
    std::ptrdiff_t moved = 0;
    for (std::size_t k = 0; k < old_ends_.size() && old_ends_[k] <= offset; ++k) moved += growth_[k];
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + moved);
  }

 private:
  const std::vector<std::size_t>& old_ends_;
  const std::vector<std::ptrdiff_t>& growth_;
};

// A copy of e for the new statement: positions moved, the literal that
// began at literal_begins[k] in the remembered statement given texts[k].
ExprPtr Copy(const Expr& e, const Shift& shift, const std::vector<std::size_t>& literal_begins,
             const std::vector<std::string>& texts) {
  auto copy = std::make_unique<Expr>();
  copy->kind = e.kind;
  copy->position = shift(e.position);
  copy->end = shift(e.end);
  copy->depth = e.depth;
  copy->integer = e.integer;
  copy->real = e.real;
  copy->text = e.text;
  if (e.kind == Expr::Kind::kText) {
    for (std::size_t k = 0; k < literal_begins.size(); ++k) {
      if (literal_begins[k] == e.position) {
        copy->text = texts[k];
        break;
      }
    }
  }
  copy->qualifier = e.qualifier;
  copy->op = e.op;
  copy->fn = e.fn;
  copy->negated = e.negated;
  copy->operands.reserve(e.operands.size());
  for (const ExprPtr& operand : e.operands) {
    copy->operands.push_back(Copy(*operand, shift, literal_begins, texts));
  }
  return copy;
}

// A copy of tree for a statement of its form (see Copy).
SelectStatement CopyTree(const SelectStatement& tree, const Shift& shift,
                         const std::vector<std::size_t>& literal_begins, const std::vector<std::string>& texts) {
  auto copy = [&](const ExprPtr& e) -> ExprPtr { return e ? Copy(*e, shift, literal_begins, texts) : nullptr; };
  SelectStatement out;
  for (const SelectItem& item : tree.items) {
    SelectItem copied;
    copied.star = item.star;
    copied.expr = copy(item.expr);
    copied.alias = item.alias;
    out.items.push_back(std::move(copied));
  }
  out.table = tree.table;
  out.table_position = shift(tree.table_position);
  out.where = copy(tree.where);
  for (const OrderItem& item : tree.order_by) {
    OrderItem copied;
    copied.expr = copy(item.expr);
    copied.descending = item.descending;
    out.order_by.push_back(std::move(copied));
  }
  return out;
}

// A copy of tree as it is.
SelectStatement Clone(const SelectStatement& tree) {
  static const std::vector<std::size_t> kNoOffsets;
  static const std::vector<std::ptrdiff_t> kNoGrowth;
  static const std::vector<std::string> kNoTexts;
  return CopyTree(tree, Shift(kNoOffsets, kNoGrowth), kNoOffsets, kNoTexts);
}

}  // namespace

std::optional<StatementLiterals> ScanLiterals(std::string_view statement) {
  StatementLiterals out;
  if (!Scan(statement, out)) return std::nullopt;
  return out;
}

bool ScanLiterals(std::string_view statement, StatementLiterals& out) { return Scan(statement, out); }

SelectStatement ParseCache::Parse(std::string_view statement) {
  return Parse(statement, ScanRemembered(statement, scanned_) || Scan(statement, scanned_) ? &scanned_ : nullptr);
}

bool ParseCache::ScanRemembered(std::string_view statement, StatementLiterals& out) const {
  return !forms_.empty() && CutLiterals(statement, out) && forms_.find(out.form) != forms_.end();
}

SelectStatement ParseCache::Parse(std::string_view statement, const StatementLiterals* literals) {
  if (literals == nullptr) return sql::Parse(statement);
  if (literals->begins.size() > kMaxLiterals) return sql::Parse(statement, literals->tokens);
  const StatementLiterals* scanned = literals;
  const auto found = forms_.find(scanned->form);
  if (found == forms_.end()) {
    assert(!scanned->tokens.empty());  // cut by the lexer (ScanRemembered's cut has a form remembered)
    SelectStatement tree = sql::Parse(statement, scanned->tokens);
    if (forms_.size() < kMaxForms) {
      Form form;
      form.tree = Clone(tree);  // the first is given away
      for (std::size_t k = 0; k < scanned->begins.size(); ++k) {
        form.literals.push_back({scanned->begins[k], scanned->ends[k], scanned->texts[k]});
      }
      forms_.emplace(scanned->form, std::move(form));
    }
    return tree;
  }
  return CopyOf(found->second, *scanned);
}

std::optional<SelectStatement> ParseCache::ParseWithoutChanges(std::string_view statement,
                                                               const StatementLiterals* literals) const {
  if (literals == nullptr) return sql::Parse(statement);
  if (literals->begins.size() > kMaxLiterals) return sql::Parse(statement, literals->tokens);
  const auto found = forms_.find(literals->form);
  if (found == forms_.end()) {
    if (forms_.size() < kMaxForms) return std::nullopt;  // Parse would remember it
    assert(!literals->tokens.empty());
    return sql::Parse(statement, literals->tokens);
  }
  return CopyOf(found->second, *literals);
}

SelectStatement ParseCache::CopyOf(const Form& form, const StatementLiterals& scanned) {
  assert(form.literals.size() == scanned.begins.size());
  std::vector<std::size_t> old_ends;
  std::vector<std::size_t> old_begins;
  std::vector<std::ptrdiff_t> growth;
  for (std::size_t k = 0; k < form.literals.size(); ++k) {
    const Literal& old = form.literals[k];
    old_begins.push_back(old.begin);
    old_ends.push_back(old.end);
    growth.push_back(static_cast<std::ptrdiff_t>(scanned.ends[k] - scanned.begins[k]) -
                     static_cast<std::ptrdiff_t>(old.end - old.begin));
  }
  return CopyTree(form.tree, Shift(old_ends, growth), old_begins, scanned.texts);
}

}  // namespace arrevance::sql
