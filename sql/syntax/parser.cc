/*
 * Builds the syntax tree by recursive descent, with one token of lookahead and a second where a
 * word alone does not decide. ParseStatement walks the clauses in order and hands each expression
 * to ParseExpr, from which the methods call each other from the loosest operator to the tightest:
 * or, and, not, comparisons, sums, products, signs, operands. All of them share one position in
 * the token list and leave it at the first token they did not use. Errors leave by exception, so a
 * partly built tree never reaches the caller.
 */
#include "sql/syntax/parser.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <initializer_list>
#include <span>

#include "sql/syntax/date_literal.h"
#include "sql/syntax/lexer.h"

namespace arrevance::sql {
namespace {

constexpr const char* kMissingOperator = "Syntax error (missing operator)";
constexpr const char* kBadString = "Syntax error in string";
constexpr const char* kBadDate = "Syntax error in date";

// Words that are never a bare column or table name.
constexpr std::string_view kReserved[] = {
    "select", "from",    "where", "order", "by",     "and",      "or",  "not",   "is",   "null", "in",   "as",    "asc",
    "desc",   "between", "like",  "group", "having", "distinct", "top", "union", "join", "on",   "true", "false",
};

bool IsReserved(const Token& token) {
  // Brackets lift the restriction, since IsKeyword accepts only bare words: [order] can name a
  // column.
  return std::any_of(std::begin(kReserved), std::end(kReserved),
                     [&](std::string_view w) { return IsKeyword(token, w); });
}

bool IsSymbol(const Token& token, std::string_view symbol) {
  return token.kind == TokenKind::kSymbol && token.raw == symbol;
}

ExprPtr MakeExpr(Expr::Kind kind, std::size_t position, std::size_t end) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->position = position;
  e->end = end;
  return e;
}

// Reads one statement and is then done with; both Parse functions make a new one per call. The
// tree it returns copies the names and texts it needs, so it does not depend on the tokens
// afterwards.
class Parser {
 public:
  // REQUIRES: tokens are Tokenize(statement)'s, and outlive the parser.
  Parser(std::string_view statement, std::span<const Token> tokens) : s_(statement), tokens_(tokens) {}

  SelectStatement ParseStatement() {
    SelectStatement statement;
    // Positions in failures are byte offsets into the statement, taken from the token that did not
    // fit.
    if (!IsKeyword(Peek(), "select")) Fail(EngineErrorCode::kNotAStatement, Peek().begin);
    Next();
    ParseItems(statement);
    // Peek() is "from" now.
    Next();
    const Token& table = Peek();
    if ((table.kind == TokenKind::kWord && !IsReserved(table)) || table.kind == TokenKind::kBracketed) {
      statement.table = table.kind == TokenKind::kWord ? std::string(table.raw) : table.value;
      statement.table_position = table.begin;
      Next();
    } else {
      Fail(EngineErrorCode::kFromSyntax, table.begin);
    }
    if (IsKeyword(Peek(), "where")) {
      Next();
      // Marks where the expression's text begins, in case ExprError has to quote it. Each clause
      // that reads an expression must set this first.
      clause_start_ = position_;
      statement.where = ParseExpr();
      // ParseExpr stops at the first token it cannot use. Here that must be "order" or the end; in
      // "where a b" the b is reported as lacking an operator.
      if (!IsKeyword(Peek(), "order") && !AtStatementEnd()) ExprError(Peek(), kMissingOperator);
    } else if (!IsKeyword(Peek(), "order") && !AtStatementEnd()) {
      Fail(EngineErrorCode::kFromSyntax, Peek().begin);
    }
    if (IsKeyword(Peek(), "order")) {
      Next();
      if (!IsKeyword(Peek(), "by")) Fail(EngineErrorCode::kOrderBySyntax, Peek().begin);
      Next();
      ParseOrderBy(statement);
    }
    // One semicolon is accepted, and nothing may follow it.
    if (IsSymbol(Peek(), ";")) Next();
    if (Peek().kind != TokenKind::kEnd) Fail(EngineErrorCode::kCharactersAfterEnd, Peek().begin);
    return statement;
  }

 private:
  // Clamped to the last token, which is kEnd or a bad one. Looking past the end therefore sees
  // that token again, but an empty token list would break the subtraction.
  const Token& Peek(std::size_t ahead = 0) const { return tokens_[std::min(position_ + ahead, tokens_.size() - 1)]; }
  void Next() {
    // Never moves off the last token, so a bad token stays in view until some check rejects it.
    if (position_ + 1 < tokens_.size()) ++position_;
  }
  bool AtStatementEnd() const { return Peek().kind == TokenKind::kEnd || IsSymbol(Peek(), ";"); }

