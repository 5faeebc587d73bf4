// The remembered trees: a statement of a form parsed before comes out of the
// cache exactly as the parser makes it (every node's kind, positions, texts
// and values), whatever its literals hold, and a statement the parser
// rejects is rejected alike, at the same position.
#include "sql/parse_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sql/syntax/parser.h"

namespace arrevance::sql {
namespace {

void Print(const Expr* e, std::string& out) {
  if (e == nullptr) {
    out += "-";
    return;
  }
  out += "(" + std::to_string(static_cast<int>(e->kind)) + " " + std::to_string(e->position) + ":" +
         std::to_string(e->end) + " d" + std::to_string(e->depth) + " i" + std::to_string(e->integer) + " r" +
         std::to_string(e->real) + " t[" + e->text + "] q[" + e->qualifier + "] o" +
         std::to_string(static_cast<int>(e->op)) + " f" + std::to_string(static_cast<int>(e->fn)) +
         (e->negated ? " not" : "");
  for (const ExprPtr& operand : e->operands) {
    out += " ";
    Print(operand.get(), out);
  }
  out += ")";
}

std::string Print(const SelectStatement& s) {
  std::string out = "table[" + s.table + "]@" + std::to_string(s.table_position) + " items";
  for (const SelectItem& item : s.items) {
    out += item.star ? " *" : " ";
    if (!item.star) Print(item.expr.get(), out);
    out += " as[" + item.alias + "]";
  }
  out += " where ";
  Print(s.where.get(), out);
  out += " order";
  for (const OrderItem& item : s.order_by) {
    out += " ";
    Print(item.expr.get(), out);
    out += item.descending ? " desc" : " asc";
  }
  return out;
}

// What parsing gives: the tree printed, or the failure's number and position.
template <typename ParseFn>
std::string Outcome(ParseFn parse, const std::string& statement) {
  try {
    return Print(parse(statement));
  } catch (const ParseFailure& failure) {
    return "failure " + std::to_string(failure.error().number) + " at " + std::to_string(failure.position());
  }
}

TEST(ParseCacheTest, TreesOfAFormSeenBeforeAreThoseOfTheParser) {
  // Each group is one form: its statements go through one cache in turn
  // (the first one is remembered), each compared with the parser's tree.
  std::vector<std::vector<std::string>> forms = {
      {"select * from rent_periods where tenant_code = 'T1' order by period_from",
       "select * from rent_periods where tenant_code = 'A much longer code' order by period_from",
       "select * from rent_periods where tenant_code = '' order by period_from",
       "select * from rent_periods where tenant_code = 'O''Neil' order by period_from"},
      {"select sum(amount)+0 as paid from revenues where [revenue group] in ('xcvdfgsdfs','A','B')  and "
       "[revenue group]  <> 'RENT' and tenant_code = 'T1'",
       "select sum(amount)+0 as paid from revenues where [revenue group] in ('x','','BBBBBBBB')  and "
       "[revenue group]  <> 'r' and tenant_code = 'T1234567'"},
      {"select \"a\" + 'b' as [it's], #2001-02-03# as d from [t'x] where \"q\"\"q\" = c",
       "select \"\" + 'bbbbbbb' as [it's], #2001-02-03# as d from [t'x] where \"\"\"\" = c"},
      {"select x from t where 'lit'", "select x from t where 'a much longer literal'"},
      // Rejected statements: the failure's position follows the literals.
      {"select 'a' + from t", "select 'aaaaaa' + from t"},
      {"select x from t where y = 'a' and", "select x from t where y = 'abcdefgh' and"},
      {"select x from t where y = 'unterminated", "select x from t where y = 'also unterminated"},
      {"select x from t where d = #2001-02-30# and y = 'a'", "select x from t where d = #2001-02-30# and y = 'bb'"},
  };
  // Lists of as many literals as a form may have to be remembered, and of
  // more (parsed each time, not remembered).
  for (const std::size_t n : {ParseCache::kMaxLiterals, ParseCache::kMaxLiterals + 1, std::size_t{3000}}) {
    std::vector<std::string> group;
    for (const std::string code : {"T", "a longer code"}) {
      std::string statement = "select tenant_code from revenues where tenant_code not in (";
      for (std::size_t k = 0; k < n; ++k) statement += (k == 0 ? "'" : ",'") + code + std::to_string(k) + "'";
      group.push_back(statement + ") order by tenant_code");
    }
    forms.push_back(group);
  }
  for (const std::vector<std::string>& group : forms) {
    ParseCache cache;
    for (const std::string& statement : group) {
      EXPECT_EQ(Outcome([&](const std::string& s) { return cache.Parse(s); }, statement),
                Outcome([](const std::string& s) { return Parse(s); }, statement))
          << statement;
    }
  }
}

TEST(ParseCacheTest, StatementsOfOtherFormsAreNotMistakenForOne) {
  // Alike but for what stands outside the literals (a NUL among them).
  const std::vector<std::string> statements = {
      "select x from t where a = 'p' and b = 'q'",
      "select x from t where a = 'p and b = q'",
      "select x from t where a = 'p' and b = 'q' order by x",
      std::string("select x from t where a = 'p'\0and b = 'q'", 41),
      "select x from t where a = \"p\" and b = 'q'",
      "select x from t where [a'] = 'p' and b = 'q'",
  };
  ParseCache cache;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& statement : statements) {
      EXPECT_EQ(Outcome([&](const std::string& s) { return cache.Parse(s); }, statement),
                Outcome([](const std::string& s) { return Parse(s); }, statement))
          << statement;
    }
  }
}

