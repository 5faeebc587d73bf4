// The parser reads one select statement into its syntax tree (ast.h):
//
//   select item {, item} from table [where expr] [order by expr [asc|desc]
//     {, ...}] [;]
//   item  := * | expr [as name]
//   expr  := or-terms of and-terms of [not] comparisons; a comparison is
//            sum [= <> < > <= >= sum | is [not] null | [not] in (expr, ...)]
//   sum   := products joined by + and -; product: unary terms joined by * and /
//   unary := - unary | + unary | number | 'text' | "text" | #date# | true
//            | false | (expr) | sum(expr) | count(expr) | count(*) | min(expr)
//            | max(expr) | name | name.name     (name: word or [bracketed])
//
// Keywords in any letter case. A failure is an EngineFailure with DAO's
// number and text (3075 for an expression, 3141 the select list, 3131 the
// from clause, 3138 order by, 3129 not a select, 3142 text after the end,
// 3360 nesting deeper than kMaxDepth), and the byte position where it was
// found. The parser never fails in any other way, whatever the input.
#ifndef ARREVANCE_SQL_SYNTAX_PARSER_H_
#define ARREVANCE_SQL_SYNTAX_PARSER_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "errors/engine_error.h"
#include "sql/syntax/ast.h"
#include "sql/syntax/date_literal.h"
#include "sql/syntax/lexer.h"

namespace arrevance::sql {

inline constexpr int kMaxDepth = 200;

class ParseFailure : public EngineFailure {
 public:
  ParseFailure(DataError error, std::size_t position) : EngineFailure(std::move(error)), position_(position) {}
  std::size_t position() const { return position_; }

 private:
  std::size_t position_;
};

// Throws ParseFailure.
SelectStatement Parse(std::string_view statement);
// The same from the statement's tokens, cut already (Tokenize).
// REQUIRES: tokens are Tokenize(statement)'s.
SelectStatement Parse(std::string_view statement, std::span<const Token> tokens);

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_SYNTAX_PARSER_H_
