/*
 * Cuts the statement in one pass, choosing the kind of each token from its first character and,
 * where needed, the next one or two. Tokens keep a view of the statement as written, so the
 * statement's text must outlive them; quoted, bracketed and date tokens also hold a copy of their
 * contents. The pass ends at the end of the text or at the first bad token, which then stands last
 * in place of kEnd.
 */
#include "sql/syntax/lexer.h"

#include <algorithm>

namespace arrevance::sql {
namespace {

// Bytes from 0x80 up count as letters, so names outside ASCII stay whole without being decoded.
bool IsWordStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsWordChar(unsigned char c) { return IsWordStart(c) || IsDigit(c); }

}  // namespace

bool IsKeyword(const Token& token, std::string_view keyword) {
  // A bracketed name is no kWord, so [select] never matches a keyword.
  if (token.kind != TokenKind::kWord || token.raw.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    char c = token.raw[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != keyword[i]) return false;
  }
  return true;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  Tokenize(s, tokens);
  return tokens;
}

void Tokenize(std::string_view s, std::vector<Token>& tokens) {
  tokens.clear();
  std::size_t i = 0;
  const std::size_t n = s.size();
  // Gives 0 past the end, which matches no digit, quote or operator, so looking ahead needs no
  // bounds check.
  auto at = [&](std::size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(s[k]) : 0; };
  while (true) {
    while (i < n && at(i) <= ' ') ++i;
    Token token;
    token.begin = i;
    if (i == n) {
      token.kind = TokenKind::kEnd;
      token.end = n;
      tokens.push_back(std::move(token));
      return;
    }
    const unsigned char c = at(i);
    if (IsWordStart(c)) {
      while (i < n && IsWordChar(at(i))) ++i;
      token.kind = TokenKind::kWord;
    } else if (IsDigit(c) || (c == '.' && IsDigit(at(i + 1)))) {
      while (IsDigit(at(i))) ++i;
      if (at(i) == '.') {
        ++i;
        while (IsDigit(at(i))) ++i;
      }
      // The exponent is taken only when a digit follows: 1e5 is one number, but 1e is the number 1
      // and then the word e.
      if ((at(i) == 'e' || at(i) == 'E') &&
          (IsDigit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && IsDigit(at(i + 2))))) {
        i += 2;
        while (IsDigit(at(i))) ++i;
      }
      token.kind = TokenKind::kNumber;
    } else if (c == '\'' || c == '"') {
      ++i;
      // Stays bad until a closing quote is found; without one the token runs to the end of the
      // statement.
      token.kind = TokenKind::kBadText;
      while (i < n) {
        // Up to the next quote at once.
        const std::size_t quote = std::min(s.find(static_cast<char>(c), i), n);
        token.value.append(s.substr(i, quote - i));
        i = quote;
        if (i == n) break;
        // A doubled quote stands for one and the text goes on: 'it''s' collects it, then a quote,
        // then s.
        if (at(i + 1) == c) {
          token.value.push_back(static_cast<char>(c));
          i += 2;
          continue;
        }
        ++i;
        token.kind = TokenKind::kText;
        break;
      }
    } else if (c == '[') {
      const std::size_t close = s.find(']', i + 1);
      // Empty brackets are bad as well, but end at their bracket, while an unclosed one takes the
      // rest of the text.
      if (close == std::string_view::npos || close == i + 1) {
        token.kind = TokenKind::kBad;
        i = close == std::string_view::npos ? n : close + 1;
      } else {
        token.kind = TokenKind::kBracketed;
        token.value = std::string(s.substr(i + 1, close - i - 1));
        i = close + 1;
      }
    } else if (c == '#') {
      const std::size_t close = s.find('#', i + 1);
      if (close == std::string_view::npos) {
        token.kind = TokenKind::kBadDate;
        i = n;
      } else {
        token.kind = TokenKind::kDate;
        token.value = std::string(s.substr(i + 1, close - i - 1));
        i = close + 1;
      }
    } else if ((c == '<' && (at(i + 1) == '>' || at(i + 1) == '=')) || (c == '>' && at(i + 1) == '=')) {
      // Tested before the single characters, or <= would be cut into < and =.
      token.kind = TokenKind::kSymbol;
      i += 2;
    } else if (c == '=' || c == '<' || c == '>' || c == '+' || c == '-' || c == '*' || c == '/' || c == '(' ||
               c == ')' || c == ',' || c == ';' || c == '.') {
      token.kind = TokenKind::kSymbol;
      ++i;
    } else {
      token.kind = TokenKind::kBad;
      ++i;
    }
    token.end = i;
    token.raw = s.substr(token.begin, token.end - token.begin);
    const bool bad =
        token.kind == TokenKind::kBad || token.kind == TokenKind::kBadText || token.kind == TokenKind::kBadDate;
    tokens.push_back(std::move(token));
    // No kEnd follows a bad token, so readers must not run past the last token.
    if (bad) return;
  }
}

}  // namespace arrevance::sql
