// The reader on whole files: databases protected by a password or
// encrypted are refused as the engine refuses them without the password; an
// "encoded" Jet 4 database (every page but the first under RC4) reads as
// its plain twin; headers of unknown formats are not databases; a table
// whose definition is damaged fails alone, naming itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "jet/rc4.h"
#include "tests/data/fixture.h"
#include "tools/jetwriter/jet_types.h"

namespace arrevance::jet {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t kPage = 4096;
constexpr std::uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr std::size_t kMasked = 0x18;
constexpr std::size_t kMaskedBytes = 128;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Collect : RowSink {
  std::vector<std::string> rows;
  void AddRow(std::span<const Field> fields) override {
    std::string row;
    for (const Field& f : fields) {
      row += f.null ? std::string("<null>")
                    : std::to_string(f.integer) + "/" + std::to_string(f.number) + "/" + std::string(f.text);
      row += "|";
    }
    rows.push_back(std::move(row));
  }
};

// Every row of every table, every column.
std::vector<std::string> Dump(JetFile& file) {
  std::vector<std::string> out;
  for (std::size_t t = 0; t < file.tables().size(); ++t) {
    const TableInfo& table = file.tables()[t];
    std::vector<std::size_t> columns(table.columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) columns[c] = c;
    Collect rows;
    file.ReadRows(t, columns, rows);
    out.push_back("table " + table.name);
    out.insert(out.end(), rows.rows.begin(), rows.rows.end());
  }
  return out;
}

int ErrorNumberOfOpen(const std::string& path) {
  try {
    (void)JetFile::Open(path);
  } catch (const EngineFailure& failure) {
    return failure.error().number;
  }
  return 0;
}

class JetFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace jetwriter;
    plain_ = dir_.path() / "plain.mdb";
    test_support::FixtureTable notes{
        "notes", {LongColumn("id"), TextColumn("title", 40), MemoColumn("body"), CurrencyColumn("amount")}, {}};
    for (int i = 0; i < 300; ++i) {
      notes.rows.push_back({i, "note " + std::to_string(i), std::string(static_cast<std::size_t>(i * 37 % 5000), 'x'),
                            *Currency::Parse(std::to_string(i) + ".25")});
    }
    test_support::FixtureTable other{"other", {TextColumn("code", 10)}, {{"A"}, {"B"}, {nullptr}}};
    test_support::WriteDatabase(plain_, {notes, other});
    bytes_ = ReadBytes(plain_);
    ASSERT_EQ(bytes_.size() % kPage, 0u);
  }

  // The header's masked bytes, unmasked, changed by change, masked again.
  static void ChangeHeader(Bytes& bytes, const std::function<void(unsigned char*)>& change) {
    std::span<unsigned char> masked(bytes.data() + kMasked, kMaskedBytes);
    ApplyRc4(kHeaderKey, masked);
    change(bytes.data());
    ApplyRc4(kHeaderKey, masked);
  }

  test_support::TempDir dir_;
  fs::path plain_;
  Bytes bytes_;
};

TEST_F(JetFormatTest, AnEncodedDatabaseReadsAsItsPlainTwin) {
  constexpr std::uint32_t kKey = 0x5A3C9E17;
  Bytes encoded = bytes_;
  ChangeHeader(encoded, [](unsigned char* h) {
    for (int b = 0; b < 4; ++b) h[0x3E + b] = static_cast<unsigned char>(kKey >> (8 * b));
  });
  for (std::size_t page = 1; page < encoded.size() / kPage; ++page) {
    const std::uint32_t key = kKey ^ static_cast<std::uint32_t>(page);
    const std::uint8_t key_bytes[4] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                                       static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
    ApplyRc4(key_bytes, std::span<unsigned char>(encoded.data() + page * kPage, kPage));
  }
  const fs::path path = dir_.path() / "encoded.mdb";
  WriteBytes(path, encoded);
  // The catalog's page no longer reads as a definition unless decoded.
  ASSERT_NE(encoded[2 * kPage], bytes_[2 * kPage]);

  const auto plain = JetFile::Open(plain_.string());
  const auto decoded = JetFile::Open(path.string());
  const std::vector<std::string> expected = Dump(*plain);
  ASSERT_EQ(expected.size(), 2u + 300 + 3);
  EXPECT_EQ(Dump(*decoded), expected);
}