  [[noreturn]] void Fail(EngineErrorCode code, std::size_t at) const { throw ParseFailure(MakeEngineError(code), at); }

  // 3075 naming the expression of the clause being read.
  [[noreturn]] void ExprError(const Token& at, const char* what) const {
    // An unterminated literal is the real cause wherever it turns up, so it replaces the message
    // the caller chose.
    if (at.kind == TokenKind::kBadText) what = kBadString;
    if (at.kind == TokenKind::kBadDate) what = kBadDate;
    throw ParseFailure(MakeEngineError(EngineErrorCode::kExpressionSyntax, {what, ClauseText()}), at.begin);
  }

  // The text of the expression being read: from its start to the end of
  // its clause (a comma or the next clause's keyword outside parentheses).
  std::string ClauseText() const {
    const std::size_t begin = tokens_[clause_start_].begin;
    std::size_t end = begin;
    int depth = 0;
    for (std::size_t k = clause_start_; k < tokens_.size(); ++k) {
      const Token& t = tokens_[k];
      if (t.kind == TokenKind::kEnd) break;
      if (t.kind == TokenKind::kBad || t.kind == TokenKind::kBadText || t.kind == TokenKind::kBadDate) {
        // Where the lexer gave up, the clause's end cannot be told, so the rest of the statement
        // is quoted.
        end = s_.size();
        break;
      }
      // Inside parentheses these do not end the clause: the text of "a in (1, 2), b" is "a in (1,
      // 2)".
      if (depth == 0 && (IsSymbol(t, ",") || IsSymbol(t, ";") || IsKeyword(t, "from") || IsKeyword(t, "where") ||
                         IsKeyword(t, "order") || IsKeyword(t, "as") || IsKeyword(t, "asc") || IsKeyword(t, "desc"))) {
        break;
      }
      if (IsSymbol(t, "(")) ++depth;
      if (IsSymbol(t, ")")) --depth;
      end = t.end;
    }
    std::string text(s_.substr(begin, end - begin));
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    return text;
  }

  void ParseItems(SelectStatement& statement) {
    // Catches "select from t" before ParseExpr would report it as an expression error.
    if (IsKeyword(Peek(), "from") || AtStatementEnd()) {
      Fail(EngineErrorCode::kSelectSyntax, Peek().begin);
    }
    while (true) {
      SelectItem item;
      clause_start_ = position_;
      if (IsSymbol(Peek(), "*")) {
        item.star = true;
        Next();
      } else {
        item.expr = ParseExpr();
        if (IsKeyword(Peek(), "as")) {
          Next();
          const Token& name = Peek();
          if (name.kind == TokenKind::kWord && !IsReserved(name)) {
            item.alias = std::string(name.raw);
          } else if (name.kind == TokenKind::kBracketed) {
            item.alias = name.value;
          } else {
            Fail(EngineErrorCode::kSelectSyntax, name.begin);
          }
          Next();
        }
      }
      statement.items.push_back(std::move(item));
      if (IsSymbol(Peek(), ",")) {
        Next();
        continue;
      }
      if (IsKeyword(Peek(), "from")) return;
      // After a star or an alias the item is complete, so a stray token is an error of the select
      // list. After a plain expression it reads as a missing operator: "select a b from t" quotes
      // "a b".
      if (statement.items.back().star || !statement.items.back().alias.empty() || AtStatementEnd()) {
        Fail(EngineErrorCode::kSelectSyntax, Peek().begin);
      }
      ExprError(Peek(), kMissingOperator);
    }
  }

  void ParseOrderBy(SelectStatement& statement) {
    while (true) {
      OrderItem item;
      clause_start_ = position_;
      // Covers "order by" with nothing after it and a list that ends in a comma.
      if (AtStatementEnd()) Fail(EngineErrorCode::kOrderBySyntax, Peek().begin);
      item.expr = ParseExpr();
      if (IsKeyword(Peek(), "asc")) {
        Next();
      } else if (IsKeyword(Peek(), "desc")) {
        item.descending = true;
        Next();
      }
      statement.order_by.push_back(std::move(item));
      if (IsSymbol(Peek(), ",")) {
        Next();
        continue;
      }
      if (!AtStatementEnd()) Fail(EngineErrorCode::kOrderBySyntax, Peek().begin);
      return;
    }
  }

