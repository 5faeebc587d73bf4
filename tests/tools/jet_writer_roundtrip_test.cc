// Writes a randomized database with every column type and reads it back
// with libmdb and with mdb-reader: every value must come back as written.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "tests/tools/mdb_readers.h"
#include "tools/jetwriter/jet_database.h"

namespace arrevance::jetwriter {
namespace {

using testing::LibmdbTable;

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  std::int64_t Int(std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_); }
  bool Chance(int percent) { return Int(1, 100) <= percent; }
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
  template <typename T>
  T Pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(Int(0, static_cast<std::int64_t>(v.size()) - 1))]; }

 private:
  std::mt19937_64 engine_;
};

// Characters worth a round trip: ASCII with quotes, Latin-1, characters whose
// low byte is zero (they forbid the compressed form), other scripts, and one
// outside the Basic Multilingual Plane (a surrogate pair).
const std::vector<std::string> kPieces = {
    "a", "Z", "7", " ", "'", "''", "\"", ",", ";", "\r\n", "\t", "é", "ß", "ÿ", "Ā", "Ω", "Ж",
    "一", "日本", "€", "ﬁ", "😀", "Dun Laoghaire", "O'Brien", "flat 3", "№5"};

std::size_t Utf16Length(const std::string& s) {
  std::size_t n = 0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

std::string RandomText(Random& r, std::size_t max_chars, bool ascii_only) {
  static const std::vector<std::string> kAscii = {"a", "b", " ", "'", "x", "Q"};
  std::string s;
  std::size_t length = 0;
  const auto target = static_cast<std::size_t>(r.Int(0, static_cast<std::int64_t>(max_chars)));
  while (true) {
    const std::string& piece = r.Pick(ascii_only ? kAscii : kPieces);
    const std::size_t n = Utf16Length(piece);
    if (length + n > target) break;
    s += piece;
    length += n;
  }
  return s;
}

DateTime RandomDate(Random& r) {
  static const std::vector<DateTime> kExtremes = {
      *DateTime::FromCivil(100, 1, 1), *DateTime::FromCivil(9999, 12, 31, 23, 59, 59),
      *DateTime::FromCivil(1899, 12, 30), *DateTime::FromCivil(1899, 12, 29, 6, 0, 0),
      *DateTime::FromCivil(1899, 12, 30, 23, 59, 59), *DateTime::FromCivil(1600, 2, 29, 12, 30, 0)};
  if (r.Chance(20)) return r.Pick(kExtremes);
  return *DateTime::FromCivil(static_cast<int>(r.Int(100, 9999)), static_cast<int>(r.Int(1, 12)),
                              static_cast<int>(r.Int(1, 28)), static_cast<int>(r.Int(0, 23)),
                              static_cast<int>(r.Int(0, 59)), static_cast<int>(r.Int(0, 59)));
}

Value RandomValue(Random& r, const Column& c) {
  if (c.type != ColumnType::kBoolean && r.Chance(12)) return nullptr;
  switch (c.type) {
    case ColumnType::kBoolean: return r.Chance(50);
    case ColumnType::kByte: return r.Chance(20) ? r.Pick(std::vector<std::int64_t>{0, 255}) : r.Int(0, 255);
    case ColumnType::kInteger: return r.Chance(20) ? r.Pick(std::vector<std::int64_t>{-32768, 32767, 0}) : r.Int(-32768, 32767);
    case ColumnType::kLong:
      return r.Chance(20) ? r.Pick(std::vector<std::int64_t>{INT32_MIN, INT32_MAX, 0, -1}) : r.Int(INT32_MIN, INT32_MAX);
    case ColumnType::kCurrency:
      return Currency{r.Chance(25) ? r.Pick(std::vector<std::int64_t>{INT64_MIN, INT64_MAX, 0, -1, 1, 10000})
                                   : r.Int(INT64_MIN, INT64_MAX) >> r.Int(0, 50)};
    case ColumnType::kSingle:
      return r.Chance(20) ? r.Pick(std::vector<double>{FLT_MAX, -FLT_MAX, FLT_MIN, 1e-40, 0.0})
                          : static_cast<double>(static_cast<float>(r.Real(-1e6, 1e6)));
    case ColumnType::kDouble:
      return r.Chance(20) ? r.Pick(std::vector<double>{DBL_MAX, -DBL_MAX, DBL_MIN, 5e-324, 0.1})
                          : r.Real(-1e12, 1e12);
    case ColumnType::kDateTime: return RandomDate(r);
    case ColumnType::kText:
      return r.Chance(10) ? std::string() : RandomText(r, static_cast<std::size_t>(c.size), r.Chance(40));
    case ColumnType::kMemo: {
      const int kind = static_cast<int>(r.Int(0, 9));
      if (kind == 0) return std::string();
      if (kind <= 5) return RandomText(r, 200, r.Chance(50));           // in the row
      if (kind <= 7) return RandomText(r, 1900, r.Chance(50));          // one long-value row
      return RandomText(r, 30000, r.Chance(50));                        // a chain of them
    }
  }
  return nullptr;
}

std::vector<TableData> RandomDatabase(std::uint64_t seed) {
  Random r(seed);
  std::vector<TableData> tables;
  TableData all{"all types 'é'",
                {TextColumn("short text", 10), TextColumn("long text", 255), MemoColumn("memo"), ByteColumn("byte"),
                 IntegerColumn("integer"), LongColumn("long"), BooleanColumn("boolean_yn"),
                 CurrencyColumn("currency"), SingleColumn("single"), DoubleColumn("double"),
                 DateTimeColumn("datetime"), TextColumn("Ünïcode name", 255)},
                {}};
  for (int i = 0; i < 1500; ++i) {
    std::vector<Value> row;
    for (const Column& c : all.columns) row.push_back(RandomValue(r, c));
    all.rows.push_back(std::move(row));
  }
  // One memo at the limit, in a row of its own.
  std::vector<Value> big;
  for (const Column& c : all.columns) big.push_back(c.type == ColumnType::kMemo ? Value(std::string(kMaxMemoChars - 1, 'q') + "é") : Value(nullptr));
  big[6] = true;
  all.rows.push_back(big);
  tables.push_back(std::move(all));

  // 255 columns with 64-character names: a definition over several pages,
  // and rows so wide that the memos must leave them.
  TableData wide{"wide", {}, {}};
  const std::vector<ColumnType> cycle = {ColumnType::kLong,  ColumnType::kText,     ColumnType::kBoolean,
                                         ColumnType::kCurrency, ColumnType::kByte, ColumnType::kDateTime,
                                         ColumnType::kMemo,  ColumnType::kDouble,   ColumnType::kInteger,
                                         ColumnType::kSingle};
  for (int i = 0; i < kMaxColumns; ++i) {
    std::string name = "column " + std::to_string(i) + " ";
    name.resize(kMaxNameChars, 'n');
    wide.columns.push_back({name, cycle[static_cast<std::size_t>(i) % cycle.size()], 8});
  }
  for (int i = 0; i < 40; ++i) {
    std::vector<Value> row;
    for (const Column& c : wide.columns) {
      row.push_back(c.type == ColumnType::kMemo ? Value(RandomText(r, 400, true)) : RandomValue(r, c));
    }
    wide.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(wide));

  // Tiny rows: the 255-rows-a-page limit binds before the bytes do.
  TableData tiny{"tiny", {BooleanColumn("flag")}, {}};
  for (int i = 0; i < 1000; ++i) tiny.rows.push_back({i % 3 == 0});
  tables.push_back(std::move(tiny));
  tables.push_back({"empty", {TextColumn("nothing", 1)}, {}});
  return tables;
}

// libmdb converts UCS-2 only: each half of a surrogate pair becomes '?'.
std::string AsLibmdbText(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out += n == 4 ? std::string("??") : s.substr(i, n);
    i += n;
  }
  return out;
}