// What a scan found: the form, and each literal's place and text.
std::string Cut(const StatementLiterals& literals) {
  std::string out = "form[" + literals.form + "]";
  for (std::size_t k = 0; k < literals.begins.size(); ++k) {
    out += " " + std::to_string(literals.begins[k]) + ":" + std::to_string(literals.ends[k]) + "[" + literals.texts[k] +
           "]";
  }
  return out;
}

TEST(ParseCacheTest, ARememberedFormIsCutAsTheLexerCutsIt) {
  // Each pair: a statement whose form is remembered, then one cut without
  // the lexer, which must find what the lexer finds.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"select * from t where c = 'T1' order by d", "select * from t where c = 'O''Neil''s' order by d"},
      {"select * from t where c = 'T1' order by d", "select * from t where c = '' order by d"},
      {"select \"a\" + 'b' as [it's], #2001-02-03# as d from [t\"x] where \"q\"\"q\" = c",
       "select \"it's\" + 'say \"\"' as [it's], #2001-02-03# as d from [t\"x] where \"\"\"\" = c"},
      {"select x from t where a in ('p','q')  and b <> 'r'", "select x from t where a in ('','''')  and b <> 'r[#'"},
      {std::string("select x from t where a = 'p'\0and b = 'q'", 41),
       std::string("select x from t where a = '\0'\0and b = ''", 40)},
      {"select x from t where a = 'p''q'", "select x from t where a = 'pq'''"},
  };
  for (const auto& [seed, statement] : pairs) {
    ParseCache cache;
    (void)cache.Parse(seed);
    StatementLiterals lexed;
    ASSERT_TRUE(ScanLiterals(statement, lexed)) << statement;
    StatementLiterals cut;
    ASSERT_TRUE(cache.ScanRemembered(statement, cut)) << statement;
    EXPECT_EQ(Cut(cut), Cut(lexed)) << statement;
    EXPECT_TRUE(cut.tokens.empty());
    EXPECT_EQ(Outcome([&](const std::string& s) { return cache.Parse(s); }, statement),
              Outcome([](const std::string& s) { return Parse(s); }, statement))
        << statement;
  }
}

TEST(ParseCacheTest, OnlyARememberedFormIsCutWithoutTheLexer) {
  // The seed remembered, each statement is of another form, or one the lexer
  // rejects: it is left to the lexer.
  ParseCache cache;
  (void)cache.Parse("select x from t where a = 'p' and b = 'q'");
  const std::vector<std::string> statements = {
      "select x from t where a = 'p' and b = 'q' order by x", "select x from t where a = 'p and b = q'",
      "select x from t where a = \"p\" and b = 'q'",          "select x from t where a = 'p' and b = 'q",
      "select x from t where [a = 'p' and b = 'q'",           "select x from t where [] = 'p' and b = 'q'",
      "select x from t where #a = 'p' and b = 'q'",           "select x from t where a = 'p' and b = 'q' !",
  };
  for (const std::string& statement : statements) {
    StatementLiterals cut;
    EXPECT_FALSE(cache.ScanRemembered(statement, cut)) << statement;
    EXPECT_EQ(Outcome([&](const std::string& s) { return cache.Parse(s); }, statement),
              Outcome([](const std::string& s) { return Parse(s); }, statement))
        << statement;
  }
  // Nothing remembered, nothing is cut.
  StatementLiterals cut;
  EXPECT_FALSE(ParseCache().ScanRemembered("select x from t where a = 'p' and b = 'q'", cut));
}

}  // namespace
}  // namespace arrevance::sql
