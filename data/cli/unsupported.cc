/*
 * Names the unsupported kind of a statement from its lexer tokens. The first token alone decides
 * whether the statement would change the database; otherwise one scan returns at the first GROUP
 * BY, LIKE, join word or comma between tables. A statement with none of these gives nullopt.
 */
#include "data/cli/unsupported.h"

#include <array>
#include <vector>

#include "sql/syntax/lexer.h"

namespace arrevance {

std::optional<std::string> UnsupportedStatementText(std::string_view statement) {
  const std::vector<sql::Token> tokens = sql::Tokenize(statement);
  if (tokens.empty() || tokens.front().kind == sql::TokenKind::kEnd) return std::nullopt;
  constexpr std::array<std::string_view, 6> kChanging = {"update", "delete", "insert", "create", "drop", "alter"};
  for (const std::string_view word : kChanging) {
    if (sql::IsKeyword(tokens.front(), word)) {
      std::string upper(word);
      for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
      return upper + " is not supported by arrevance-sql: it only reads the database.";
    }
  }
  bool in_from = false;
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const sql::Token& token = tokens[i];
    if (token.kind == sql::TokenKind::kSymbol) {
      if (token.raw == "(") ++depth;
      if (token.raw == ")") --depth;
      // A comma means a join only in the FROM list and outside parentheses. In "select a, b from
      // t, u" the first comma passes, as in_from is still false, and the second returns.
      if (token.raw == "," && in_from && depth == 0) return "A join is not supported by arrevance-sql.";
      continue;
    }
    if (token.kind != sql::TokenKind::kWord) continue;
    if (sql::IsKeyword(token, "group") && i + 1 < tokens.size() && sql::IsKeyword(tokens[i + 1], "by")) {
      return "GROUP BY is not supported by arrevance-sql.";
    }
    if (sql::IsKeyword(token, "like")) return "LIKE is not supported by arrevance-sql.";
    if (sql::IsKeyword(token, "join")) return "A join is not supported by arrevance-sql.";
    if (sql::IsKeyword(token, "from")) in_from = true;
    if (sql::IsKeyword(token, "where") || sql::IsKeyword(token, "order")) in_from = false;
  }
  return std::nullopt;
}

}  // namespace arrevance
