// The reader stream carries every kind of field through unchanged: Nulls,
// extreme numbers, empty and repeated texts (across Nulls and batches), and
// refuses a body that breaks its rules.
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jet/wire_coding.h"
#include "reader/reader_stream.h"

namespace arrevance::jet::stream {
namespace {

struct Row {
  bool null[4];
  std::int64_t integer;
  double number;
  std::string text;
  std::string memo;
};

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

const std::vector<ColumnKind> kKinds = {ColumnKind::kCurrency, ColumnKind::kDouble, ColumnKind::kText,
                                        ColumnKind::kMemo};

// Everything written to file, which is then closed.
std::vector<std::uint8_t> ReadBackAndClose(std::FILE* file) {
  std::fseek(file, 0, SEEK_END);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(file)));
  std::rewind(file);
  (void)!std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return bytes;
}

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
  return ReadBackAndClose(file);
}

TEST(ReaderStreamTest, RowsComeThroughAsTheyWent) {
  std::vector<Row> rows = {
      {{false, false, false, false}, INT64_MIN, -0.0, "O'Neil", ""},
      {{false, false, false, true}, INT64_MAX, std::numeric_limits<double>::infinity(), "O'Neil", ""},
      {{true, true, true, true}, 0, 0, "", ""},
      {{false, false, false, false}, -1, 1e-300, "O'Neil", "Ünïcødé 中文"},
      {{false, false, false, false}, 2, 2.5, "", "Ünïcødé 中文"},
  };
  // Enough rows of one repeated text for several batches.
  for (int i = 0; i < 40000; ++i) {
    rows.push_back({{false, false, false, i % 7 == 0},
                    i,
                    i / 3.0,
                    "T" + std::to_string(i / 100),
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
  ASSERT_EQ(end, rows.size());
  ASSERT_EQ(sink.rows.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    const Row& want = rows[r];
    const Row& got = sink.rows[r];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.null[i], want.null[i]);
    if (!want.null[0]) {
      EXPECT_EQ(got.integer, want.integer);
    }
    if (!want.null[1]) {
      EXPECT_EQ(std::signbit(got.number), std::signbit(want.number));
      EXPECT_EQ(got.number, want.number);
    }
    if (!want.null[2]) {
      EXPECT_EQ(got.text, want.text);
    }
    if (!want.null[3]) {
      EXPECT_EQ(got.memo, want.memo);
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// A batch's text indices take one byte, two or four by how many distinct
// texts it holds: rows come through at each width and across the edges,
// and an index past the texts is refused at each width.
TEST(ReaderStreamTest, TextIndicesComeThroughAtEveryWidth) {
  const std::vector<ColumnKind> kinds = {ColumnKind::kText};
  struct Got final : RowSink {
    void AddRow(std::span<const Field> fields) override {
      texts.push_back(fields[0].null ? std::string("<null>") : std::string(fields[0].text));
    }
    std::vector<std::string> texts;
  };
  for (const int distinct : {1, 255, 256, 257, 3000, 65535}) {
    SCOPED_TRACE(distinct);
    std::vector<std::string> want;
    for (int r = 0; r < 65536; ++r) {
      want.push_back(r % 11 == 5 ? std::string("<null>") : "t" + std::to_string(r % distinct));
    }
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
      Writer out(fileno(file));
      out.BeginRows(kinds);
      for (const std::string& text : want) {
        Field field;
        field.null = text == "<null>";
        field.text = text;
        out.AddRow({&field, 1});
      }
      out.Flush();
    }
    const std::vector<std::uint8_t> bytes = ReadBackAndClose(file);
    MessageSplitter splitter;
    splitter.Feed(bytes.data(), bytes.size());
    RowDecoder decoder(kinds);
    Got got;
    std::uint64_t count = 0;
    std::vector<std::uint8_t> last;
    while (auto message = splitter.Next()) {
      ASSERT_EQ(message->kind, Kind::kRows);
      ASSERT_TRUE(decoder.Decode(message->body, got, &count));
      last.assign(message->body.begin(), message->body.end());
    }
    EXPECT_EQ(got.texts, want);
    // A batch cut short by one byte of its last index is refused whole.
    last.pop_back();
    const std::size_t before = got.texts.size();
    EXPECT_FALSE(decoder.Decode(last, got, &count));
    EXPECT_EQ(got.texts.size(), before);
  }
  // Made by hand: two bytes an index, and four (more distinct texts than
  // the reader puts in a batch, as a damaged or foreign reader may send
  // them); an index past the texts is refused.
  for (const std::uint32_t rows : {300u, 65537u}) {
    SCOPED_TRACE(rows);
    const std::size_t width = rows > 65536 ? 4 : 2;
    std::string body;
    Put32(body, kColumnBatchMarker);
    Put32(body, rows);
    Put8(body, 0);
    PutVarint(body, rows);
    for (std::uint32_t t = 0; t < rows; ++t) PutText(body, std::to_string(t));
    for (std::uint32_t r = 0; r < rows; ++r) {
      if (width == 4) {
        Put32(body, rows - 1 - r);
      } else {
        Put16(body, static_cast<std::uint16_t>(rows - 1 - r));
      }
    }
    std::vector<std::uint8_t> bytes(body.begin(), body.end());
    RowDecoder decoder(kinds);
    Got got;
    std::uint64_t count = 0;
    ASSERT_TRUE(decoder.Decode(bytes, got, &count));
    ASSERT_EQ(got.texts.size(), rows);
    EXPECT_EQ(got.texts.front(), std::to_string(rows - 1));
    EXPECT_EQ(got.texts.back(), "0");
    // The last index becomes rows itself, one past the texts.
    std::string past;
    if (width == 4) {
      Put32(past, rows);
    } else {
      Put16(past, static_cast<std::uint16_t>(rows));
    }
    std::copy(past.begin(), past.end(), bytes.end() - static_cast<std::ptrdiff_t>(width));
    got.texts.clear();
    EXPECT_FALSE(decoder.Decode(bytes, got, &count));
    EXPECT_TRUE(got.texts.empty());
  }
}

// A read of no columns sends its rows' number alone, in messages of at
// most a batch's fields, and they count out to the rows written.
TEST(ReaderStreamTest, RowsOfNoColumnsComeThroughAsTheirNumber) {
  const std::size_t written = 2 * kMaxBatchCells + 12345;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    Writer out(fileno(file));
    out.BeginRows({});
    for (std::size_t r = 0; r < written; ++r) out.AddRow({});
    out.WriteEnd(out.rows_written());
    out.Flush();
  }
  const std::vector<std::uint8_t> bytes = ReadBackAndClose(file);
  MessageSplitter splitter;
  splitter.Feed(bytes.data(), bytes.size());
  RowDecoder decoder({});
  struct Count : RowSink {
    void AddRow(std::span<const Field> fields) override {
      EXPECT_TRUE(fields.empty());
      ++rows;
    }
    std::size_t rows = 0;
  } sink;
  std::uint64_t count = 0;
  std::optional<std::uint64_t> end;
  int messages = 0;
  while (auto message = splitter.Next()) {
    if (message->kind == Kind::kRows) {
      EXPECT_EQ(message->body.size(), 8u);
      ASSERT_TRUE(decoder.Decode(message->body, sink, &count));
      ++messages;
    } else {
      ASSERT_EQ(message->kind, Kind::kEnd);
      end = DecodeEnd(message->body);
    }
  }
  EXPECT_EQ(messages, 3);
  EXPECT_EQ(count, written);
  EXPECT_EQ(sink.rows, written);
  EXPECT_EQ(end, written);
}

TEST(ReaderStreamTest, BrokenBodiesAreRefused) {
  Collect sink;
  std::uint64_t count = 0;
  RowDecoder decoder(kKinds);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> body;
  };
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
  // Rows of no columns come as their number alone, at most a batch's
  // fields: a claim of four billion is refused at once, not counted out,
  // and so is a body of rows of any other form, the per-field rows of an
  // older reader among them.
  RowDecoder no_columns({});
  struct : RowSink {
    void AddRow(std::span<const Field> fields) override { EXPECT_TRUE(fields.empty()); }
  } empty_rows;
  EXPECT_FALSE(no_columns.Decode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, empty_rows, &count));
  std::uint64_t two = 0;
  EXPECT_TRUE(no_columns.Decode(std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}, empty_rows, &two));
  EXPECT_EQ(two, 2u);
  for (const std::vector<std::uint8_t>& refused : std::vector<std::vector<std::uint8_t>>{
           {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // four billion
           {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},              // none
           {0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0},           // a byte after the count
           {0xFE, 0xFF, 0xFF, 0xFF, 2, 0},                    // the count cut short
           {2, 0, 0, 0, 0, 0},                                // per-field rows
       }) {
    std::uint64_t none = 0;
    EXPECT_FALSE(no_columns.Decode(refused, empty_rows, &none));
    EXPECT_EQ(none, 0u);
  }
  // A read of columns takes no count of rows without them.
  EXPECT_FALSE(decoder.Decode(std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}, sink, &count));
  MessageSplitter splitter;
  const std::uint8_t unknown[] = {'X', 0, 0, 0, 0};
  splitter.Feed(unknown, sizeof unknown);
  EXPECT_FALSE(splitter.Next().has_value());
  EXPECT_TRUE(splitter.broken());
  EXPECT_FALSE(DecodeEnd(std::vector<std::uint8_t>{1, 2, 3}).has_value());
  EXPECT_FALSE(DecodeError(std::vector<std::uint8_t>{1, 0, 0, 0, 5, 'a'}).has_value());
}

