// The file reader gives field for field what libmdb does (the reference of
// tests/support/libmdb_jet_file.h), on the real sample files and on written
// ones; Null and the empty text stay apart. (Binary and undecodable types:
// column_types_test.cc; every sample read three ways: differential_test.cc.)
#include "jet/jet_file.h"

#include <sched.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "errors/engine_error.h"
#include "jet/table_reader.h"
#include "platform/system.h"
#include "tests/data/fixture.h"
#include "tests/support/libmdb_jet_file.h"

namespace arrevance::jet {
namespace {

struct Collect : RowSink {
  std::vector<std::string> rows;
  void AddRow(std::span<const Field> fields) override {
    std::string row;
    for (const Field& f : fields) {
      if (f.null) {
        row += "<null>|";
      } else {
        row += std::to_string(f.integer) + "/" + std::to_string(f.number) + "/" + std::string(f.text) + "|";
      }
    }
    rows.push_back(std::move(row));
  }
};

// Every table, column and row, through the reader and through libmdb. The
// samples' tables and the written ones have no moved rows, so the two agree
// in row order too (moved rows: moved_rows_test.cc). The samples have moved
// rows in their catalogs, which the reader reads at their own place and
// libmdb where they now lie: tables are matched by name.
void ExpectSameRows(const std::string& path) {
  auto own = JetFile::Open(path);
  auto reference = test_support::OpenWithLibmdb(path);
  ASSERT_EQ(own->tables().size(), reference->tables().size());
  for (std::size_t t = 0; t < own->tables().size(); ++t) {
    const TableInfo& table = own->tables()[t];
    std::size_t r = 0;
    while (r < reference->tables().size() && reference->tables()[r].name != table.name) ++r;
    ASSERT_LT(r, reference->tables().size()) << table.name << " is not in libmdb's catalog";
    const TableInfo& expected = reference->tables()[r];
    EXPECT_EQ(table.name, expected.name);
    EXPECT_EQ(table.declared_rows, expected.declared_rows) << table.name;
    ASSERT_EQ(table.columns.size(), expected.columns.size()) << table.name;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      EXPECT_EQ(table.columns[c].name, expected.columns[c].name) << table.name;
      EXPECT_EQ(table.columns[c].kind, expected.columns[c].kind) << table.columns[c].name;
      EXPECT_EQ(table.columns[c].type_name, expected.columns[c].type_name) << table.columns[c].name;
    }
    std::vector<std::size_t> columns(own->tables()[t].columns.size());
    std::iota(columns.begin(), columns.end(), std::size_t{0});
    Collect a, b;
    own->ReadRows(t, columns, a);
    reference->ReadRows(r, columns, b);
    EXPECT_EQ(a.rows, b.rows) << path << ": " << own->tables()[t].name;
    EXPECT_FALSE(a.rows.empty()) << own->tables()[t].name;
    // A subset of the columns, in another order.
    std::vector<std::size_t> reversed(columns.rbegin(), columns.rend());
    if (reversed.size() > 2) reversed.resize(2);
    Collect c, d;
    own->ReadRows(t, reversed, c);
    reference->ReadRows(r, reversed, d);
    EXPECT_EQ(c.rows, d.rows) << own->tables()[t].name;
  }
}

TEST(ReaderTest, OwnRowsMatchLibmdbOnTheSamples) {
  for (const char* file : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"}) {
    const std::string path = test_support::SamplePath(file);
    if (path.empty()) GTEST_SKIP() << "ARREVANCE_SHARED not set";
    SCOPED_TRACE(file);
    ExpectSameRows(path);
  }
}

TEST(ReaderTest, OwnRowsMatchLibmdbOnAWrittenFile) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "all.mdb").string();
  using namespace jetwriter;
  test_support::FixtureTable t{
      "all",
      {BooleanColumn("b"), ByteColumn("y"), IntegerColumn("i"), LongColumn("l"), CurrencyColumn("c"), SingleColumn("s"),
       DoubleColumn("d"), DateTimeColumn("t"), TextColumn("x", 255), MemoColumn("m"), TextColumn("z", 10)},
      {}};
  const std::string long_text(3000, 'q');
  for (int i = 0; i < 500; ++i) {
    std::vector<jetwriter::Value> row;
    const bool nulls = i % 5 == 0;
    row.emplace_back(i % 2 == 0);
    row.emplace_back(nulls ? jetwriter::Value() : jetwriter::Value(i % 256));
    row.emplace_back(nulls ? jetwriter::Value() : jetwriter::Value(-i));
    row.emplace_back(i * 100000);
    row.emplace_back(nulls ? jetwriter::Value() : jetwriter::Value(Currency{i * 12345ll - 77}));
    row.emplace_back(i / 3.0);
    row.emplace_back(nulls ? jetwriter::Value() : jetwriter::Value(i * 1.5e10));
    row.emplace_back(DateTime{-700.75 + i});
    row.emplace_back(i % 7 == 0 ? jetwriter::Value("") : jetwriter::Value("t\xC3\xA9xt " + std::to_string(i)));
    row.emplace_back(i % 3 == 0 ? jetwriter::Value(long_text + std::to_string(i))
                                : (nulls ? jetwriter::Value() : jetwriter::Value("m\xE2\x82\xAC")));
    row.emplace_back(i % 4 == 0 ? jetwriter::Value() : jetwriter::Value(""));
    t.rows.push_back(std::move(row));
  }
  test_support::WriteDatabase(path, {t});
  ExpectSameRows(path);

  // Null and the empty text apart.
  auto file = JetFile::Open(path);
  Collect rows;
  const std::size_t z[] = {10};
  file->ReadRows(0, z, rows);
  ASSERT_EQ(rows.rows.size(), 500u);
  EXPECT_EQ(rows.rows[0], "<null>|");
  EXPECT_EQ(rows.rows[1], "0/0.000000/|");
}

