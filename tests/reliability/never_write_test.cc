// The promise never to write: after a run the database's bytes, size and
// modification time are as they were and nothing has appeared beside it
// (no .ldb or .laccdb lock file); every descriptor on it, in the program
// and in the reader, is read-only; it reads from a read-only file in a
// read-only folder, and while another process holds it open for writing
// under a write lock.
//
// Root may write to any file whatever its mode, so the read-only cases run
// the program as the user nobody (setpriv) when the tests run as root.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/database.h"
#include "errors/engine_error.h"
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
  off_t size = 0;
  timespec modified{};
  std::set<std::string> folder;
};

FileState StateOf(const fs::path& file) {
  FileState state;
  state.bytes = ReadFileBytes(file);
  struct stat st {};
  ::stat(file.c_str(), &st);
  state.size = st.st_size;
  state.modified = st.st_mtim;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    state.folder.insert(entry.path().filename().string());
  }
  return state;
}

void ExpectUnchanged(const FileState& before, const fs::path& file) {
  const FileState after = StateOf(file);
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
  EXPECT_TRUE(after.bytes == before.bytes) << "the file's bytes changed";
  EXPECT_EQ(after.folder, before.folder) << "something appeared beside the database";
}

// The access mode of every descriptor process pid holds on file.
std::vector<int> AccessModes(const std::string& pid, const fs::path& file) {
  std::vector<int> modes;
  std::error_code ec;
  const fs::path fds = fs::path("/proc") / pid / "fd";
  for (const auto& entry : fs::directory_iterator(fds, ec)) {
    std::error_code link_error;
    if (fs::read_symlink(entry.path(), link_error) != file) continue;
    std::ifstream info(fs::path("/proc") / pid / "fdinfo" / entry.path().filename());
    std::string key;
    while (info >> key) {
      if (key == "flags:") {
        std::string octal;
        info >> octal;
        modes.push_back(static_cast<int>(std::stol(octal, nullptr, 8)) & O_ACCMODE);
        break;
      }
    }
  }
  return modes;
}

// The processes whose parent is this one.
std::vector<std::string> Children() {
  std::vector<std::string> children;
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) {
        if (line.substr(line.find_first_not_of(" \t", 5)) == self) children.push_back(pid);
        break;
      }
    }
  }
  return children;
}

class NeverWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = folder_.path() / "data";
    fs::create_directory(data_);
    file_ = data_ / "property.mdb";
    fuzz::WritePropertySeed(file_);
    // An earlier time than now, so that a write would show.
    timespec times[2] = {{1600000000, 0}, {1600000000, 123456789}};
    ::utimensat(AT_FDCWD, file_.c_str(), times, 0);
  }
  void TearDown() override {
    ::chmod(data_.c_str(), 0755);
    ::chmod(file_.c_str(), 0644);
  }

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

// The reader is caught while it holds the file: a reader that stops after
// its rows (the fake one, "hang") until the program gives up on it.
TEST_F(NeverWriteTest, EveryDescriptorOnTheFileIsReadOnly) {
  std::vector<int> reader_modes;
  jet::IsolationOptions options;
  options.program = ARREVANCE_FAKE_READER;
  options.limits.idle_timeout = std::chrono::milliseconds(1000);
  int reads = 0;
  options.on_read_started = [&](int) {
    if (++reads == 1) return;  // the catalog's reader ends at once
    // Give the reader time to open the file twice (fd 3, then libmdb's own
    // descriptor); a loaded machine may take a while to get there.
    for (int i = 0; i < 500 && reader_modes.size() < 2; ++i) {
      ::usleep(10000);
      reader_modes.clear();
      for (const std::string& child : Children()) {
        for (const int mode : AccessModes(child, file_)) reader_modes.push_back(mode);
      }
    }
  };
  ::setenv("FAKE_READER_MODE", "hang", 1);
  std::unique_ptr<jet::JetFile> file;
  try {
    file = jet::OpenIsolated(file_.string(), options);
  } catch (const EngineFailure& failure) {
    FAIL() << failure.error().description;
  }
  const std::vector<int> own_modes = AccessModes(std::to_string(::getpid()), file_);
  ASSERT_FALSE(own_modes.empty());
  for (const int mode : own_modes) EXPECT_EQ(mode, O_RDONLY);
  struct : jet::RowSink {
    void AddRow(std::span<const jet::Field>) override {}
  } sink;
  const std::size_t columns[] = {0};
  EXPECT_THROW(file->ReadRows(0, columns, sink), EngineFailure);
  ::unsetenv("FAKE_READER_MODE");
  // fd 3, and libmdb's own descriptor opened from it.
  ASSERT_GE(reader_modes.size(), 2u) << "no reader was seen holding the file";
  for (const int mode : reader_modes) EXPECT_EQ(mode, O_RDONLY);
}

class ProgramNeverWritesTest : public NeverWriteTest {
 protected:
  void SetUp() override {
    NeverWriteTest::SetUp();
    program_ = std::make_unique<InstalledProgram>(install_.path());
    sound_ = program_->Run({"--check", file_.string()});
    ASSERT_EQ(sound_.status, 1) << sound_.err;
  }

  // How the program is run as a user who cannot write: nobody, when the
  // tests run as root.
  std::vector<std::string> AsUnprivileged() {
    if (::geteuid() != 0) return {};
    unsigned uid = 0;
    unsigned gid = 0;
    const fs::path setpriv = FindOnPath("setpriv");
    if (setpriv.empty() || !NobodyIds(&uid, &gid)) return {};
    for (const fs::path& folder : {folder_.path(), install_.path()}) ::chmod(folder.c_str(), 0755);
    return {setpriv.string(), "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups"};
  }

  TempFolder install_;
  std::unique_ptr<InstalledProgram> program_;
  ProgramRun sound_;
};

TEST_F(ProgramNeverWritesTest, ReadsAReadOnlyFileInAReadOnlyFolder) {
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(data_.c_str(), 0555), 0);
  const std::vector<std::string> prefix = AsUnprivileged();
  if (::geteuid() == 0 && prefix.empty()) GTEST_SKIP() << "root, and no setpriv to drop it";
  const FileState before = StateOf(file_);
  // The user who cannot write has no home to keep a history in either; that
  // is the history's own case (tests/history), not this one.
  const ProgramRun run = program_->Run({"--check", "--no-history", file_.string()}, prefix);
  EXPECT_EQ(run.status, sound_.status) << run.err;
  EXPECT_EQ(run.out, sound_.out);
  EXPECT_EQ(run.err, "");
  ExpectUnchanged(before, file_);
}

TEST_F(ProgramNeverWritesTest, ReadsAFileAnotherProcessHoldsOpenForWriting) {
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The other program: the file open for writing, locked whole.
    ::close(release[1]);
    ::close(ready[0]);
    const int fd = ::open(file_.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
    const char answer = locked ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    char byte = 0;
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  const FileState before = StateOf(file_);
  const ProgramRun run = program_->Run({"--check", file_.string()});
  ::close(release[1]);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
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
