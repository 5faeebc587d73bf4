// Texts within (whether every text of one column is held by another)
// against what "column not in (every text of the other)" selects, evaluated
// row by row: on columns kept in codes of one byte, of two and as the ids
// themselves, counted for an index or not, with letter case, trailing
// blanks, Nulls, a text missing, no rows; and nothing answered for what is
// not read yet or is no text column.
#include "sql/texts_within.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/data/fixture.h"

namespace arrevance {
namespace {

using Value = jetwriter::Value;
using Texts = std::vector<std::optional<std::string>>;  // one a row; nothing for Null

test_support::FixtureTable TextTable(const std::string& name, const Texts& texts) {
  test_support::FixtureTable table{name, {jetwriter::TextColumn("code", 20), jetwriter::LongColumn("n")}, {}};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    table.rows.push_back({texts[i] ? Value(*texts[i]) : Value(), Value(static_cast<std::int64_t>(i))});
  }
  return table;
}

// rows rows of distinct texts in turn, every null_every-th Null (0: none);
// the texts vary in letter case and some end in a blank.
Texts Codes(int rows, int distinct, int null_every) {
  Texts texts;
  for (int i = 0; i < rows; ++i) {
    const int k = (i * 7919) % distinct;
    if (null_every != 0 && i % null_every == 0) {
      texts.emplace_back();
    } else {
      texts.emplace_back((k % 3 == 0 ? "c" : "C") + std::to_string(k) + (k % 5 == 0 ? " " : ""));
    }
  }
  return texts;
}

// The distinct texts of texts, Null left out, in a first-seen order.
std::vector<std::string> Distinct(const Texts& texts) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& text : texts) {
    if (text && seen.insert(*text).second) out.push_back(*text);
  }
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
  return out + "'";
}

std::string Upper(std::string text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return text;
}

// The references a codes column is compared with, made from its texts.
struct Within {
  const char* name;
  bool holds;  // every code is among them
  std::vector<std::string> texts;
};

std::vector<Within> WithinCases(const Texts& codes) {
  const std::vector<std::string> distinct = Distinct(codes);
  std::vector<Within> cases;
  cases.push_back({"same", true, distinct});
  std::vector<std::string> upper;
  for (const std::string& text : distinct) upper.push_back(Upper(text));
  cases.push_back({"upper", true, upper});
  std::vector<std::string> more = distinct;
  more.insert(more.end(), {"extra", "C99999 ", ""});
  cases.push_back({"more", true, more});
  if (!distinct.empty()) {
    std::vector<std::string> missing(distinct.begin() + 1, distinct.end());
    cases.push_back({"missing", false, missing});
    std::vector<std::string> blanks = distinct;
    blanks.back() += " ";  // trailing blanks count
    cases.push_back({"blank", false, blanks});
  }
  cases.push_back({"none", distinct.empty(), {}});
  return cases;
}

TEST(TextsWithinTest, AnswersWhatNotInEveryTextSelects) {
  struct CodeTable {
    const char* name;
    Texts texts;
  };
  const std::vector<CodeTable> code_tables = {
      {"bytes", Codes(3000, 40, 9)},        // codes of one byte
      {"pairs", Codes(6000, 2000, 0)},      // codes of two bytes
      {"direct", Codes(80000, 80000, 13)},  // the ids themselves
      {"nulls", Texts(50, std::nullopt)},   // every row Null
      {"empty", Texts{}},                   // no rows
  };
  std::vector<test_support::FixtureTable> tables;
  for (const CodeTable& codes : code_tables) {
    tables.push_back(TextTable(codes.name, codes.texts));
    for (const Within& within : WithinCases(codes.texts)) {
      Texts texts(within.texts.begin(), within.texts.end());
      texts.emplace_back();  // a Null reference is no text
      tables.push_back(TextTable(std::string(codes.name) + "_" + within.name, texts));
    }
  }
  test_support::TempDir dir;
  const std::string path = (dir.path() / "within.mdb").string();
  test_support::WriteDatabase(path, tables);
  auto engine = test_support::OpenEngine(path);

  for (const CodeTable& codes : code_tables) {
    SCOPED_TRACE(codes.name);
    for (const Within& within : WithinCases(codes.texts)) {
      SCOPED_TRACE(within.name);
      const std::string other = std::string(codes.name) + "_" + within.name;
      std::string list;
      for (const std::string& text : within.texts) list += (list.empty() ? "(" : ",") + Quoted(text);
      const std::string condition = list.empty() ? "code is not null" : "code not in " + list + ")";
      const std::string selected =
          test_support::RunCsv(*engine, "select count(*) as n from " + std::string(codes.name) + " where " + condition,
                               /*fast_paths=*/false);
      ASSERT_EQ(selected.rfind("\"n\"\n", 0), 0u) << selected;
      EXPECT_EQ(selected == "\"n\"\n0\n", within.holds) << selected;
      // Read already (the codes by the statement, the others now).
      (void)test_support::RunCsv(*engine, "select code from " + other);
      EXPECT_EQ(engine->TextsHeldWithin(codes.name, "code", other, "code"), std::optional<bool>(within.holds));
      // Names in any letter case, as statements take them.
      EXPECT_EQ(engine->TextsHeldWithin(Upper(codes.name), "CODE", Upper(other), "Code"),
                std::optional<bool>(within.holds));
    }
    // Counted for an index (an equality on the column), the answers stay.
    (void)test_support::RunCsv(*engine, "select n from " + std::string(codes.name) + " where code = 'C1'");
    for (const Within& within : WithinCases(codes.texts)) {
      const std::string other = std::string(codes.name) + "_" + within.name;
      (void)test_support::RunCsv(*engine, "select n from " + other + " where code = 'C2'");
      EXPECT_EQ(engine->TextsHeldWithin(codes.name, "code", other, "code"), std::optional<bool>(within.holds))
          << within.name << " counted";
    }
  }
}

TEST(TextsWithinTest, NothingForWhatIsNotReadOrIsNoTextColumn) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "unread.mdb").string();
  test_support::WriteDatabase(path, {TextTable("a", {"x", "y"}), TextTable("b", {"X", std::nullopt})});
  auto engine = test_support::OpenEngine(path);
  EXPECT_EQ(engine->TextsHeldWithin("a", "code", "b", "code"), std::nullopt);  // neither read
  (void)test_support::RunCsv(*engine, "select code from a");
  EXPECT_EQ(engine->TextsHeldWithin("a", "code", "b", "code"), std::nullopt);  // b not read
  EXPECT_EQ(engine->TextsHeldWithin("a", "code", "a", "code"), std::optional<bool>(true));
  (void)test_support::RunCsv(*engine, "select code, n from b");
  EXPECT_EQ(engine->TextsHeldWithin("a", "code", "b", "code"), std::optional<bool>(false));
  EXPECT_EQ(engine->TextsHeldWithin("b", "code", "a", "code"), std::optional<bool>(true));
  EXPECT_EQ(engine->TextsHeldWithin("a", "n", "b", "code"), std::nullopt);  // a's n not read
  EXPECT_EQ(engine->TextsHeldWithin("b", "n", "b", "code"), std::nullopt);  // no text column
  EXPECT_EQ(engine->TextsHeldWithin("a", "code", "b", "n"), std::nullopt);
  EXPECT_EQ(engine->TextsHeldWithin("a", "nothing", "b", "code"), std::nullopt);
  EXPECT_EQ(engine->TextsHeldWithin("nowhere", "code", "b", "code"), std::nullopt);
}

}  // namespace
}  // namespace arrevance
