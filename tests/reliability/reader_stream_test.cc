// The reader stream carries every kind of field through unchanged: Nulls,
// extreme numbers, empty and repeated texts (across Nulls and batches), and
// refuses a body that breaks its rules.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/jet/reader_stream.h"

namespace arrevance::jet::stream {
namespace {

// One row in the column order of kKinds: null[i] belongs to column i, and the four members after
// it hold the values of columns 0 to 3.
struct Row {
  bool null[4];
  std::int64_t integer;
  double number;
  std::string text;
  std::string memo;
};

// Keeps the decoded rows, with their texts in strings of their own, so that they can be compared
// once all decoding is over.
class Collect final : public RowSink {
 public:
  void AddRow(std::span<const Field> fields) override {
    Row row{};
    for (int i = 0; i < 4; ++i) row.null[i] = fields[static_cast<std::size_t>(i)].null;
    row.integer = fields[0].integer;
    row.number = fields[1].number;
    row.text = fields[2].text;
    row.memo = fields[3].text;
    rows.push_back(row);
  }
  std::vector<Row> rows;
};

// The writer and the decoder must be given the same kinds in the same order. Encode and Collect
// address the columns by these positions, so a change here has to be made there too.
const std::vector<ColumnKind> kKinds = {ColumnKind::kCurrency, ColumnKind::kDouble,
                                        ColumnKind::kText, ColumnKind::kMemo};

// Writer needs a descriptor, so the stream goes to a temporary file and is read back from it. If
// that file can't be made the result is empty, and the caller's checks on the batches and the end
// message then fail.
std::vector<std::uint8_t> Encode(const std::vector<Row>& rows) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return {};
  {
    Writer out(fileno(file));
    out.BeginRows(kKinds);
    for (const Row& row : rows) {
      Field fields[4];
      for (int i = 0; i < 4; ++i) fields[i].null = row.null[i];
      fields[0].integer = row.integer;
      fields[1].number = row.number;
      fields[2].text = row.text;
      fields[3].text = row.memo;
      out.AddRow(fields);
    }
    out.WriteEnd(out.rows_written());
    out.Flush();
  }
  // The rows went in through the descriptor, not through this FILE, so the size is found by
  // seeking to the end.
  std::fseek(file, 0, SEEK_END);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(file)));
  std::rewind(file);
  (void)!std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return bytes;
}

TEST(ReaderStreamTest, RowsComeThroughAsTheyWent) {
  // The all-Null third row stands between two rows with "O'Neil", so a repeated text has to
  // survive a Null in between.
  std::vector<Row> rows = {
      {{false, false, false, false}, INT64_MIN, -0.0, "O'Neil", ""},
      {{false, false, false, true}, INT64_MAX, std::numeric_limits<double>::infinity(), "O'Neil", ""},
      {{true, true, true, true}, 0, 0, "", ""},
      {{false, false, false, false}, -1, 1e-300, "O'Neil", "Ünïcødé 中文"},
      {{false, false, false, false}, 2, 2.5, "", "Ünïcødé 中文"},
  };
  // Enough rows of one repeated text for several batches.
  for (int i = 0; i < 40000; ++i) {
    // The text changes every 100 rows, and the memo is Null in every seventh. At i = 50 the memo
    // is empty but not Null, so the two must stay distinct.
    rows.push_back({{false, false, false, i % 7 == 0}, i, i / 3.0, "T" + std::to_string(i / 100),
                    std::string(static_cast<std::size_t>(i % 50), 'x')});
  }
  const std::vector<std::uint8_t> bytes = Encode(rows);
  MessageSplitter splitter;
  // Fed in uneven pieces, as a pipe gives them.
  RowDecoder decoder(kKinds);
  Collect sink;
  std::uint64_t count = 0;
  std::optional<std::uint64_t> end;
  int batches = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 7777) {
    splitter.Feed(bytes.data() + at, std::min<std::size_t>(7777, bytes.size() - at));
    // One piece may complete several messages or none, so the splitter is drained before the next
    // piece is fed.
    while (auto message = splitter.Next()) {
      if (message->kind == Kind::kRows) {
        ASSERT_TRUE(decoder.Decode(message->body, sink, &count));
        ++batches;
      } else {
        ASSERT_EQ(message->kind, Kind::kEnd);
        end = DecodeEnd(message->body);
      }
    }
  }
  EXPECT_GT(batches, 2);
  // This also fails when no end message came, since end is then unset.
  ASSERT_EQ(end, rows.size());
  ASSERT_EQ(sink.rows.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    const Row& want = rows[r];
    const Row& got = sink.rows[r];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.null[i], want.null[i]);
    // A value under a Null is not compared; only the Null mark has to come through.
    if (!want.null[0]) {
      EXPECT_EQ(got.integer, want.integer);
    }
    if (!want.null[1]) {
      // -0.0 == 0.0 holds, so the comparison of values alone would miss a lost sign.
      EXPECT_EQ(std::signbit(got.number), std::signbit(want.number));
      EXPECT_EQ(got.number, want.number);
    }
    if (!want.null[2]) {
      EXPECT_EQ(got.text, want.text);
    }
    if (!want.null[3]) {
      EXPECT_EQ(got.memo, want.memo);
    }
    // Stops at the first row that differs, rather than reporting up to 40005 of them.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(ReaderStreamTest, BrokenBodiesAreRefused) {
  Collect sink;
  std::uint64_t count = 0;
  RowDecoder decoder(kKinds);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> body;
  };
  // Each body starts with its row count, lowest byte first: {2, 0, 0, 0} claims two rows and then
  // ends, while {0, 0, 0, 0, 9} claims none and leaves a byte over.
  const std::vector<Case> cases = {
      {"row count with no rows", {2, 0, 0, 0}},
      {"a repeat with nothing before", {1, 0, 0, 0, 0x0B, 0}},
      {"a text longer than the body", {1, 0, 0, 0, 0x0B, 0x7F, 'a', 'b'}},
      {"bytes after the last row", {0, 0, 0, 0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decoder.Decode(c.body, sink, &count));
  }
  // Rows of no columns still take a byte each: a claim of four billion in
  // a short body is refused at once, not counted out.
  RowDecoder no_columns({});
  struct : RowSink {
    void AddRow(std::span<const Field> fields) override { EXPECT_TRUE(fields.empty()); }
  } empty_rows;
  EXPECT_FALSE(no_columns.Decode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0},
                                 empty_rows, &count));
  std::uint64_t two = 0;
  // The accepted counterpart: two rows claimed, and exactly two bytes left for them.
  EXPECT_TRUE(no_columns.Decode(std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0}, empty_rows, &two));
  EXPECT_EQ(two, 2u);
  MessageSplitter splitter;
  const std::uint8_t unknown[] = {'Q', 0, 0, 0, 0};
  splitter.Feed(unknown, sizeof unknown);
  EXPECT_FALSE(splitter.Next().has_value());
  // Next() also returns nothing when it merely needs more bytes; broken() tells the two apart.
  EXPECT_TRUE(splitter.broken());
  EXPECT_FALSE(DecodeEnd(std::vector<std::uint8_t>{1, 2, 3}).has_value());
  EXPECT_FALSE(DecodeError(std::vector<std::uint8_t>{1, 0, 0, 0, 5, 'a'}).has_value());
}

}  // namespace
}  // namespace arrevance::jet::stream