TEST_F(JetFormatTest, APasswordInTheHeaderIsRefused) {
  // Without a password the header holds the creation date's mask; any
  // other byte there is a password.
  Bytes protected_file = bytes_;
  ChangeHeader(protected_file, [](unsigned char* h) { h[0x42] ^= 'p'; });
  const fs::path path = dir_.path() / "protected.mdb";
  WriteBytes(path, protected_file);
  try {
    (void)JetFile::Open(path.string());
    FAIL() << "a protected database was read";
  } catch (const EngineFailure& failure) {
    EXPECT_EQ(failure.error().number, 3031);
    EXPECT_EQ(failure.error().description, "Not a valid password.");
  }
  EXPECT_EQ(ErrorNumberOfOpen(plain_.string()), 0);
}

TEST_F(JetFormatTest, HeadersOfOtherFormatsAreNotDatabases) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    int number;
  } cases[] = {
      {"unknown version", [](Bytes& b) { b[0x14] = 7; }, 3343},
      {"ACE text with a Jet 4 version", [](Bytes& b) { std::memcpy(&b[4], "Standard ACE DB", 15); }, 3343},
      {"Jet text with an ACE version", [](Bytes& b) { b[0x14] = 2; }, 3343},
      {"second byte", [](Bytes& b) { b[1] = 2; }, 3343},
      {"an ACE database with a key is encrypted",
       [](Bytes& b) {
         std::memcpy(&b[4], "Standard ACE DB", 15);
         b[0x14] = 3;
         ChangeHeader(b, [](unsigned char* h) { h[0x3E] = 1; });
       },
       3031},
      {"the catalog's page is not a definition", [](Bytes& b) { b[2 * kPage] = 0x01; }, 3049},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = bytes_;
    c.change(bytes);
    const fs::path path = dir_.path() / "changed.mdb";
    WriteBytes(path, bytes);
    EXPECT_EQ(ErrorNumberOfOpen(path.string()), c.number);
  }
}

TEST(JetSamplesTest, ProtectedAndEncryptedSamplesAreRefused) {
  for (const char* name : {"V2000_with-password.mdb", "V2003_with-password.mdb", "V2010_with-password.accdb",
                           "encrypted-office-agile-4.2.accdb"}) {
    const std::string path = test_support::SamplePath(name);
    if (path.empty() || !fs::exists(path)) GTEST_SKIP() << "no sample databases here";
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorNumberOfOpen(path), 3031);
  }
}

// Page number of the definition of the table whose first column is named
// column (ASCII), found by its UTF-16 name.
std::size_t DefinitionPageOf(const Bytes& bytes, const std::string& column) {
  std::string name;
  for (const char c : column) {
    name.push_back(c);
    name.push_back('\0');
  }
  for (std::size_t page = 3; page < bytes.size() / kPage; ++page) {
    const auto* start = bytes.data() + page * kPage;
    if (start[0] != 0x02) continue;
    const std::string text(reinterpret_cast<const char*>(start), kPage);
    if (text.find(name) != std::string::npos) return page;
  }
  return 0;
}

TEST_F(JetFormatTest, ADamagedDefinitionFailsOnlyItsTable) {
  Bytes bytes = bytes_;
  const std::size_t page = DefinitionPageOf(bytes, "title");
  ASSERT_NE(page, 0u);
  // The definition continues on itself: a loop.
  for (std::size_t b = 0; b < 4; ++b) bytes[page * kPage + 4 + b] = static_cast<unsigned char>(page >> (8 * b));
  const fs::path path = dir_.path() / "looped.mdb";
  WriteBytes(path, bytes);

  const auto file = JetFile::Open(path.string());
  ASSERT_EQ(file->tables().size(), 2u);
  EXPECT_TRUE(file->tables()[0].damaged);
  EXPECT_TRUE(file->tables()[0].columns.empty());
  EXPECT_FALSE(file->tables()[1].damaged);
  Collect rows;
  const std::size_t code[] = {0};
  file->ReadRows(1, code, rows);
  EXPECT_EQ(rows.rows, (std::vector<std::string>{"0/0.000000/A|", "0/0.000000/B|", "<null>|"}));

  auto engine = test_support::OpenEngine(path.string());
  const std::string damaged = "ERROR 3049 - Cannot open database '" + path.string() +
                              "'. It may not be a database that your application recognizes, or "
                              "the file may be corrupt (the table 'notes' is damaged).";
  EXPECT_EQ(test_support::RunCsv(*engine, "select id from notes"), damaged);
  EXPECT_EQ(test_support::RunCsv(*engine, "select count(*) from notes"), damaged);
  EXPECT_EQ(test_support::RunCsv(*engine, "select code from other where code = 'B'"), "\"code\"\n\"B\"\n");
}

}  // namespace
}  // namespace arrevance::jet
