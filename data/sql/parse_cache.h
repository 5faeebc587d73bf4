// ParseCache gives the syntax tree of a statement as Parse does, and
// remembers the trees it made by the statement's form: its text outside the
// quoted text literals. Statements of one form differ only in those
// literals, which the parser takes as they come whatever they hold, so their
// trees differ only in the literals' texts and, after each literal, in
// where the rest of the text stands. A statement of a form seen before gets
// a copy of the remembered tree with its own literal texts and positions,
// without being parsed again: a run asks the same few statements for every
// tenancy with another code in them.
#ifndef ARREVANCE_DATA_SQL_PARSE_CACHE_H_
#define ARREVANCE_DATA_SQL_PARSE_CACHE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/sql/ast.h"

namespace arrevance::sql {

class ParseCache {
 public:
  // Parse(statement). Throws what Parse throws.
  SelectStatement Parse(std::string_view statement);

  // The forms remembered at most; statements of other forms are parsed.
  static constexpr std::size_t kMaxForms = 64;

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

  std::unordered_map<std::string, Form> forms_;
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_DATA_SQL_PARSE_CACHE_H_