// While it lives, large tables are read in lanes on three threads, whatever
// the processors of the machine the tests run on.
struct InLanes {
  InLanes() { SetDecodingThreadsForTests(3); }
  ~InLanes() { SetDecodingThreadsForTests(0); }
  InLanes(const InLanes&) = delete;
  InLanes& operator=(const InLanes&) = delete;
};

// A sink whose rows are gathered in lanes on the reader's threads.
struct LaneCollect : RowSink {
  struct Lane : RowLane {
    Collect rows;
    void AddRow(std::span<const Field> fields) override { rows.AddRow(fields); }
  };
  Collect all;
  int lanes_taken = 0;
  void AddRow(std::span<const Field> fields) override { all.AddRow(fields); }
  std::unique_ptr<RowLane> NewLane() override { return std::make_unique<Lane>(); }
  void TakeLane(RowLane& lane) override {
    auto& rows = static_cast<Lane&>(lane).rows.rows;
    for (std::string& row : rows) all.rows.push_back(std::move(row));
    rows.clear();
    ++lanes_taken;
  }
};

// A table of many pages read on several threads gives the rows the reading
// on one thread gives, in the same order: texts repeated across pages,
// Nulls, long values.
TEST(ReaderTest, ManyPagesReadInLanesAsOnOneThread) {
  const InLanes in_lanes;
  test_support::TempDir dir;
  const std::string path = (dir.path() / "many.mdb").string();
  using namespace jetwriter;
  test_support::FixtureTable t{
      "many",
      {TextColumn("code", 20), CurrencyColumn("c"), DoubleColumn("d"), MemoColumn("m"), BooleanColumn("b")},
      {}};
  for (int i = 0; i < 60000; ++i) {
    std::vector<jetwriter::Value> row;
    row.emplace_back(i % 17 == 0 ? jetwriter::Value() : jetwriter::Value("O'T" + std::to_string(i / 300)));
    row.emplace_back(i % 5 == 0 ? jetwriter::Value() : jetwriter::Value(Currency{i * 7919ll - 100000}));
    row.emplace_back(i / 7.0);
    row.emplace_back(i % 1000 == 0 ? jetwriter::Value(std::string(2500, 'q') + std::to_string(i))
                                   : jetwriter::Value("m" + std::to_string(i % 3)));
    row.emplace_back(i % 3 == 0);
    t.rows.push_back(std::move(row));
  }
  test_support::WriteDatabase(path, {t});
  auto file = JetFile::Open(path);
  const std::size_t columns[] = {3, 0, 4, 1, 2};
  Collect serial;
  file->ReadRows(0, columns, serial);
  LaneCollect parallel;
  file->ReadRows(0, columns, parallel);
  ASSERT_EQ(serial.rows.size(), 60000u);
  EXPECT_GT(parallel.lanes_taken, 8);
  ASSERT_EQ(parallel.all.rows.size(), serial.rows.size());
  for (std::size_t r = 0; r < serial.rows.size(); ++r) {
    ASSERT_EQ(parallel.all.rows[r], serial.rows[r]) << r;
  }
}