// Rows gathered in lanes, as the reader's threads gather them, come out in
// the order the lanes are handed back, each row as it went in.
TEST(ReaderStreamTest, LanesComeThroughInTheOrderHandedBack) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::vector<Row> rows;
  {
    Writer out(fileno(file));
    out.BeginRows(kKinds);
    std::vector<std::unique_ptr<RowLane>> lanes;
    for (int l = 0; l < 3; ++l) lanes.push_back(out.NewLane());
    ASSERT_NE(lanes[0], nullptr);
    int n = 0;
    // Each round fills the lanes, then hands them back from the last to
    // the first: the rows are expected in that order.
    for (int round = 0; round < 4; ++round) {
      std::vector<std::vector<Row>> in_lane(3);
      for (int l = 0; l < 3; ++l) {
        for (int i = 0; i < 9000 * l + 3; ++i, ++n) {
          Row row{{n % 5 == 0, n % 7 == 0, n % 11 == 0, n % 3 == 0},
                  n * 1000003LL,
                  n / 7.0,
                  n % 13 == 0 ? "O'Neil" : "T" + std::to_string(n / 40),
                  std::string(static_cast<std::size_t>(n % 9), 'm')};
          Field fields[4];
          for (int c = 0; c < 4; ++c) fields[c].null = row.null[c];
          fields[0].integer = row.integer;
          fields[1].number = row.number;
          fields[2].text = row.text;
          fields[3].text = row.memo;
          lanes[static_cast<std::size_t>(l)]->AddRow(fields);
          in_lane[static_cast<std::size_t>(l)].push_back(row);
        }
      }
      for (int l = 2; l >= 0; --l) {
        out.TakeLane(*lanes[static_cast<std::size_t>(l)]);
        for (const Row& row : in_lane[static_cast<std::size_t>(l)]) rows.push_back(row);
      }
    }
    EXPECT_EQ(out.rows_written(), rows.size());
    out.WriteEnd(out.rows_written());
    out.Flush();
  }
  const std::vector<std::uint8_t> bytes = ReadBackAndClose(file);
  MessageSplitter splitter;
  splitter.Feed(bytes.data(), bytes.size());
  RowDecoder decoder(kKinds);
  Collect sink;
  std::uint64_t count = 0;
  while (auto message = splitter.Next()) {
    if (message->kind == Kind::kRows) {
      ASSERT_TRUE(decoder.Decode(message->body, sink, &count));
    }
  }
  ASSERT_EQ(sink.rows.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(sink.rows[r].null[i], rows[r].null[i]);
    if (!rows[r].null[0]) {
      ASSERT_EQ(sink.rows[r].integer, rows[r].integer);
    }
    if (!rows[r].null[1]) {
      ASSERT_EQ(sink.rows[r].number, rows[r].number);
    }
    if (!rows[r].null[2]) {
      ASSERT_EQ(sink.rows[r].text, rows[r].text);
    }
    if (!rows[r].null[3]) {
      ASSERT_EQ(sink.rows[r].memo, rows[r].memo);
    }
  }
}

