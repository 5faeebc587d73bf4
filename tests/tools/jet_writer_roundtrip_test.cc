// Writes a randomized database with every column type and reads it back
// with libmdb and with mdb-reader: every value must come back as written,
// and every column with its type (and a Decimal's precision and scale).
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "tests/tools/mdb_readers.h"
#include "tools/jetwriter/jet_database.h"

namespace arrevance::jetwriter {
namespace {

using test_support::LibmdbTable;

// Builds one pseudo-random database in memory, writes it to a temporary file and compares what two
// separate readers return with the values in memory. All draws come from one seeded generator, so
// the tables depend on the seed and on the order of the draws. The fixture writes the file afresh
// before each test; the tests then match tables by name, and columns and rows by position.
// Expected values are put in each reader's own form first, so that a difference in formatting does
// not count as lost data.
class Random {
 public:
  // The engine gives the same numbers for a seed everywhere, but the standard leaves the method of
  // the distributions to the library, so another standard library can turn one seed into different
  // tables.
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // Both ends are included, and lo must not exceed hi.
  std::int64_t Int(std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
  }
  // Int(1, 100) has 100 equally likely results, so percent is exact: 20 accepts 1 to 20, 0 accepts
  // nothing and 100 accepts everything.
  bool Chance(int percent) { return Int(1, 100) <= percent; }
  // The width hi - lo must itself fit a double, so values such as DBL_MAX come from fixed lists
  // and not from a range.
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
  // The list must not be empty: its last index would be -1, below the lower bound of the draw. The
  // element is returned as a copy.
  template <typename T>
  T Pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Int(0, static_cast<std::int64_t>(v.size()) - 1))];
  }

 private:
  std::mt19937_64 engine_;
};

// Characters worth a round trip: ASCII with quotes, Latin-1, characters whose
// low byte is zero (they forbid the compressed form), other scripts, and one
// outside the Basic Multilingual Plane (a surrogate pair).
const std::vector<std::string> kPieces = {
    "a", "Z", "7", " ", "'",  "''",   "\"", ",", ";", "\r\n",          "\t",      "é",      "ß",
    "ÿ", "Ā", "Ω", "Ж", "一", "日本", "€",  "ﬁ", "😀", "Dun Laoghaire", "O'Brien", "flat 3", "№5"};