// Writes at path a database of one table, name, of rows rows: a code shared
// by each 40 rows running and an amount.
void WriteCodesAndAmounts(const std::string& path, const std::string& name, int rows) {
  using namespace jetwriter;
  test_support::FixtureTable t{name, {TextColumn("code", 20), CurrencyColumn("c")}, {}};
  for (int i = 0; i < rows; ++i) {
    std::vector<jetwriter::Value> row;
    row.emplace_back("T" + std::to_string(i / 40));
    row.emplace_back(Currency{i * 31ll});
    t.rows.push_back(std::move(row));
  }
  test_support::WriteDatabase(path, {t});
}

// The processors this thread may run on, given back whatever way the scope
// ends.
class KeptAffinity {
 public:
  KeptAffinity() {
    CPU_ZERO(&saved_);
    valid_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0;
  }
  ~KeptAffinity() {
    if (valid_) (void)sched_setaffinity(0, sizeof saved_, &saved_);
  }
  KeptAffinity(const KeptAffinity&) = delete;
  KeptAffinity& operator=(const KeptAffinity&) = delete;
  bool valid() const { return valid_; }
  const cpu_set_t& saved() const { return saved_; }

 private:
  cpu_set_t saved_;
  bool valid_ = false;
};

// On two processors two threads decode a large table, in lanes, and the
// rows come as on one thread; on one processor the calling thread decodes
// alone and the sink's lanes go unused.
TEST(ReaderTest, OnTwoProcessorsTwoThreadsDecodeAndOnOneTheCallingThreadAlone) {
  const KeptAffinity kept;
  ASSERT_TRUE(kept.valid());
  const cpu_set_t& saved = kept.saved();
  if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "fewer than two processors";
  test_support::TempDir dir;
  const std::string path = (dir.path() / "two.mdb").string();
  WriteCodesAndAmounts(path, "two", 100000);
  auto file = JetFile::Open(path);
  const std::size_t columns[] = {0, 1};
  Collect serial;
  file->ReadRows(0, columns, serial);
  ASSERT_EQ(serial.rows.size(), 100000u);
  struct Case {
    std::size_t processors;
    unsigned threads;
    bool in_lanes;
  };
  for (const Case c : {Case{2, 2, true}, Case{1, 1, false}}) {
    SCOPED_TRACE(c.processors);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (std::size_t cpu = 0;
         cpu < std::size_t{CPU_SETSIZE} && static_cast<std::size_t>(CPU_COUNT(&some)) < c.processors; ++cpu) {
      if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &some);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    const unsigned threads = DecodingThreads();
    LaneCollect collect;
    file->ReadRows(0, columns, collect);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(threads, c.threads);
    EXPECT_EQ(collect.lanes_taken > 0, c.in_lanes);
    EXPECT_EQ(collect.all.rows, serial.rows);
  }
}

