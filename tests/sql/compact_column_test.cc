// The compact column stores give back exactly what was appended, across
// their changes of width: text ids from one byte a row to two and to the
// ids themselves, with Null anywhere, Currency from 32 bits to 64, floating
// values from codes to the values themselves (told apart bit for bit), and
// whole numbers from 8 bits to 16 and 32.
#include "sql/compact_column.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace arrevance::sql {
namespace {

struct TextCase {
  const char* name;
  std::uint32_t distinct;  // distinct ids, cycled over the rows
  std::uint32_t rows;
  std::uint32_t null_every;  // every nth row Null; 0: none
  int width;                 // bytes a row it is kept in
};

std::vector<TextId> Ids(const TextCase& c) {
  std::vector<TextId> ids;
  for (std::uint32_t r = 0; r < c.rows; ++r) {
    if (c.null_every != 0 && r % c.null_every == 0) {
      ids.push_back(kNullText);
    } else {
      // Spread out, so that the ids are not their codes.
      ids.push_back((r % c.distinct) * 7 + 3);
    }
  }
  return ids;
}

TEST(CompactColumnTest, TextIdsComeBackAcrossEveryWidth) {
  const TextCase cases[] = {
      {"one text", 1, 50, 0, 1},
      {"a byte's worth", 255, 1000, 0, 1},
      {"Null takes a code too", 256, 1000, 3, 2},
      {"two bytes", 300, 2000, 0, 2},
      {"two bytes at the brim", 65535, 70000, 0, 2},
      {"Null past two bytes", 65536, 140000, 5, 4},
      {"the ids themselves", 100000, 250000, 0, 4},
      {"all Null", 1, 40, 1, 1},
  };
  for (const TextCase& c : cases) {
    const std::vector<TextId> ids = Ids(c);
    TextIdColumn column;
    column.reserve(c.rows / 2);  // a claim that falls short
    for (const TextId id : ids) column.push_back(id);
    column.Seal();
    // The same appended in runs of uneven length.
    TextIdColumn runs;
    for (std::size_t at = 0, run = 1; at < ids.size(); at += run, run = run * 3 % 1000 + 1) {
      runs.Append(ids.data() + at, std::min(run, ids.size() - at));
    }
    // The same again as batches give them: each row's index among a
    // batch's distinct ids (here every id of the case, backwards), Null by
    // a flag beside it (its index left at 0).
    std::vector<TextId> distinct_ids;
    for (std::uint32_t t = c.distinct; t-- > 0;) distinct_ids.push_back(t * 7 + 3);
    std::vector<std::uint32_t> index;
    std::vector<std::uint8_t> nulls;
    for (const TextId id : ids) {
      nulls.push_back(id == kNullText ? 1 : 0);
      index.push_back(id == kNullText ? 0 : c.distinct - 1 - (id - 3) / 7);
    }
    TextIdColumn indexed;
    for (std::size_t at = 0, run = 1; at < ids.size(); at += run, run = run * 7 % 4000 + 1) {
      const std::size_t n = std::min(run, ids.size() - at);
      indexed.AppendIndexed(distinct_ids, index.data() + at, c.null_every != 0 ? nulls.data() + at : nullptr, n);
    }
    ASSERT_EQ(column.size(), ids.size()) << c.name;
    ASSERT_EQ(runs.size(), ids.size()) << c.name;
    ASSERT_EQ(indexed.size(), ids.size()) << c.name;
    bool all_same = true;
    for (std::size_t r = 0; r < ids.size(); ++r) {
      all_same = all_same && column[r] == ids[r] && runs[r] == ids[r] && indexed[r] == ids[r];
    }
    EXPECT_TRUE(all_same) << c.name;
    EXPECT_EQ(column.width(), c.width) << c.name;
    EXPECT_EQ(runs.width(), c.width) << c.name;
    EXPECT_EQ(indexed.width(), c.width) << c.name;
    // The distinct ids and their rows, as the ids give them, while codes are kept.
    std::vector<std::pair<TextId, std::size_t>> distinct;
    EXPECT_EQ(column.CountDistinct(distinct), c.width < 4) << c.name;
    if (c.width < 4) {
      std::map<TextId, std::size_t> counted;
      for (const TextId id : ids) ++counted[id];
      std::sort(distinct.begin(), distinct.end());
      const std::vector<std::pair<TextId, std::size_t>> want(counted.begin(), counted.end());
      EXPECT_EQ(distinct, want) << c.name;
    }
    // The rows holding Null, the first id and one held by no row, in every
    // width; and the codes row by row, while codes are kept.
    for (const TextId id : {kNullText, ids.front(), TextId{999999}}) {
      EXPECT_EQ(column.RowsHolding(id), static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id)))
          << c.name << ": id " << id;
    }
    EXPECT_EQ(column.KeepsCodes(), c.width < 4) << c.name;
    if (column.KeepsCodes()) {
      bool codes_give_ids = true;
      column.ForEachCode([&](std::size_t row, std::uint32_t code) {
        codes_give_ids = codes_give_ids && column.code_ids()[code] == ids[row];
      });
      EXPECT_TRUE(codes_give_ids) << c.name;
    }
    std::vector<TextId> gathered(ids.size() > 7 ? ids.size() - 7 : 0);
    column.Gather(7, gathered.size(), gathered.data());
    EXPECT_TRUE(std::equal(gathered.begin(), gathered.end(), ids.begin() + 7)) << c.name;
    column.clear();
    EXPECT_EQ(column.size(), 0u) << c.name;
    column.push_back(kNullText);
    column.push_back(12);
    EXPECT_EQ(column[0], kNullText) << c.name;
    EXPECT_EQ(column[1], 12u) << c.name;
  }
}