// A lane's few rows wait to go out with the next message, but never past
// the moment the read waits for its pages: Idle writes them, whole.
TEST(ReaderStreamTest, RowsHeldBackGoOutWhenTheReadIsIdle) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const auto written = [&] {
    std::fflush(file);
    std::fseek(file, 0, SEEK_END);
    return std::ftell(file);
  };
  Writer out(fileno(file));
  out.BeginRows(kKinds);
  std::unique_ptr<RowLane> lane = out.NewLane();
  ASSERT_NE(lane, nullptr);
  Field fields[4];
  for (Field& field : fields) field.null = false;
  fields[0].integer = 42;
  fields[1].number = 0.5;
  fields[2].text = "T1";
  fields[3].text = "memo";
  lane->AddRow(fields);
  out.TakeLane(*lane);
  EXPECT_EQ(written(), 0) << "a small message is held back to go out with others";
  out.Idle();
  EXPECT_GT(written(), 0);
  out.Idle();  // nothing waits: nothing more is written
  const long after_idle = written();
  out.Flush();
  EXPECT_EQ(written(), after_idle);

  const std::vector<std::uint8_t> bytes = ReadBackAndClose(file);
  MessageSplitter splitter;
  splitter.Feed(bytes.data(), bytes.size());
  RowDecoder decoder(kKinds);
  Collect sink;
  std::uint64_t count = 0;
  while (auto message = splitter.Next()) {
    if (message->kind == Kind::kRows) {
      ASSERT_TRUE(decoder.Decode(message->body, sink, &count));
    }
  }
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(sink.rows[0].integer, 42);
  EXPECT_EQ(sink.rows[0].text, "T1");
  EXPECT_EQ(sink.rows[0].memo, "memo");
}

