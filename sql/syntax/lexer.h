// The lexer cuts a statement into tokens: words, [bracketed names], numbers,
// 'text' and "text" literals, #date# literals and operators. Keywords are
// words; the parser compares them without regard to case.
#ifndef ARREVANCE_SQL_SYNTAX_LEXER_H_
#define ARREVANCE_SQL_SYNTAX_LEXER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace arrevance::sql {

enum class TokenKind {
  kWord,
  kBracketed,  // value: the name inside the brackets
  kNumber,
  kText,    // value: the text with quotes removed and doubled quotes single
  kDate,    // value: what stands between the #s
  kSymbol,  // = <> < > <= >= + - * / ( ) , ; .
  kEnd,
  kBadText,  // an unterminated text literal
  kBadDate,  // an unterminated date literal
  kBad,      // an unterminated bracket or a character no token starts with
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view raw;  // the token as written
  std::string value;     // for kBracketed, kText, kDate
};

// Every token of statement, the last one kEnd or a bad one.
std::vector<Token> Tokenize(std::string_view statement);
// The same into tokens, whose storage is used again.
void Tokenize(std::string_view statement, std::vector<Token>& tokens);

// Whether token is the word keyword (lower case ASCII), in any case.
bool IsKeyword(const Token& token, std::string_view keyword);

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_SYNTAX_LEXER_H_