  // Guards the recursion of one nesting level.
  class Nest {
   public:
    explicit Nest(Parser& parser) : parser_(parser) {
      // Limits the call stack rather than the tree. A pair of parentheses costs two levels, one
      // for itself and one for the ParseExpr inside. When this throws, the destructor does not run
      // and the count stays raised, but the Parser is not used again.
      if (++parser_.nesting_ > kMaxDepth) {
        parser_.Fail(EngineErrorCode::kTooComplex, parser_.Peek().begin);
      }
    }
    ~Nest() { --parser_.nesting_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Parser& parser_;
  };

  // Sets the depth of a node whose operands are complete. Nest does not see chains built in a
  // loop: 1+2+3 makes a tree of depth 3 without deeper calls. The limit is therefore checked here
  // too, as work that recurses over the tree, destroying it included, goes as deep as the tree.
  ExprPtr Finish(ExprPtr e) {
    int depth = 0;
    for (const ExprPtr& operand : e->operands) depth = std::max(depth, operand->depth);
    e->depth = depth + 1;
    if (e->depth > kMaxDepth) Fail(EngineErrorCode::kTooComplex, e->position);
    return e;
  }

  // The new node spans from the start of left to the end of right. Both are read before the
  // operands are moved away.
  ExprPtr Binary(BinaryOp op, ExprPtr left, ExprPtr right) {
    auto e = MakeExpr(Expr::Kind::kBinary, left->position, right->end);
    e->op = op;
    e->operands.push_back(std::move(left));
    e->operands.push_back(std::move(right));
    return Finish(std::move(e));
  }

  ExprPtr ParseExpr() {
    // Parentheses, lists and aggregates all come back through here, so this guard bounds their
    // recursion.
    Nest nest(*this);
    ExprPtr left = ParseAnd();
    while (IsKeyword(Peek(), "or")) {
      Next();
      // The tree so far becomes the left operand, which makes equal operators group from the left:
      // a or b or c is (a or b) or c. The loops below work alike.
      left = Binary(BinaryOp::kOr, std::move(left), ParseAnd());
    }
    return left;
  }

  ExprPtr ParseAnd() {
    ExprPtr left = ParseNot();
    while (IsKeyword(Peek(), "and")) {
      Next();
      left = Binary(BinaryOp::kAnd, std::move(left), ParseNot());
    }
    return left;
  }

  ExprPtr ParseNot() {
    if (IsKeyword(Peek(), "not")) {
      Nest nest(*this);
      const std::size_t at = Peek().begin;
      Next();
      // Calls itself so that "not not a" works. As the operand is a whole comparison, "not a = b"
      // means not (a = b).
      ExprPtr operand = ParseNot();
      auto e = MakeExpr(Expr::Kind::kNot, at, operand->end);
      e->operands.push_back(std::move(operand));
      return Finish(std::move(e));
    }
    return ParseComparison();
  }

  // Leaves *op untouched when it returns false.
  static bool ComparisonOp(const Token& t, BinaryOp* op) {
    if (t.kind != TokenKind::kSymbol) return false;
    if (t.raw == "=")
      *op = BinaryOp::kEqual;
    else if (t.raw == "<>")
      *op = BinaryOp::kNotEqual;
    else if (t.raw == "<")
      *op = BinaryOp::kLess;
    else if (t.raw == ">")
      *op = BinaryOp::kGreater;
    else if (t.raw == "<=")
      *op = BinaryOp::kLessEqual;
    else if (t.raw == ">=")
      *op = BinaryOp::kGreaterEqual;
    else
      return false;
    return true;
  }

  ExprPtr ParseComparison() {
    ExprPtr left = ParseSum();
    // Comparisons chain from the left as well: a = b = c compares the truth of a = b with c.
    while (true) {
      BinaryOp op{};
      if (ComparisonOp(Peek(), &op)) {
        Next();
        left = Binary(op, std::move(left), ParseSum());
        continue;
      }
      if (IsKeyword(Peek(), "is")) {
        Next();
        bool negated = false;
        if (IsKeyword(Peek(), "not")) {
          negated = true;
          Next();
        }
        if (!IsKeyword(Peek(), "null")) ExprError(Peek(), kMissingOperator);
        // The end is read while "null" is still the current token.
        auto e = MakeExpr(Expr::Kind::kIsNull, left->position, Peek().end);
        Next();
        e->negated = negated;
        e->operands.push_back(std::move(left));
        left = Finish(std::move(e));
        continue;
      }
      // Needs the second token of lookahead: a "not" without "in" after it is left unread for the
      // caller to reject.
      const bool not_in = IsKeyword(Peek(), "not") && IsKeyword(Peek(1), "in");
      if (not_in || IsKeyword(Peek(), "in")) {
        if (not_in) Next();
        Next();
        left = ParseInList(std::move(left), not_in);
        continue;
      }
      return left;
    }
  }