// Rows reserved are widened where they are: the block the byte codes were
// in holds the pairs and then the ids themselves, with the same rows.
TEST(CompactColumnTest, TextIdsAreWidenedInPlace) {
  const std::uint32_t rows = 140000;
  TextIdColumn column;
  column.reserve(rows);
  std::vector<TextId> ids;
  for (std::uint32_t r = 0; r < rows; ++r) ids.push_back(r < 1000 ? r % 200 : r % 70000);
  column.Append(ids.data(), 500);
  ASSERT_EQ(column.width(), 1);
  const void* block = column.byte_codes().data();
  column.Append(ids.data() + 500, 10000);
  ASSERT_EQ(column.width(), 2);
  EXPECT_EQ(static_cast<const void*>(column.pair_codes().data()), block);
  column.Append(ids.data() + 10500, rows - 10500);
  ASSERT_EQ(column.width(), 4);
  EXPECT_EQ(static_cast<const void*>(column.direct_ids().data()), block);
  bool all_same = true;
  for (std::uint32_t r = 0; r < rows; ++r) all_same = all_same && column[r] == ids[r];
  EXPECT_TRUE(all_same);
}

TEST(CompactColumnTest, ScaledValuesComeBackNarrowAndWide) {
  const std::vector<std::vector<std::int64_t>> cases = {
      {},
      {0, 1, -1, 1234500, INT32_MAX, INT32_MIN},
      {5, 6, std::int64_t{INT32_MAX} + 1, 7},
      {INT64_MIN, INT64_MAX, 0},
      {-3, std::int64_t{INT32_MIN} - 1},
  };
  for (const std::vector<std::int64_t>& values : cases) {
    ScaledColumn one_by_one;
    for (const std::int64_t v : values) one_by_one.push_back(v);
    ScaledColumn appended;
    appended.reserve(values.size());
    appended.Append(values.data(), values.data() + values.size());
    ASSERT_EQ(one_by_one.size(), values.size());
    ASSERT_EQ(appended.size(), values.size());
    for (std::size_t r = 0; r < values.size(); ++r) {
      EXPECT_EQ(one_by_one[r], values[r]) << r;
      EXPECT_EQ(appended[r], values[r]) << r;
    }
    appended.clear();
    EXPECT_TRUE(appended.empty());
    appended.push_back(42);
    EXPECT_EQ(appended[0], 42);
  }
}

// Bit for bit: 0 and -0, and a NaN, are values of their own.
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