std::string CurrencyText(std::int64_t scaled) {
  const bool negative = scaled < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string fraction = std::to_string(magnitude % 10000);
  fraction.insert(0, 4 - fraction.size(), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

std::string LittleEndian(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

std::string StoredBytes(const Column& c, const Value& v) {
  if (c.type == ColumnType::kSingle) {
    const auto f = static_cast<float>(*v.real());
    return LittleEndian(&f, 4);
  }
  const double d = c.type == ColumnType::kDateTime ? v.date()->ole : *v.real();
  return LittleEndian(&d, 8);
}

// JavaScript's Math.round of mdb-reader's date conversion.
double MdbReaderMillis(double ole) {
  const double x = ((ole - 25569) * 86400) * 1000;
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1 : f;
}

void ExpectLibmdbField(const Column& c, const Value& v, const testing::LibmdbField& f, const std::string& where) {
  SCOPED_TRACE(where);
  const bool empty = v.is_null() || (v.text() && v.text()->empty());
  if (empty) {
    EXPECT_FALSE(f.text.has_value()) << *f.text;
    return;
  }
  ASSERT_TRUE(f.text.has_value());
  switch (c.type) {
    case ColumnType::kText:
    case ColumnType::kMemo: EXPECT_EQ(*f.text, AsLibmdbText(*v.text())); break;
    case ColumnType::kBoolean: EXPECT_EQ(*f.text, *v.boolean() ? "1" : "0"); break;
    case ColumnType::kByte:
    case ColumnType::kInteger:
    case ColumnType::kLong: EXPECT_EQ(*f.text, std::to_string(*v.integer())); break;
    case ColumnType::kCurrency: EXPECT_EQ(*f.text, CurrencyText(v.currency()->scaled)); break;
    case ColumnType::kSingle:
    case ColumnType::kDouble:
    case ColumnType::kDateTime: EXPECT_EQ(f.raw, StoredBytes(c, v)); break;
  }
}

void ExpectMdbReaderField(const Column& c, const Value& v, const nlohmann::json& j, const std::string& where) {
  SCOPED_TRACE(where);
  if (v.is_null()) {
    EXPECT_TRUE(j.is_null()) << j.dump();
    return;
  }
  switch (c.type) {
    case ColumnType::kText:
    case ColumnType::kMemo: ASSERT_TRUE(j.is_string()); EXPECT_EQ(j.get<std::string>(), *v.text()); break;
    case ColumnType::kBoolean: EXPECT_EQ(j, *v.boolean()); break;
    case ColumnType::kByte:
    case ColumnType::kInteger:
    case ColumnType::kLong: EXPECT_EQ(j, *v.integer()); break;
    case ColumnType::kCurrency: {
      ASSERT_TRUE(j.is_string()) << j.dump();
      const auto read = Currency::Parse(j.get<std::string>());
      ASSERT_TRUE(read.has_value()) << j.dump();
      EXPECT_EQ(read->scaled, v.currency()->scaled);
      break;
    }
    case ColumnType::kSingle: EXPECT_EQ(j.get<double>(), static_cast<double>(static_cast<float>(*v.real()))); break;
    case ColumnType::kDouble: EXPECT_EQ(j.get<double>(), *v.real()); break;
    case ColumnType::kDateTime: EXPECT_EQ(j.at("date").get<double>(), MdbReaderMillis(v.date()->ole)); break;
  }
}

class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("jet-roundtrip-" + std::to_string(::getpid()) + ".mdb");
    tables_ = RandomDatabase(20240601);
    WriteDatabase(path_, tables_);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  const TableData& Expected(const std::string& name) const {
    for (const TableData& t : tables_) {
      if (t.name == name) return t;
    }
    throw std::runtime_error("no table " + name);
  }

  std::filesystem::path path_;
  std::vector<TableData> tables_;
};

TEST_F(RoundTripTest, LibmdbReadsEveryValue) {
  const auto read = testing::ReadWithLibmdb(path_, 5 << 18);  // room for the 1 MB memo (ASCII but one letter)
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), tables_.size());
  for (const LibmdbTable& t : *read) {
    const TableData& want = Expected(t.name);
    ASSERT_EQ(t.columns.size(), want.columns.size()) << t.name;
    for (std::size_t c = 0; c < want.columns.size(); ++c) {
      EXPECT_EQ(t.columns[c].name, want.columns[c].name);
      EXPECT_EQ(t.columns[c].type, static_cast<int>(want.columns[c].type));
    }
    EXPECT_EQ(t.row_count, static_cast<long>(want.rows.size()));
    ASSERT_EQ(t.rows.size(), want.rows.size()) << t.name;
    for (std::size_t r = 0; r < want.rows.size(); ++r) {
      for (std::size_t c = 0; c < want.columns.size(); ++c) {
        ExpectLibmdbField(want.columns[c], want.rows[r][c], t.rows[r][c],
                          t.name + " row " + std::to_string(r + 1) + " column " + want.columns[c].name);
      }
    }
  }
}

TEST_F(RoundTripTest, MdbReaderReadsEveryValue) {
  const auto read = testing::ReadWithMdbReader(path_);
  ASSERT_TRUE(read.has_value());
  const auto& tables = read->at("tables");
  ASSERT_EQ(tables.size(), tables_.size());
  for (const auto& t : tables) {
    const TableData& want = Expected(t.at("name").get<std::string>());
    const auto& columns = t.at("columns");
    ASSERT_EQ(columns.size(), want.columns.size());
    for (std::size_t c = 0; c < want.columns.size(); ++c) {
      EXPECT_EQ(columns[c].at("name"), want.columns[c].name);
    }
    EXPECT_EQ(t.at("rowCount"), want.rows.size());
    const auto& rows = t.at("rows");
    ASSERT_EQ(rows.size(), want.rows.size()) << want.name;
    for (std::size_t r = 0; r < want.rows.size(); ++r) {
      for (std::size_t c = 0; c < want.columns.size(); ++c) {
        ExpectMdbReaderField(want.columns[c], want.rows[r][c], rows[r][c],
                             want.name + " row " + std::to_string(r + 1) + " column " + want.columns[c].name);
      }
    }
  }
}

}  // namespace
}  // namespace arrevance::jetwriter
