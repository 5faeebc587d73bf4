// Moved and deleted rows (tests/support/row_places.h says how Jet marks
// them). The reader returns a moved row at its own place and never a
// deleted one.
// libmdb reads the flags the other way round (it skips 0x4000 and reads
// 0x8000), so it returns a moved row at its new place and brings a deleted
// moved row back; the two readers then agree on the set of rows only.
//
// The files are written with the Jet writer and their row offsets changed
// the way Jet changes them, on rows whose "id" tells them apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "tests/data/fixture.h"
#include "tests/support/libmdb_jet_file.h"
#include "tests/support/row_places.h"

namespace arrevance::jet {
namespace {

using RawFile = test_support::RowPlaces;
using test_support::kDeletedRow;

// Each row's memo (on a page of its own) ends in the row's id.
std::string Note(int id) { return std::string(3000, static_cast<char>('a' + id % 26)) + std::to_string(id); }

struct Ids : RowSink {
  std::vector<std::int32_t> ids;
  void AddRow(std::span<const Field> fields) override {
    const auto id = static_cast<std::int32_t>(fields[0].integer);
    ids.push_back(id);
    EXPECT_EQ(std::string(fields[1].text), Note(id));
  }
};

std::vector<std::int32_t> ReadIds(const std::unique_ptr<JetFile>& file) {
  Ids sink;
  const std::size_t columns[] = {0, 2};
  file->ReadRows(0, columns, sink);
  return sink.ids;
}

// The ids as the reader gives them, and as libmdb does.
std::vector<std::int32_t> OwnIds(const std::string& path) { return ReadIds(JetFile::Open(path)); }
std::vector<std::int32_t> LibmdbIds(const std::string& path) { return ReadIds(test_support::OpenWithLibmdb(path)); }

void Erase(std::vector<std::int32_t>& ids, std::int32_t id) {
  const auto at = std::find(ids.begin(), ids.end(), id);
  ASSERT_NE(at, ids.end()) << id;
  ids.erase(at);
}

class MovedRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_.path() / "moved.mdb").string();
    test_support::FixtureTable t{
        "t", {jetwriter::LongColumn("id"), jetwriter::TextColumn("pad", 255), jetwriter::MemoColumn("note")}, {}};
    for (int i = 0; i < 60; ++i) t.rows.push_back({i, std::string(200, static_cast<char>('a' + i % 26)), Note(i)});
    test_support::WriteDatabase(path_, {t});
    // The rows the tests move are on the first three pages.
    RawFile raw(path_);
    ASSERT_GE(raw.data_pages().size(), 3u);
    for (int k = 0; k < 3; ++k) ASSERT_GE(raw.RowsOn(raw.data_pages()[static_cast<std::size_t>(k)]), 10u);
    ASSERT_EQ(raw.Ids().size(), 60u);
  }

  test_support::TempDir dir_;
  std::string path_;
};

TEST_F(MovedRowsTest, MovedRowsComeAtTheirOwnPlaceAndDeletedOnesNever) {
  RawFile raw(path_);
  const std::uint32_t p0 = raw.data_pages()[0], p1 = raw.data_pages()[1], p2 = raw.data_pages()[2];
  std::vector<std::int32_t> expected = raw.Ids();
  // Moved: p0's row 2 now lives at p1's row 3.
  const std::int32_t a = raw.IdAt(p0, 2), b = raw.IdAt(p1, 3);
  // Moved twice: p0's row 8 went to p2's row 1, then on to p1's row 9.
  const std::int32_t c = raw.IdAt(p0, 8), d = raw.IdAt(p2, 1), e = raw.IdAt(p1, 9);
  raw.PointTo(p0, 2, p1, 3);
  raw.AddFlags(p1, 3, kDeletedRow);
  raw.PointTo(p0, 8, p2, 1);
  raw.PointTo(p2, 1, p1, 9);
  raw.AddFlags(p2, 1, kDeletedRow);
  raw.AddFlags(p1, 9, kDeletedRow);
  raw.Save();
  // Each moved row at its own place, and not at the places it went to.
  Erase(expected, b);
  std::replace(expected.begin(), expected.end(), a, b);
  Erase(expected, d);
  Erase(expected, e);
  std::replace(expected.begin(), expected.end(), c, e);

  const std::vector<std::int32_t> own = OwnIds(path_);
  EXPECT_EQ(own, expected);
  // libmdb has the same rows, in another order.
  std::vector<std::int32_t> reference = LibmdbIds(path_);
  EXPECT_NE(reference, own);
  std::vector<std::int32_t> own_sorted = own;
  std::sort(own_sorted.begin(), own_sorted.end());
  std::sort(reference.begin(), reference.end());
  EXPECT_EQ(own_sorted, reference);
}

TEST_F(MovedRowsTest, DeletedMovedRowStaysDeleted) {
  RawFile raw(path_);
  const std::uint32_t p0 = raw.data_pages()[0], p1 = raw.data_pages()[1];
  std::vector<std::int32_t> expected = raw.Ids();
  const std::int32_t a = raw.IdAt(p0, 4), b = raw.IdAt(p1, 5);
  raw.PointTo(p0, 4, p1, 5);
  raw.AddFlags(p0, 4, kDeletedRow);
  raw.AddFlags(p1, 5, kDeletedRow);
  // And a plain deleted row.
  const std::int32_t c = raw.IdAt(p1, 0);
  raw.AddFlags(p1, 0, kDeletedRow);
  raw.Save();
  Erase(expected, a);
  Erase(expected, b);
  Erase(expected, c);

  EXPECT_EQ(OwnIds(path_), expected);
  // libmdb brings the moved row back at its new place, and the plain
  // deleted row too (it reads 0x8000 as "moved here").
  const std::vector<std::int32_t> reference = LibmdbIds(path_);
  EXPECT_EQ(std::count(reference.begin(), reference.end(), b), 1);
  EXPECT_EQ(std::count(reference.begin(), reference.end(), c), 1);
}

// A pointer that leads nowhere is damage, never a row quietly lost.
TEST_F(MovedRowsTest, PointersThatLeadNowhereAreDamage) {
  const std::vector<char> written = [&] {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  struct Case {
    const char* what;
    std::uint32_t (*page)(const RawFile&);
    unsigned row;
  } cases[] = {
      {"past the end of the file", [](const RawFile&) { return std::uint32_t{1} << 20; }, 0},
      {"the table's definition page", [](const RawFile& raw) { return raw.definition_page(); }, 0},
      {"a row the page does not have", [](const RawFile& raw) { return raw.data_pages()[1]; }, 200},
      {"back to itself", [](const RawFile& raw) { return raw.data_pages()[0]; }, 3},
      {"page 0", [](const RawFile&) { return std::uint32_t{0}; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(written.data(), static_cast<std::streamsize>(written.size()));
    RawFile raw(path_);
    raw.PointTo(raw.data_pages()[0], 3, c.page(raw), c.row);
    raw.Save();
    int number = 0;
    try {
      OwnIds(path_);
    } catch (const EngineFailure& failure) {
      number = failure.error().number;
    }
    EXPECT_EQ(number, 3049);
  }
}

}  // namespace
}  // namespace arrevance::jet