// A sink that counts the rows of each lane it takes (each lane one run of
// pages, in order).
struct RunSizes : RowSink {
  struct Lane : RowLane {
    std::size_t rows = 0;
    void AddRow(std::span<const Field> /*fields*/) override { ++rows; }
  };
  std::vector<std::size_t> runs;
  void AddRow(std::span<const Field> /*fields*/) override {}
  std::unique_ptr<RowLane> NewLane() override { return std::make_unique<Lane>(); }
  void TakeLane(RowLane& lane) override {
    runs.push_back(static_cast<Lane&>(lane).rows);
    static_cast<Lane&>(lane).rows = 0;
  }
};

// A sink that takes its first lane only once the runs of every lane it
// gave are decoded whole (runs[k] the rows of run k): until it has taken
// one, no slot is free, and the read's threads wait for one, as they do
// behind a slow program.
struct SlowToTakeCollect : RowSink {
  struct Lane : RowLane {
    SlowToTakeCollect* sink = nullptr;
    Collect rows;
    void AddRow(std::span<const Field> fields) override {
      rows.AddRow(fields);
      std::lock_guard lock(sink->mutex);
      if (++sink->lane_rows == sink->ahead_rows) sink->changed.notify_all();
    }
  };
  explicit SlowToTakeCollect(std::vector<std::size_t> run_rows) : runs(std::move(run_rows)) {}
  std::vector<std::size_t> runs;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t lane_rows = 0;
  std::size_t ahead_rows = 0;  // the rows of the runs of every lane made
  bool all_were_decoded = false;
  bool first = true;
  std::size_t lanes_made = 0;
  Collect all;
  void AddRow(std::span<const Field> fields) override { all.AddRow(fields); }
  std::unique_ptr<RowLane> NewLane() override {
    auto lane = std::make_unique<Lane>();
    lane->sink = this;
    std::lock_guard lock(mutex);
    if (lanes_made < runs.size()) ahead_rows += runs[lanes_made];
    ++lanes_made;
    return lane;
  }
  void TakeLane(RowLane& lane) override {
    if (first) {
      first = false;
      std::unique_lock lock(mutex);
      // The bound only keeps a broken read from hanging the test.
      all_were_decoded = changed.wait_for(lock, std::chrono::seconds(60), [&] { return lane_rows >= ahead_rows; });
    }
    auto& rows = static_cast<Lane&>(lane).rows.rows;
    for (std::string& row : rows) all.rows.push_back(std::move(row));
    rows.clear();
  }
};

// Every slot taken and the threads waiting for a free one: the rows still
// come whole and in order once the program takes them.
TEST(ReaderTest, RowsComeWholeWhenTheProgramIsSlowToTakeThem) {
  const InLanes in_lanes;
  test_support::TempDir dir;
  const std::string path = (dir.path() / "slow.mdb").string();
  WriteCodesAndAmounts(path, "slow", 200000);  // some 1,300 pages: more runs than the read decodes ahead
  auto file = JetFile::Open(path);
  const std::size_t columns[] = {0, 1};
  Collect serial;
  file->ReadRows(0, columns, serial);
  RunSizes sizes;
  file->ReadRows(0, columns, sizes);
  SlowToTakeCollect slow(sizes.runs);
  file->ReadRows(0, columns, slow);
  ASSERT_LT(slow.lanes_made, sizes.runs.size());  // the lanes could not take every run at once
  EXPECT_TRUE(slow.all_were_decoded);
  ASSERT_EQ(serial.rows.size(), 200000u);
  ASSERT_EQ(slow.all.rows.size(), serial.rows.size());
  for (std::size_t r = 0; r < serial.rows.size(); ++r) {
    ASSERT_EQ(slow.all.rows[r], serial.rows[r]) << r;
  }
}

