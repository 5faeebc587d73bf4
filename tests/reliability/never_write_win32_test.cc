// The promise never to write the database, on Windows: a run leaves the
// file's bytes, size and time stamp as they were and nothing beside it;
// the handle the program reads through refuses writes; a file that another
// program holds open for writing (as the Ostrelle application does), or
// that is marked read-only, is still read; and the program's open never
// stands in the way of that other program, which can still write, rename
// and delete the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/database.h"
#include "errors/engine_error.h"
#include "errors/error_report.h"
#include "jet/jet_file.h"
#include "reader/isolated_jet_file.h"
#include "tests/errors/log_test_support.h"
#include "tests/fuzz/seed_databases.h"
#include "tests/support/damage.h"
#include "tests/support/program_run.h"

namespace arrevance::test_support {
namespace {

namespace fs = std::filesystem;

struct FileState {
  Bytes bytes;
  std::uint64_t size = 0;
  FILETIME written{};
  std::set<std::string> folder;
};

FileState StateOf(const fs::path& file) {
  FileState state;
  state.bytes = ReadFileBytes(file);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) {
    state.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    state.written = data.ftLastWriteTime;
  }
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    state.folder.insert(entry.path().filename().string());
  }
  return state;
}

void ExpectUnchanged(const FileState& before, const fs::path& file) {
  const FileState after = StateOf(file);
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.written.dwLowDateTime, before.written.dwLowDateTime);
  EXPECT_EQ(after.written.dwHighDateTime, before.written.dwHighDateTime);
  EXPECT_TRUE(after.bytes == before.bytes) << "the file's bytes changed";
  EXPECT_EQ(after.folder, before.folder) << "something appeared beside the database";
}

class NeverWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    data_ = folder_.path() / "data";
    fs::create_directory(data_);
    file_ = data_ / "property.mdb";
    fuzz::WritePropertySeed(file_);
    // An earlier time than now, so that a write would show.
    const HANDLE h =
        CreateFileW(file_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME earlier{0x12345678, 0x01D5A000};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &earlier));
    CloseHandle(h);
  }
  void TearDown() override { SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_NORMAL); }

  TempFolder folder_;
  fs::path data_;
  fs::path file_;
};

TEST_F(NeverWriteTest, ARunLeavesTheFileAndItsFolderAsTheyWere) {
  const FileState before = StateOf(file_);
  {
    TempFolder program_folder;
    RecordingSink sink;
    ListClock clock({LocalInstant(2024, 6, 3, 9, 30, 0)});
    ErrorReporter reporter(sink, clock, program_folder.path());
    SharedDatabase database(reporter);
    ASSERT_TRUE(StartDatabase(database, file_.string()));
    for (const char* statement : {"select * from tenancy", "select * from rent_periods", "select * from revenues",
                                  "select * from kinds", "select * from options", "select * from glcodes"}) {
      RecordSet set;
      CreateSet(database, set, statement, kForwardOnlyReadOnly);
      EXPECT_FALSE(IsSetEmpty(set)) << statement;
    }
    EXPECT_EQ(QueryValue(database, "sum(paid)", "rent_periods", " where tenant_code = 'T1'"), "1240.5");
    EXPECT_EQ(sink.messages, std::vector<std::string>{});
  }
  ExpectUnchanged(before, file_);
}

TEST_F(NeverWriteTest, TheHandleTheFileIsReadThroughRefusesWrites) {
  const platform::ReadOnlyFile file = jet::OpenReadOnly(file_.string());
  ASSERT_TRUE(file.valid());
  const auto handle = reinterpret_cast<HANDLE>(file.native());
  DWORD written = 0;
  const char byte = 'x';
  EXPECT_FALSE(WriteFile(handle, &byte, 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(handle));
  // Not handed to the programs this one starts, unless it says so.
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(handle, &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
}

TEST_F(NeverWriteTest, TheOpenDatabaseStandsInNoOnesWay) {
  jet::IsolationOptions options;
  options.program = ARREVANCE_JET_READER;
  const std::unique_ptr<jet::JetFile> open = jet::OpenIsolated(file_.string(), options);
  ASSERT_FALSE(open->tables().empty());
  // Another program opens it for writing, sharing only reading and writing
  // (as Access does), writes, and renames it away.
  const HANDLE writer = CreateFileW(file_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(writer);
  const fs::path moved = data_ / "moved.mdb";
  EXPECT_TRUE(MoveFileW(file_.c_str(), moved.c_str())) << GetLastError();
  EXPECT_TRUE(MoveFileW(moved.c_str(), file_.c_str())) << GetLastError();
}

class ProgramNeverWritesTest : public NeverWriteTest {
 protected:
  void SetUp() override {
    NeverWriteTest::SetUp();
    ASSERT_FALSE(install_.path().empty());
    program_ = std::make_unique<InstalledProgram>(install_.path());
    sound_ = program_->Run({"--check", file_.string()});
    ASSERT_EQ(sound_.status, 1) << sound_.err;
  }

  TempFolder install_;
  std::unique_ptr<InstalledProgram> program_;
  ProgramRun sound_;
};

TEST_F(ProgramNeverWritesTest, ReadsAReadOnlyFile) {
  ASSERT_TRUE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY));
  const FileState before = StateOf(file_);
  const ProgramRun run = program_->Run({"--check", file_.string()});
  EXPECT_EQ(run.status, sound_.status) << run.err;
  EXPECT_EQ(run.out, sound_.out);
  EXPECT_EQ(run.err, "");
  ExpectUnchanged(before, file_);
}

TEST_F(ProgramNeverWritesTest, ReadsAFileAnotherProcessHoldsOpenForWriting) {
  // The other program: the file open for writing, shared for reading and
  // writing only.
  const HANDLE holder = CreateFileW(file_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const FileState before = StateOf(file_);
  const ProgramRun run = program_->Run({"--check", file_.string()});
  CloseHandle(holder);
  EXPECT_EQ(run.status, sound_.status) << run.err;
  EXPECT_EQ(run.out, sound_.out);
  EXPECT_EQ(run.err, "");
  ExpectUnchanged(before, file_);
}

TEST_F(ProgramNeverWritesTest, TheCheckLeavesNoTraceBesideTheFile) {
  const FileState before = StateOf(file_);
  const ProgramRun run = program_->Run({"--check", file_.string()});
  EXPECT_EQ(run.status, 1);
  ExpectUnchanged(before, file_);
}

}  // namespace
}  // namespace arrevance::test_support
