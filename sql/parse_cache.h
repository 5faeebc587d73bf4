// ParseCache gives the syntax tree of a statement as Parse does, and
// remembers the trees it made by the statement's form: its text outside the
// quoted text literals. Statements of one form differ only in those
// literals, which the parser takes as they come whatever they hold, so their
// trees differ only in the literals' texts and, after each literal, in
// where the rest of the text stands. A statement of a form seen before gets
// a copy of the remembered tree with its own literal texts and positions,
// without being parsed again: a run asks the same few statements for every
// tenancy with another code in them.
//
// Thread-safety: used from one thread; ParseWithoutChanges changes nothing,
// and several threads may call it at once while none calls Parse.
#ifndef ARREVANCE_SQL_PARSE_CACHE_H_
#define ARREVANCE_SQL_PARSE_CACHE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sql/syntax/ast.h"
#include "sql/syntax/lexer.h"

namespace arrevance::sql {

// A statement's tokens (the lexer's; none when cut without it, by
// ParseCache::ScanRemembered), its quoted text literals and its form (the
// text outside them, with a mark for each); nothing for a statement in which
// the lexer finds a bad token (an unterminated literal, bracketed name or
// date, a character no token starts with).
struct StatementLiterals {
  std::vector<Token> tokens;
  std::string form;
  std::vector<std::size_t> begins;  // each literal's opening quote
  std::vector<std::size_t> ends;    // just past its closing quote
  std::vector<std::string> texts;   // what each holds, doubled quotes single
};
std::optional<StatementLiterals> ScanLiterals(std::string_view statement);
// The same into out (whose storage is used again); false for nothing.
bool ScanLiterals(std::string_view statement, StatementLiterals& out);

class ParseCache {
 public:
  // Parse(statement). Throws what Parse throws.
  SelectStatement Parse(std::string_view statement);
  // The same with the statement's literals already cut (ScanLiterals; null
  // when it found nothing).
  SelectStatement Parse(std::string_view statement, const StatementLiterals* literals);

  // Parse(statement, literals) where that remembers nothing new: for a
  // statement of a form remembered, or one parsed without being remembered;
  // nothing (and nothing changed) for one Parse would remember.
  // Throws what Parse throws.
  std::optional<SelectStatement> ParseWithoutChanges(std::string_view statement,
                                                     const StatementLiterals* literals) const;

  // ScanLiterals(statement, out) for a statement of a form remembered, cut
  // without the lexer: out.tokens is left empty (a remembered form's tree is
  // copied, not parsed). False for a statement of any other form, out then
  // holding nothing of use.
  bool ScanRemembered(std::string_view statement, StatementLiterals& out) const;

  // The forms remembered at most; statements of other forms are parsed.
  static constexpr std::size_t kMaxForms = 64;
  // A statement with more literals than this (a list of every reference of
  // a table) is parsed and not remembered: it is not one asked again with
  // another code, and remembering it would cost a second parse.
  static constexpr std::size_t kMaxLiterals = 256;

 private:
  struct Literal {
    std::size_t begin = 0;  // the opening quote
    std::size_t end = 0;    // just past the closing quote
    std::string text;       // what it holds, doubled quotes single
  };
  struct Form {
    SelectStatement tree;
    std::vector<Literal> literals;
  };

  // A statement's tree from its form's remembered one.
  static SelectStatement CopyOf(const Form& form, const StatementLiterals& scanned);

  std::unordered_map<std::string, Form> forms_;
  StatementLiterals scanned_;  // the last statement's of Parse(statement), its storage kept
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_PARSE_CACHE_H_