  ExprPtr ParseInList(ExprPtr subject, bool negated) {
    Nest nest(*this);
    if (!IsSymbol(Peek(), "(")) ExprError(Peek(), kMissingOperator);
    Next();
    // The end is not known yet and is filled in at the closing parenthesis.
    auto e = MakeExpr(Expr::Kind::kIn, subject->position, 0);
    e->negated = negated;
    e->operands.push_back(std::move(subject));
    while (true) {
      // Each entry is a full expression, not just a literal. An empty list fails here, because ")"
      // starts no expression.
      e->operands.push_back(ParseExpr());
      if (IsSymbol(Peek(), ",")) {
        Next();
        continue;
      }
      if (!IsSymbol(Peek(), ")")) ExprError(Peek(), kMissingOperator);
      e->end = Peek().end;
      Next();
      return Finish(std::move(e));
    }
  }

  ExprPtr ParseSum() {
    ExprPtr left = ParseProduct();
    while (IsSymbol(Peek(), "+") || IsSymbol(Peek(), "-")) {
      // Read before Next moves on to the operand.
      const BinaryOp op = Peek().raw == "+" ? BinaryOp::kAdd : BinaryOp::kSubtract;
      Next();
      left = Binary(op, std::move(left), ParseProduct());
    }
    return left;
  }

  ExprPtr ParseProduct() {
    ExprPtr left = ParseUnary();
    while (IsSymbol(Peek(), "*") || IsSymbol(Peek(), "/")) {
      const BinaryOp op = Peek().raw == "*" ? BinaryOp::kMultiply : BinaryOp::kDivide;
      Next();
      // The operand is a signed one, so 2 * -3 needs no parentheses.
      left = Binary(op, std::move(left), ParseUnary());
    }
    return left;
  }

  ExprPtr ParseUnary() {
    if (IsSymbol(Peek(), "-") || IsSymbol(Peek(), "+")) {
      Nest nest(*this);
      const bool minus = Peek().raw == "-";
      const std::size_t at = Peek().begin;
      Next();
      ExprPtr operand = ParseUnary();
      // A plus sign leaves no node in the tree, though it still counts as a nesting level while it
      // is read.
      if (!minus) return operand;
      auto e = MakeExpr(Expr::Kind::kNegate, at, operand->end);
      e->operands.push_back(std::move(operand));
      return Finish(std::move(e));
    }
    return ParsePrimary();
  }