// Length in UTF-16 code units of valid UTF-8 text, the unit in which text lengths are limited
// here.
std::size_t Utf16Length(const std::string& s) {
  std::size_t n = 0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // Continuation bytes (10xxxxxx) are skipped, so each character counts once, at its lead byte.
    // A lead byte from 0xF0 up starts a four-byte character, which takes two units: "é" (C3 A9)
    // adds 1, "😀" (F0 9F 98 80) adds 2.
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// Joins random pieces up to a random target length, so the result never exceeds max_chars UTF-16
// units. It may be empty, and its byte length can be greater than max_chars.
std::string RandomText(Random& r, std::size_t max_chars, bool ascii_only) {
  static const std::vector<std::string> kAscii = {"a", "b", " ", "'", "x", "Q"};
  std::string s;
  std::size_t length = 0;
  const auto target = static_cast<std::size_t>(r.Int(0, static_cast<std::int64_t>(max_chars)));
  while (true) {
    const std::string& piece = r.Pick(ascii_only ? kAscii : kPieces);
    const std::size_t n = Utf16Length(piece);
    // The first piece that does not fit ends the text. ASCII pieces are one unit each and reach
    // the target exactly; the longest mixed piece has 13 units, so mixed text can stop up to 12
    // short. With a target of 5, drawing "Dun Laoghaire" first gives an empty string.
    if (length + n > target) break;
    s += piece;
    length += n;
  }
  return s;
}

// One date in five is a fixed edge case: the first and last dates used here, times on both sides
// of day zero (1899-12-30), and a leap day. On 1899-12-29 at 06:00 the OLE value is -1.25, since
// the time of day counts away from zero there.
DateTime RandomDate(Random& r) {
  static const std::vector<DateTime> kExtremes = {*DateTime::FromCivil(100, 1, 1),
                                                  *DateTime::FromCivil(9999, 12, 31, 23, 59, 59),
                                                  *DateTime::FromCivil(1899, 12, 30),
                                                  *DateTime::FromCivil(1899, 12, 29, 6, 0, 0),
                                                  *DateTime::FromCivil(1899, 12, 30, 23, 59, 59),
                                                  *DateTime::FromCivil(1600, 2, 29, 12, 30, 0)};
  if (r.Chance(20)) return r.Pick(kExtremes);
  // Days stop at 28 so that every month has the day drawn. FromCivil's result is dereferenced
  // without a check, so only dates that exist may be passed.
  return *DateTime::FromCivil(static_cast<int>(r.Int(100, 9999)), static_cast<int>(r.Int(1, 12)),
                              static_cast<int>(r.Int(1, 28)), static_cast<int>(r.Int(0, 23)),
                              static_cast<int>(r.Int(0, 59)), static_cast<int>(r.Int(0, 59)));
}

// A Decimal the column holds: up to its precision in digits, sometimes all
// nines or the smallest step of its scale, either sign.
Decimal RandomDecimal(Random& r, const Column& c) {
  const auto precision = static_cast<std::size_t>(c.precision);
  std::string digits;
  // One draw in ten each gives all nines, the digit 1 or zero; the other seven give a number of
  // random length.
  const int kind = static_cast<int>(r.Int(0, 9));
  if (kind == 0)
    digits = std::string(precision, '9');
  else if (kind == 1)
    digits = "1";
  else if (kind == 2)
    digits = "0";
  else {
    const auto n = static_cast<std::size_t>(r.Int(1, c.precision));
    // The first digit is never 0, so the number really has n significant digits.
    for (std::size_t i = 0; i < n; ++i) digits += static_cast<char>('0' + r.Int(i == 0 ? 1 : 0, 9));
  }
  const auto scale = static_cast<std::size_t>(c.scale);
  // Pads to at least one digit before the point. With scale 4, "1" becomes "00001" and then
  // "0.0001"; with precision and scale 28, 28 nines gain one leading zero. Without the padding the
  // insertion position below would wrap around or leave nothing before the point.
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  if (scale > 0) digits.insert(digits.size() - scale, ".");
  // The sign is drawn separately from the digits, so zero can come out as "-0", which has to be
  // read back as plain zero.
  return *Decimal::Parse((r.Chance(40) ? "-" : "") + digits);
}

// One in ten has all bits clear or all bits set; the rest fill the four fields independently, with
// no regard to GUID version bits.
Guid RandomGuid(Random& r) {
  if (r.Chance(10))
    return *Guid::Parse(r.Chance(50) ? "{00000000-0000-0000-0000-000000000000}"
                                     : "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
  Guid g;
  g.data1 = static_cast<std::uint32_t>(r.Int(0, UINT32_MAX));
  g.data2 = static_cast<std::uint16_t>(r.Int(0, UINT16_MAX));
  g.data3 = static_cast<std::uint16_t>(r.Int(0, UINT16_MAX));
  for (std::uint8_t& b : g.data4) b = static_cast<std::uint8_t>(r.Int(0, 255));
  return g;
}

// Draws a value that fits the column, mixing the limits of its type with ordinary values. Text
// depends on the column's size, and a Decimal on its precision and scale.
Value RandomValue(Random& r, const Column& c) {
  // A boolean column cannot hold Null, so it is left out here; about one value in eight of the
  // other types is Null.
  if (c.type != ColumnType::kBoolean && r.Chance(12)) return nullptr;
  switch (c.type) {
    case ColumnType::kBoolean: return r.Chance(50);
    case ColumnType::kByte: return r.Chance(20) ? r.Pick(std::vector<std::int64_t>{0, 255}) : r.Int(0, 255);
    case ColumnType::kInteger:
      return r.Chance(20) ? r.Pick(std::vector<std::int64_t>{-32768, 32767, 0}) : r.Int(-32768, 32767);
    case ColumnType::kLong:
      return r.Chance(20) ? r.Pick(std::vector<std::int64_t>{INT32_MIN, INT32_MAX, 0, -1})
                          : r.Int(INT32_MIN, INT32_MAX);
    case ColumnType::kCurrency:
      // The shift applies only to the random number, not to the fixed list. It spreads the
      // magnitudes: unshifted numbers are nearly always huge, while a shift by 50 leaves -8192 to
      // 8191 ten-thousandths, less than one currency unit. The sign survives the shift.
      return Currency{r.Chance(25) ? r.Pick(std::vector<std::int64_t>{INT64_MIN, INT64_MAX, 0, -1, 1, 10000})
                                   : r.Int(INT64_MIN, INT64_MAX) >> r.Int(0, 50)};
    case ColumnType::kSingle:
      // Ordinary values are narrowed to float first, so they are exact in the column. The fixed
      // 1e-40 is not exactly a float, which is why both checks narrow the expected value before
      // comparing.
      return r.Chance(20) ? r.Pick(std::vector<double>{FLT_MAX, -FLT_MAX, FLT_MIN, 1e-40, 0.0})
                          : static_cast<double>(static_cast<float>(r.Real(-1e6, 1e6)));
    case ColumnType::kDouble:
      // 5e-324 is the smallest positive double, and 0.1 has no exact binary form, so a detour
      // through a short decimal text or a flush to zero would show.
      return r.Chance(20) ? r.Pick(std::vector<double>{DBL_MAX, -DBL_MAX, DBL_MIN, 5e-324, 0.1}) : r.Real(-1e12, 1e12);
    case ColumnType::kDateTime: return RandomDate(r);
    case ColumnType::kDecimal: return RandomDecimal(r, c);
    case ColumnType::kGuid: return RandomGuid(r);
    case ColumnType::kText:
      // Empty text is drawn separately from Null, because the two readers differ on it: one must
      // return a string, the other returns no text for either.
      return r.Chance(10) ? std::string() : RandomText(r, static_cast<std::size_t>(c.size), r.Chance(40));
    case ColumnType::kMemo: {
      // The limits are upper bounds, not lengths: even the 30000 branch can draw a short text, so
      // the storage form named beside each branch is the one its longer texts take.
      const int kind = static_cast<int>(r.Int(0, 9));
      if (kind == 0) return std::string();
      if (kind <= 5) return RandomText(r, 200, r.Chance(50));   // in the row
      if (kind <= 7) return RandomText(r, 1900, r.Chance(50));  // one long-value row
      return RandomText(r, 30000, r.Chance(50));                // a chain of them
    }
  }
  return nullptr;
}

// The literal must parse, as the result is dereferenced without a check. The same holds for G.
Value D(const char* text) { return *Decimal::Parse(text); }
Value G(const char* text) { return *Guid::Parse(text); }

// Decimals at the edges of their columns, and values whose magnitude
// crosses a 32-bit word of the stored form (2^32, 2^64) in both directions;
// GUIDs whose groups show any byte-order mistake.
TableData DecimalAndGuidExtremes() {
  TableData t{
      "decimal and guid extremes",
      {DecimalColumn("p28 s0", 28, 0), DecimalColumn("p28 s28", 28, 28), DecimalColumn("p28 s14", 28, 14),
       DecimalColumn("p1 s0", 1, 0), DecimalColumn("p1 s1", 1, 1), DecimalColumn("p5 s2", 5, 2), GuidColumn("guid")},
      {}};
  // Each row lists its cells in column order and has to fit the column: 123 in "p5 s2" is 12300
  // hundredths, exactly five digits. The 28 nines stay below 2^96 (about 7.9e28), so their
  // magnitude takes three 32-bit words. "1.50" and "-00042.1" add trailing and leading zeros that
  // must not change the value.
  t.rows = {
      {D("9999999999999999999999999999"), D("0.9999999999999999999999999999"), D("99999999999999.99999999999999"),
       D("9"), D("0.9"), D("999.99"), G("{00112233-4455-6677-8899-AABBCCDDEEFF}")},
      {D("-9999999999999999999999999999"), D("-0.9999999999999999999999999999"), D("-99999999999999.99999999999999"),
       D("-9"), D("-0.9"), D("-999.99"), G("{6f9619ff-8b86-d011-b42d-00c04fc964ff}")},
      {D("0"), D("0"), D("0"), D("0"), D("0"), D("0"), G("{00000000-0000-0000-0000-000000000000}")},
      // "-0" is zero: no sign.
      {D("-0"), D("-0.000"), D("-0.0"), D("-0"), D("-0.0"), D("-0.00"), G("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}")},
      {D("1"), D("0.0000000000000000000000000001"), D("0.00000000000001"), D("1"), D("0.1"), D("0.01"),
       G("{01020304-0506-0708-090A-0B0C0D0E0F10}")},
      {D("-1"), D("-0.0000000000000000000000000001"), D("-0.00000000000001"), D("-1"), D("-0.1"), D("-0.01"),
       G("{80000000-8000-8000-8000-800000000000}")},
      {D("4294967295"), D("0.0000000000000000004294967296"), D("18446744073709.551615"), D("5"), D("0.5"), D("1.50"),
       G("{FEDCBA98-7654-3210-0123-456789abcdef}")},
      {D("18446744073709551616"), D("0.0000000018446744073709551615"), D("-18446744073709.551616"), D("-5"), D("-0.5"),
       D("-00042.1"), nullptr},
      {D("79228162514264337593543950"), D("0.7922816251426433759354395"), D("42949.67296"), nullptr, nullptr, nullptr,
       nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {3, nullptr, -7, 0, nullptr, 123, nullptr},  // whole numbers are Decimals too
  };
  return t;
}

// One generator serves all tables, so an added column, row or draw changes all random values after
// it. Table names must differ, since the tests look tables up by name.
std::vector<TableData> RandomDatabase(std::uint64_t seed) {
  Random r(seed);
  std::vector<TableData> tables;
  TableData all{
      "all types 'é'",
      {TextColumn("short text", 10), TextColumn("long text", 255), MemoColumn("memo"), ByteColumn("byte"),
       IntegerColumn("integer"), LongColumn("long"), BooleanColumn("boolean_yn"), CurrencyColumn("currency"),
       SingleColumn("single"), DoubleColumn("double"), DateTimeColumn("datetime"), TextColumn("Ünïcode name", 255),
       DecimalColumn("decimal 28 0", 28, 0), DecimalColumn("decimal 28 28", 28, 28),
       DecimalColumn("decimal 18 4", 18, 4), DecimalColumn("decimal 1 1", 1, 1), GuidColumn("guid")},
      {}};
  for (int i = 0; i < 1500; ++i) {
    std::vector<Value> row;
    for (const Column& c : all.columns) row.push_back(RandomValue(r, c));
    all.rows.push_back(std::move(row));
  }
  // One memo at the limit, in a row of its own.
  std::vector<Value> big;
  // The final "é" makes the memo exactly kMaxMemoChars characters but one byte longer in UTF-8, so
  // a limit counted in bytes would show.
  for (const Column& c : all.columns)
    big.push_back(c.type == ColumnType::kMemo ? Value(std::string(kMaxMemoChars - 1, 'q') + "é") : Value(nullptr));
  // Index 6 is "boolean_yn", which cannot stay Null. Moving a column in the list above means
  // changing this index.
  big[6] = true;
  all.rows.push_back(big);
  tables.push_back(std::move(all));

  // 255 columns with 64-character names: a definition over several pages,
  // and rows so wide that the memos must leave them.
  TableData wide{"wide", {}, {}};
  const std::vector<ColumnType> cycle = {ColumnType::kLong,     ColumnType::kText,    ColumnType::kBoolean,
                                         ColumnType::kCurrency, ColumnType::kByte,    ColumnType::kDateTime,
                                         ColumnType::kMemo,     ColumnType::kDouble,  ColumnType::kInteger,
                                         ColumnType::kSingle,   ColumnType::kDecimal, ColumnType::kGuid};
  for (int i = 0; i < kMaxColumns; ++i) {
    std::string name = "column " + std::to_string(i) + " ";
    // The number stands near the front, so the names remain different after padding to the full
    // length.
    name.resize(kMaxNameChars, 'n');
    // The scale runs from 0 to 12 and so never exceeds the precision of 12. Decimals come at every
    // twelfth column while the scale repeats every thirteen: columns 10, 22 and 34 get scales 10,
    // 9 and 8, and the 21 Decimal columns cover all thirteen scales.
    wide.columns.push_back({name, cycle[static_cast<std::size_t>(i) % cycle.size()], 8, 12, i % 13});
  }
  for (int i = 0; i < 40; ++i) {
    std::vector<Value> row;
    for (const Column& c : wide.columns) {
      // Memos skip RandomValue, so they are never Null and stay at 400 characters or fewer.
      row.push_back(c.type == ColumnType::kMemo ? Value(RandomText(r, 400, true)) : RandomValue(r, c));
    }
    wide.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(wide));

  // Tiny rows: the 255-rows-a-page limit binds before the bytes do.
  TableData tiny{"tiny", {BooleanColumn("flag")}, {}};
  // At 255 rows a page, 1000 rows need at least four pages.
  for (int i = 0; i < 1000; ++i) tiny.rows.push_back({i % 3 == 0});
  tables.push_back(std::move(tiny));
  // A table without rows must still be listed with its column.
  tables.push_back({"empty", {TextColumn("nothing", 1)}, {}});
  tables.push_back(DecimalAndGuidExtremes());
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

// Formats ten-thousandths with exactly four decimals, as libmdb prints them: 1205000 gives
// "120.5000".
std::string CurrencyText(std::int64_t scaled) {
  const bool negative = scaled < 0;
  // Negating in unsigned arithmetic also works for INT64_MIN, whose positive counterpart does not
  // fit a signed 64-bit integer; it gives "-922337203685477.5808".
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string fraction = std::to_string(magnitude % 10000);
  // Restores the leading zeros that to_string drops: -1 has the fraction "1", padded to "0001",
  // and gives "-0.0001".
  fraction.insert(0, 4 - fraction.size(), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

// Copies the bytes in the order the host keeps them, so they are little-endian only on a
// little-endian machine.
std::string LittleEndian(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

// Floating-point columns and dates are compared by their bytes, which shows a change in the last
// bit that printed text could round away. Call it only for Single, Double and DateTime: other
// values have no real() to dereference.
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
  // Day 25569 is 1970-01-01, so 25570 gives 86400000. The grouping matters: each product is
  // rounded, and another order could differ in the last bit.
  const double x = ((ole - 25569) * 86400) * 1000;
  const double f = std::floor(x);
  // Halves go up, also below zero: -2.5 has floor -3 and gives -2, where std::round would give -3.
  return x - f >= 0.5 ? f + 1 : f;
}

// The Decimal a value of a Decimal column stands for.
Decimal AsDecimal(const Value& v) { return v.decimal() ? *v.decimal() : Decimal::FromInteger(*v.integer()); }

// The value a reader's Decimal text stands for. Both readers print exactly
// the column's scale of digits after the point ("7.500", "0.000"), so the
// texts are compared as values.
void ExpectDecimalText(const std::string& text, const Value& v) {
  const auto read = Decimal::Parse(text);
  // A failed ASSERT leaves only this function, so the caller goes on with the next field.
  ASSERT_TRUE(read.has_value()) << text;
  EXPECT_EQ(*read, AsDecimal(v)) << text << " read, " << AsDecimal(v).Text() << " written";
}

// libmdb 1.0 prints a Replication ID upper case in braces, without the dash
// between the fourth and the fifth group: {00112233-4455-6677-8899AABBCCDDEEFF}.
std::string LibmdbGuidText(const Guid& g) { return g.Text().erase(24, 1); }

// mdb-reader 3.2 prints it lower case, without braces.
std::string MdbReaderGuidText(const Guid& g) {
  // Drops the braces at both ends of the 38 characters.
  std::string t = g.Text().substr(1, 36);
  for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return t;
}

void ExpectLibmdbField(const Column& c, const Value& v, const test_support::LibmdbField& f, const std::string& where) {
  SCOPED_TRACE(where);
  // libmdb gives no text for either Null or an empty string, so this check cannot tell them apart;
  // the mdb-reader check does.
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
    case ColumnType::kDecimal: ExpectDecimalText(*f.text, v); break;
    case ColumnType::kGuid: EXPECT_EQ(*f.text, LibmdbGuidText(*v.guid())); break;
    case ColumnType::kSingle:
    case ColumnType::kDouble:
    // These three compare raw bytes and ignore libmdb's printed text.
    case ColumnType::kDateTime: EXPECT_EQ(f.raw, StoredBytes(c, v)); break;
  }
}

std::string MdbReaderTypeName(ColumnType type) {
  switch (type) {
    case ColumnType::kSingle: return "float";
    case ColumnType::kGuid: return "repid";
    case ColumnType::kDecimal: return "numeric";
    default: return std::string(ColumnTypeName(type));
  }
}

void ExpectMdbReaderField(const Column& c, const Value& v, const nlohmann::json& j, const std::string& where) {
  SCOPED_TRACE(where);
  // Only Null may come back as JSON null; an empty string has to arrive as a string below.
  if (v.is_null()) {
    EXPECT_TRUE(j.is_null()) << j.dump();
    return;
  }
  switch (c.type) {
    case ColumnType::kText:
    case ColumnType::kMemo:
      ASSERT_TRUE(j.is_string());
      EXPECT_EQ(j.get<std::string>(), *v.text());
      break;
    case ColumnType::kBoolean: EXPECT_EQ(j, *v.boolean()); break;
    case ColumnType::kByte:
    case ColumnType::kInteger:
    case ColumnType::kLong: EXPECT_EQ(j, *v.integer()); break;
    case ColumnType::kCurrency: {
      ASSERT_TRUE(j.is_string()) << j.dump();
      const auto read = Currency::Parse(j.get<std::string>());
      ASSERT_TRUE(read.has_value()) << j.dump();
      // Compares whole ten-thousandths, so the number of decimals printed does not matter.
      EXPECT_EQ(read->scaled, v.currency()->scaled);
      break;
    }
    case ColumnType::kDecimal:
      ASSERT_TRUE(j.is_string()) << j.dump();
      ExpectDecimalText(j.get<std::string>(), v);
      break;
    case ColumnType::kGuid: EXPECT_EQ(j, MdbReaderGuidText(*v.guid())); break;
    // The reader widens the stored float to a double, so the expected value takes the same path.
    case ColumnType::kSingle: EXPECT_EQ(j.get<double>(), static_cast<double>(static_cast<float>(*v.real()))); break;
    case ColumnType::kDouble: EXPECT_EQ(j.get<double>(), *v.real()); break;
    case ColumnType::kDateTime: EXPECT_EQ(j.at("date").get<double>(), MdbReaderMillis(v.date()->ole)); break;
  }
}

class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time from sharing a file.
    path_ = std::filesystem::temp_directory_path() / ("jet-roundtrip-" + std::to_string(::getpid()) + ".mdb");
    // The seed is fixed, so both tests check the same tables and a failure can be repeated.
    tables_ = RandomDatabase(20240601);
    WriteDatabase(path_, tables_);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // A table that was never written throws, which fails the test instead of comparing it with the
  // wrong data.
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
  // 5 << 18 is 1310720 bytes.
  const auto read = test_support::ReadWithLibmdb(path_, 5 << 18);  // room for the 1 MB memo (ASCII but one letter)
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), tables_.size());
  for (const LibmdbTable& t : *read) {
    const TableData& want = Expected(t.name);
    ASSERT_EQ(t.columns.size(), want.columns.size()) << t.name;
    for (std::size_t c = 0; c < want.columns.size(); ++c) {
      const Column& column = want.columns[c];
      SCOPED_TRACE(t.name + " column " + column.name);
      EXPECT_EQ(t.columns[c].name, column.name);
      // The enumerators of ColumnType have to equal libmdb's type codes, as they are compared as
      // plain integers.
      EXPECT_EQ(t.columns[c].type, static_cast<int>(column.type));
      if (column.type == ColumnType::kDecimal) {
        EXPECT_EQ(t.columns[c].size, 17);
        EXPECT_EQ(t.columns[c].precision, column.precision);
        EXPECT_EQ(t.columns[c].scale, column.scale);
      }
      if (column.type == ColumnType::kGuid) {
        EXPECT_EQ(t.columns[c].size, 16);
      }
    }
    EXPECT_EQ(t.row_count, static_cast<long>(want.rows.size()));
    // The loops below index t.rows by the expected positions, so a shorter result must stop the
    // test here.
    ASSERT_EQ(t.rows.size(), want.rows.size()) << t.name;
    for (std::size_t r = 0; r < want.rows.size(); ++r) {
      for (std::size_t c = 0; c < want.columns.size(); ++c) {
        // Rows are matched by position, so they must come back in the order written; the message
        // counts them from 1.
        ExpectLibmdbField(want.columns[c], want.rows[r][c], t.rows[r][c],
                          t.name + " row " + std::to_string(r + 1) + " column " + want.columns[c].name);
      }
    }
  }
}

TEST_F(RoundTripTest, MdbReaderReadsEveryValue) {
  const auto read = test_support::ReadWithMdbReader(path_);
  ASSERT_TRUE(read.has_value());
  // This refers into the JSON held by read, which must outlive it.
  const auto& tables = read->at("tables");
  ASSERT_EQ(tables.size(), tables_.size());
  for (const auto& t : tables) {
    const TableData& want = Expected(t.at("name").get<std::string>());
    const auto& columns = t.at("columns");
    // The size has to be asserted first, because indexing a constant JSON array past its end is
    // undefined.
    ASSERT_EQ(columns.size(), want.columns.size());
    for (std::size_t c = 0; c < want.columns.size(); ++c) {
      const Column& column = want.columns[c];
      SCOPED_TRACE(want.name + " column " + column.name);
      EXPECT_EQ(columns[c].at("name"), column.name);
      EXPECT_EQ(columns[c].at("type"), MdbReaderTypeName(column.type));
      if (column.type == ColumnType::kDecimal) {
        EXPECT_EQ(columns[c].at("precision"), column.precision);
        EXPECT_EQ(columns[c].at("scale"), column.scale);
      }
    }
    // The reader reports its count apart from the rows, so both are checked.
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