TEST(CompactColumnTest, RealValuesComeBackAcrossEveryWidth) {
  struct RealCase {
    const char* name;
    std::uint32_t distinct;  // distinct values cycled over the rows, besides -0, 0 and NaN
    std::uint32_t rows;
    int width;
  };
  const RealCase cases[] = {
      {"one date", 1, 50, 1},
      {"a byte's worth", 253, 1000, 1},
      {"two bytes", 254, 1000, 2},
      {"two bytes at the brim", 65533, 70000, 2},
      {"the values themselves", 65534, 140000, 8},
  };
  for (const RealCase& c : cases) {
    std::vector<double> values;
    for (std::uint32_t r = 0; r < c.rows; ++r) values.push_back(43831.0 + (r % c.distinct) * 0.5);
    // The values that compare equal or unordered but are not the same.
    values[1] = -0.0;
    values[2] = 0.0;
    values[3] = std::numeric_limits<double>::quiet_NaN();
    RealColumn one_by_one;
    one_by_one.reserve(c.rows / 3);  // a claim that falls short
    for (const double v : values) one_by_one.push_back(v);
    RealColumn runs;
    for (std::size_t at = 0, run = 1; at < values.size(); at += run, run = run * 5 % 997 + 1) {
      const std::size_t n = std::min(run, values.size() - at);
      runs.Append(values.data() + at, values.data() + at + n);
      // Sealed now and then: the appends after it must find the same codes.
      if (at % 3 == 0) runs.Seal();
    }
    ASSERT_EQ(one_by_one.size(), values.size()) << c.name;
    ASSERT_EQ(runs.size(), values.size()) << c.name;
    bool all_same = true;
    for (std::size_t r = 0; r < values.size(); ++r) {
      all_same = all_same && SameBits(one_by_one[r], values[r]) && SameBits(runs[r], values[r]);
    }
    EXPECT_TRUE(all_same) << c.name;
    EXPECT_EQ(one_by_one.width(), c.width) << c.name;
    EXPECT_EQ(runs.width(), c.width) << c.name;
    runs.clear();
    EXPECT_TRUE(runs.empty()) << c.name;
    runs.push_back(1.25);
    EXPECT_EQ(runs[0], 1.25) << c.name;
    EXPECT_EQ(runs.width(), 1) << c.name;
  }
}

TEST(CompactColumnTest, WholeNumbersComeBackInTheWidthTheyNeed) {
  struct IntegerCase {
    std::vector<std::int64_t> values;
    int width;
  };
  const IntegerCase cases[] = {
      {{}, 1},
      {{0, -1, 127, -128, 5}, 1},
      {{1, 2, 128, 3}, 2},  // a Byte past 127
      {{-129, 0, 32767, -32768}, 2},
      {{7, 32768, 8}, 4},
      {{1, 200, 3, INT32_MIN, INT32_MAX}, 4},  // by two on the way to four
  };
  for (const IntegerCase& c : cases) {
    IntegerColumn one_by_one;
    for (const std::int64_t v : c.values) one_by_one.push_back(static_cast<std::int32_t>(v));
    IntegerColumn appended;
    appended.reserve(1);
    appended.Append(c.values.data(), c.values.data() + c.values.size());
    IntegerColumn in_pairs;
    for (std::size_t at = 0; at < c.values.size(); at += 2) {
      in_pairs.Append(c.values.data() + at, c.values.data() + std::min(at + 2, c.values.size()));
    }
    ASSERT_EQ(one_by_one.size(), c.values.size());
    ASSERT_EQ(appended.size(), c.values.size());
    ASSERT_EQ(in_pairs.size(), c.values.size());
    for (std::size_t r = 0; r < c.values.size(); ++r) {
      EXPECT_EQ(one_by_one[r], c.values[r]) << r;
      EXPECT_EQ(appended[r], c.values[r]) << r;
      EXPECT_EQ(in_pairs[r], c.values[r]) << r;
    }
    EXPECT_EQ(one_by_one.width(), c.width);
    EXPECT_EQ(appended.width(), c.width);
    EXPECT_EQ(in_pairs.width(), c.width);
    appended.clear();
    EXPECT_TRUE(appended.empty());
    appended.push_back(-5);
    EXPECT_EQ(appended[0], -5);
  }
}

}  // namespace
}  // namespace arrevance::sql