  ExprPtr ParseNumber(const Token& t) {
    bool whole = std::all_of(t.raw.begin(), t.raw.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (whole) {
      std::int64_t value = 0;
      const auto result = std::from_chars(t.raw.data(), t.raw.data() + t.raw.size(), value);
      // 2147483647 stays an integer, while 2147483648 falls through and becomes a real. The sign
      // is not part of the token, so -2147483648 is a negated real. Digits too many for 64 bits
      // also fall through, through result.ec.
      if (result.ec == std::errc() && value <= INT32_MAX) {
        auto e = MakeExpr(Expr::Kind::kInteger, t.begin, t.end);
        e->integer = value;
        return e;
      }
    }
    double value = 0;
    const auto result = std::from_chars(t.raw.data(), t.raw.data() + t.raw.size(), value);
    // Refuses a number beyond the range of double, such as 1e999, and one that was not read to its
    // end.
    if (result.ec != std::errc() || result.ptr != t.raw.data() + t.raw.size()) {
      ExprError(t, kMissingOperator);
    }
    auto e = MakeExpr(Expr::Kind::kReal, t.begin, t.end);
    e->real = value;
    return e;
  }

  ExprPtr ParsePrimary() {
    const Token& t = Peek();
    switch (t.kind) {
      case TokenKind::kNumber: {
        ExprPtr e = ParseNumber(t);
        Next();
        return e;
      }
      case TokenKind::kText: {
        auto e = MakeExpr(Expr::Kind::kText, t.begin, t.end);
        e->text = t.value;
        Next();
        return e;
      }
      case TokenKind::kDate: {
        double date = 0;
        // The lexer only found the two # signs; whether a date stands between them is decided
        // here, so ## fails too.
        if (!ParseDateLiteral(t.value, date)) ExprError(t, kBadDate);
        auto e = MakeExpr(Expr::Kind::kDate, t.begin, t.end);
        e->real = date;
        Next();
        return e;
      }
      case TokenKind::kBracketed: return ParseColumn();
      case TokenKind::kWord: break;
      default:
        // Parentheses add no node: grouping shows only in the shape of the tree.
        if (IsSymbol(t, "(")) {
          Nest nest(*this);
          Next();
          ExprPtr inner = ParseExpr();
          if (!IsSymbol(Peek(), ")")) ExprError(Peek(), kMissingOperator);
          Next();
          return inner;
        }
        ExprError(t, kMissingOperator);
    }
    if (IsKeyword(t, "true") || IsKeyword(t, "false")) {
      auto e = MakeExpr(Expr::Kind::kBoolean, t.begin, t.end);
      e->integer = IsKeyword(t, "true") ? -1 : 0;
      Next();
      return e;
    }
    // Comes before the column case: a word before "(" must be one of the four functions. Without
    // the parenthesis these words are ordinary names, so a column may be called count.
    if (IsSymbol(Peek(1), "(")) {
      AggregateFn fn{};
      if (IsKeyword(t, "sum"))
        fn = AggregateFn::kSum;
      else if (IsKeyword(t, "count"))
        fn = AggregateFn::kCount;
      else if (IsKeyword(t, "min"))
        fn = AggregateFn::kMin;
      else if (IsKeyword(t, "max"))
        fn = AggregateFn::kMax;
      else
        ExprError(Peek(1), kMissingOperator);
      return ParseAggregate(fn);
    }
    // Also stops a keyword where an operand is due, as in "a = and b".
    if (IsReserved(t)) ExprError(t, kMissingOperator);
    return ParseColumn();
  }

  ExprPtr ParseAggregate(AggregateFn fn) {
    Nest nest(*this);
    auto e = MakeExpr(Expr::Kind::kAggregate, Peek().begin, 0);
    e->fn = fn;
    Next();  // the name
    Next();  // "("
    // Only count takes a star, and it is then left without operands. In sum(*) the star reaches
    // ParseExpr and fails there.
    if (fn == AggregateFn::kCount && IsSymbol(Peek(), "*")) {
      Next();
    } else {
      e->operands.push_back(ParseExpr());
    }
    if (!IsSymbol(Peek(), ")")) ExprError(Peek(), kMissingOperator);
    e->end = Peek().end;
    Next();
    return Finish(std::move(e));
  }

  // name or name.name; Peek() is a word or a bracketed name.
  ExprPtr ParseColumn() {
    // The reference stays valid across Next, which moves only the position and not the tokens.
    const Token& first = Peek();
    auto e = MakeExpr(Expr::Kind::kColumn, first.begin, first.end);
    e->text = first.kind == TokenKind::kWord ? std::string(first.raw) : first.value;
    Next();
    if (IsSymbol(Peek(), ".")) {
      Next();
      const Token& second = Peek();
      if (!(second.kind == TokenKind::kBracketed || (second.kind == TokenKind::kWord && !IsReserved(second)))) {
        ExprError(second, kMissingOperator);
      }
      // The first name turns out to be the table's: t.c gives qualifier t and text c.
      e->qualifier = std::move(e->text);
      e->text = second.kind == TokenKind::kWord ? std::string(second.raw) : second.value;
      e->end = second.end;
      Next();
    }
    return e;
  }

  std::string_view s_;
  std::span<const Token> tokens_;
  std::size_t position_ = 0;
  // Index of the token where the current expression began; ClauseText quotes from there.
  std::size_t clause_start_ = 0;
  int nesting_ = 0;
};

}  // namespace

SelectStatement Parse(std::string_view statement) {
  // A named variable, because the parser only holds a span over the tokens and they must live
  // until it returns.
  const std::vector<Token> tokens = Tokenize(statement);
  return Parser(statement, tokens).ParseStatement();
}

SelectStatement Parse(std::string_view statement, std::span<const Token> tokens) {
  // The tokens must be those of this same statement, since the error text is cut from it by their
  // offsets.
  assert(!tokens.empty());
  return Parser(statement, tokens).ParseStatement();
}

}  // namespace arrevance::sql