// Checks that a text said to repeat is the text of the column's previous
// non-Null field given to the same lane (or sink), and counts them.
struct RepeatCheck : RowSink {
  struct Seen {
    std::vector<std::optional<std::string>> last;  // per column
    void Check(std::span<const Field> fields, int& repeat_count, int& wrong_count) {
      last.resize(fields.size());
      for (std::size_t c = 0; c < fields.size(); ++c) {
        if (fields[c].null) continue;
        if (fields[c].repeated) {
          ++repeat_count;
          if (!last[c] || *last[c] != fields[c].text) ++wrong_count;
        }
        last[c] = std::string(fields[c].text);
      }
    }
  };
  struct Lane : RowLane {
    Seen seen;
    int repeats = 0;
    int wrong = 0;
    void AddRow(std::span<const Field> fields) override { seen.Check(fields, repeats, wrong); }
  };
  Seen seen;
  int repeats = 0;
  int wrong = 0;
  bool lanes = true;
  void AddRow(std::span<const Field> fields) override { seen.Check(fields, repeats, wrong); }
  std::unique_ptr<RowLane> NewLane() override { return lanes ? std::make_unique<Lane>() : nullptr; }
  void TakeLane(RowLane& lane) override {
    auto& taken = static_cast<Lane&>(lane);
    repeats += taken.repeats;
    wrong += taken.wrong;
    // The lane starts afresh with its next run.
    taken.seen = {};
    taken.repeats = 0;
    taken.wrong = 0;
  }
};

// The hint that a text repeats the one before it holds on one thread and in
// lanes, across Nulls, empty texts and the runs' borders.
TEST(ReaderTest, ATextSaidToRepeatIsTheTextBeforeIt) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "repeats.mdb").string();
  using namespace jetwriter;
  test_support::FixtureTable t{"repeats", {TextColumn("code", 20), LongColumn("n"), TextColumn("group", 10)}, {}};
  for (int i = 0; i < 40000; ++i) {
    std::vector<jetwriter::Value> row;
    const int k = i % 11;
    row.emplace_back(k == 3 ? jetwriter::Value()
                            : (k == 5 ? jetwriter::Value("") : jetwriter::Value("T" + std::to_string(i / 50))));
    row.emplace_back(i);
    row.emplace_back(k < 4 ? jetwriter::Value("RENT") : (k == 7 ? jetwriter::Value("") : jetwriter::Value("SERV")));
    t.rows.push_back(std::move(row));
  }
  test_support::WriteDatabase(path, {t});
  auto file = JetFile::Open(path);
  const std::size_t columns[] = {0, 1, 2};
  const InLanes in_lanes;
  for (const bool lanes : {false, true}) {
    SCOPED_TRACE(lanes ? "in lanes" : "on one thread");
    RepeatCheck check;
    check.lanes = lanes;
    file->ReadRows(0, columns, check);
    EXPECT_GT(check.repeats, 20000);
    EXPECT_EQ(check.wrong, 0);
  }
}

// A FIFO nobody writes to is refused at once, not waited on for ever. (Should
// the open wait, the guard opens the other end after a while so that the
// test fails instead of hanging.)
TEST(ReaderTest, FifoIsRefusedWithoutWaiting) {
  test_support::TempDir dir;
  const std::string fifo = (dir.path() / "pipe.mdb").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  bool guard_opened = false;
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    if (done_changed.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) return;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    guard_opened = writer >= 0;
    if (writer >= 0) ::close(writer);
  });
  int number = 0;
  try {
    JetFile::Open(fifo);
  } catch (const EngineFailure& failure) {
    number = failure.error().number;
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  done_changed.notify_one();
  guard.join();
  EXPECT_FALSE(guard_opened) << "the open waited for a writer";
  EXPECT_EQ(number, 3044);
}

}  // namespace
}  // namespace arrevance::jet