// A Currency column's batch goes in four bytes a value when all of its
// values fit them, in eight when one does not (wherever it comes), and
// comes through the same either way; a flag of 2 or 3 belongs to Currency
// alone, and a narrow batch cut short is refused.
TEST(ReaderStreamTest, CurrencyGoesNarrowWhereTheBatchFitsAndComesThroughTheSame) {
  const std::vector<ColumnKind> kinds = {ColumnKind::kCurrency};
  constexpr std::int64_t kWide = std::int64_t{INT32_MAX} + 1;
  struct Case {
    const char* name;
    std::vector<std::optional<std::int64_t>> values;  // nullopt: Null
    std::uint8_t flag;                                // the column's flag byte
  };
  std::vector<std::optional<std::int64_t>> wide_late(3000, std::int64_t{-7});
  wide_late.push_back(kWide);
  wide_late.push_back(std::nullopt);
  wide_late.push_back(std::int64_t{INT32_MIN});
  const std::vector<Case> cases = {
      {"the edges of 32 bits", {INT32_MIN, INT32_MAX, -1, 0, 1}, 2},
      {"with Nulls", {std::nullopt, 5, std::nullopt, INT32_MIN}, 3},
      {"one past the edge", {INT32_MAX, kWide}, 0},
      {"one below the edge", {std::int64_t{INT32_MIN} - 1, 0}, 0},
      {"a wide value after many narrow ones", wide_late, 1},
      {"the extremes", {INT64_MIN, INT64_MAX, std::nullopt}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchEncoder encoder(kinds);
    for (const std::optional<std::int64_t>& value : c.values) {
      Field field;
      field.null = !value;
      field.integer = value.value_or(0);
      encoder.Add(std::span<const Field>(&field, 1));
    }
    const std::string text = encoder.Finish();
    const std::vector<std::uint8_t> body(text.begin(), text.end());
    ASSERT_GT(body.size(), 8u);
    EXPECT_EQ(body[8], c.flag);
    struct Values : RowSink {
      void AddRow(std::span<const Field> fields) override {
        got.push_back(fields[0].null ? std::nullopt : std::optional<std::int64_t>(fields[0].integer));
      }
      std::vector<std::optional<std::int64_t>> got;
    } sink;
    RowDecoder decoder(kinds);
    std::uint64_t count = 0;
    ASSERT_TRUE(decoder.Decode(body, sink, &count));
    EXPECT_EQ(sink.got, c.values);
    // Cut anywhere, the batch is refused whole.
    for (std::size_t cut = 4; cut < body.size(); ++cut) {
      sink.got.clear();
      EXPECT_FALSE(decoder.Decode(std::span<const std::uint8_t>(body.data(), cut), sink, &count)) << cut;
      EXPECT_TRUE(sink.got.empty());
    }
    // The same bytes as another kind's, eight bytes wide, are refused.
    if ((c.flag & 2) != 0) {
      RowDecoder as_large_number({ColumnKind::kBigInt});
      EXPECT_FALSE(as_large_number.Decode(body, sink, &count));
      std::vector<std::uint8_t> flag_beyond = body;
      flag_beyond[8] = 4 + (c.flag & 1);
      EXPECT_FALSE(decoder.Decode(flag_beyond, sink, &count));
    }
  }
}

// A column batch that breaks any rule is refused whole: nothing of it
// reaches the sink.
TEST(ReaderStreamTest, BrokenColumnBatchesAreRefusedWhole) {
  // One Long column and one Text column, two rows: 5 and Null; "ab" twice.
  const std::vector<ColumnKind> kinds = {ColumnKind::kLong, ColumnKind::kText};
  const std::vector<std::uint8_t> good = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0,   0,   1, 0x02, 5,
                                          0,    0,    0,    0,    1, 2, 'a', 'b', 0, 0};
  Collect unused;
  struct Counting : RowSink {
    void AddRow(std::span<const Field> fields) override {
      rows.push_back({fields[0].null, fields[0].integer, std::string(fields[1].text)});
    }
    struct Got {
      bool null;
      std::int64_t integer;
      std::string text;
    };
    std::vector<Got> rows;
  } sink;
  std::uint64_t count = 0;
  RowDecoder decoder(kinds);
  ASSERT_TRUE(decoder.Decode(good, sink, &count));
  ASSERT_EQ(sink.rows.size(), 2u);
  EXPECT_FALSE(sink.rows[0].null);
  EXPECT_EQ(sink.rows[0].integer, 5);
  EXPECT_TRUE(sink.rows[1].null);
  EXPECT_EQ(sink.rows[0].text, "ab");
  EXPECT_EQ(sink.rows[1].text, "ab");
  struct Case {
    const char* name;
    std::size_t at;      // the byte changed
    std::uint8_t value;  // to this
  };
  const Case cases[] = {
      {"more rows than the bitmaps hold", 4, 9},  {"a flag that is neither 0 nor 1", 8, 2},
      {"an unused bit of a bitmap set", 9, 0x06}, {"a text index past the texts", 19, 1},
      {"more distinct texts than rows", 15, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> body = good;
    body[c.at] = c.value;
    sink.rows.clear();
    EXPECT_FALSE(decoder.Decode(body, sink, &count));
    EXPECT_TRUE(sink.rows.empty());
  }
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(decoder.Decode(longer, sink, &count));
  for (std::size_t cut = 4; cut < good.size(); ++cut) {
    sink.rows.clear();
    EXPECT_FALSE(decoder.Decode(std::span<const std::uint8_t>(good.data(), cut), sink, &count)) << cut;
    EXPECT_TRUE(sink.rows.empty());
  }
  // A column batch has columns.
  RowDecoder no_columns({});
  EXPECT_FALSE(no_columns.Decode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, sink, &count));
  (void)unused;
}

}  // namespace
}  // namespace arrevance::jet::stream

namespace arrevance::jet::stream {
namespace {

// A session's requests come through the splitter as they went, one after
// the other; a request that breaks a rule is refused.
TEST(ReaderStreamRequestTest, RequestsComeThroughAsTheyWentAndBrokenOnesAreRefused) {
  Request catalog;
  Request rows;
  rows.verb = Request::Verb::kRows;
  rows.table = 5;
  rows.columns = {0, 3, 4095};
  Request no_columns;
  no_columns.verb = Request::Verb::kRows;
  no_columns.table = 2;
  const std::string bytes = EncodeRequest(catalog) + EncodeRequest(rows) + EncodeRequest(no_columns);
  MessageSplitter splitter;
  // Byte by byte: a request split anywhere is whole once its last byte came.
  std::vector<Request> got;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    splitter.Feed(&byte, 1);
    while (std::optional<MessageSplitter::Message> message = splitter.Next()) {
      ASSERT_EQ(message->kind, Kind::kRequest);
      const std::optional<Request> request = DecodeRequest(message->body);
      ASSERT_TRUE(request.has_value());
      got.push_back(*request);
    }
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], catalog);
  EXPECT_EQ(got[1], rows);
  EXPECT_EQ(got[2], no_columns);
  EXPECT_EQ(splitter.pending(), 0u);

  const std::vector<std::vector<std::uint8_t>> broken = {
      {},                                         // no verb
      {'x'},                                      // an unknown verb
      {'c', 0},                                   // the catalog with more
      {'r', 1, 0, 0},                             // a table number cut short
      {'r', 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0},  // two columns announced, one given
      {'r', 1, 0, 0, 0, 0, 0x10, 0, 0},           // more columns than any table has
  };
  for (const std::vector<std::uint8_t>& body : broken) {
    EXPECT_FALSE(DecodeRequest(body).has_value()) << body.size() << " bytes";
  }
}

}  // namespace
}  // namespace arrevance::jet::stream
