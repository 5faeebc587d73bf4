// The reader's confinement on Linux: every reader a read of the database
// starts is under a seccomp filter with no_new_privs; a call outside the
// filter's list ends it with SIGSYS, which the program takes as any crash
// of the reader (3049); what the reader needs (its threads) still works;
// and it ends when its parent does. The calls are made by the reader built
// for the tests (confined_reader_hooks.cc), which is the real one plus the
// calls.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "errors/engine_error.h"
#include "platform/child_process.h"
#include "platform/read_only_file.h"
#include "platform/sandbox.h"
#include "platform/system.h"
#include "reader/isolated_jet_file.h"
#include "tests/errors/log_test_support.h"
#include "tests/fuzz/seed_databases.h"
#include "tests/reader/confined_reader_calls.h"

namespace arrevance::test_support {
namespace {

namespace fs = std::filesystem;

// The fields of /proc/PID/status, by name.
std::map<std::string, std::string> StatusOf(long pid) {
  std::map<std::string, std::string> fields;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t value = line.find_first_not_of(" \t", colon + 1);
    fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

// The processes this one has started and not yet reaped.
std::vector<long> Children() {
  std::vector<long> children;
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(name);
    if (StatusOf(pid)["PPid"] == self) children.push_back(pid);
  }
  return children;
}

class ConfinementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_.path() / "property.mdb";
    fuzz::WritePropertySeed(file_);
  }
  void TearDown() override { (void)platform::SetEnvironment("CONFINED_READER_CALL", std::nullopt); }

  // Runs the reader built for the tests on the file's catalog with
  // CONFINED_READER_CALL=call, and gives its wait status.
  int RunReader(const std::string& call) { return Spawn(ARREVANCE_CONFINED_READER, {"CONFINED_READER_CALL=" + call}); }

  // Runs program on the file's catalog, the file as descriptor 3, with only
  // the environment given; its wait status.
  int Spawn(const std::string& program, std::vector<std::string> env_text) {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv_text{program, "3", "0", "30", file_.string()};
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    while (spawned == 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

  TempFolder folder_;
  fs::path file_;
};

TEST_F(ConfinementTest, ACallOutsideTheFilterEndsTheReaderWithSigsys) {
  for (const char* call : {"socket", "execve", "fork", "spawn", "ptrace", "kill"}) {
    SCOPED_TRACE(call);
    const int status = RunReader(call);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSYS);
  }
}

TEST_F(ConfinementTest, TheReaderKeepsItsThreadsAndOpensNothing) {
  struct Case {
    const char* call;
    int status;
  };
  for (const Case& c : {Case{"thread", kCallMade}, Case{"open", kCallRefused}}) {
    SCOPED_TRACE(c.call);
    const int status = RunReader(c.call);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.status);
  }
}

// A reader the filter ended is a reader that crashed: the program says the
// file cannot be read, naming it.
TEST_F(ConfinementTest, TheProgramAnswersAFilteredCallAsAReaderCrash) {
  jet::IsolationOptions options;
  options.program = ARREVANCE_CONFINED_READER;
  jet::IsolationRecord record;
  ASSERT_TRUE(platform::SetEnvironment("CONFINED_READER_CALL", "socket"));
  try {
    (void)jet::OpenIsolated(file_.string(), options, &record);
    FAIL() << "the catalog was read";
  } catch (const EngineFailure& failure) {
    EXPECT_EQ(failure.error().number, 3049);
    EXPECT_NE(failure.error().description.find(file_.string()), std::string::npos) << failure.error().description;
  }
  EXPECT_EQ(record.last_fault, jet::ReaderFault::kCrashed);
}

// The reader of a read of the whole database (one for the catalog and every
// table) is seen at each request while it runs: it is under the filter
// (Seccomp: 2, the filter mode) with no_new_privs.
TEST_F(ConfinementTest, EveryReaderRunsUnderTheFilterWithNoNewPrivs) {
  jet::IsolationOptions options;
  std::set<long> seen;
  int started = 0;
  std::vector<std::string> problems;
  options.on_read_started = [&](int) {
    ++started;
    // The reader confines itself first thing; until it has, its status says
    // Seccomp: 0. A reader that has already ended stays a zombie until it
    // is reaped, its status still there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const bool last = std::chrono::steady_clock::now() > deadline;
      const std::vector<long> children = Children();
      if (children.size() == 1) {
        std::map<std::string, std::string> status = StatusOf(children[0]);
        if (status["Seccomp"] == "2" || last) {
          if (status["Seccomp"] != "2" || status["NoNewPrivs"] != "1") {
            problems.push_back("reader " + std::to_string(children[0]) + ": Seccomp " + status["Seccomp"] +
                               ", NoNewPrivs " + status["NoNewPrivs"]);
          }
          seen.insert(children[0]);
          return;
        }
      }
      if (last) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    problems.push_back("no reader seen");
  };
  std::unique_ptr<jet::JetFile> file = jet::OpenIsolated(file_.string(), options);
  struct : jet::RowSink {
    void AddRow(std::span<const jet::Field>) override {}
  } sink;
  for (std::size_t t = 0; t < file->tables().size(); ++t) {
    std::vector<std::size_t> columns;
    for (std::size_t c = 0; c < file->tables()[t].columns.size(); ++c) columns.push_back(c);
    file->ReadRows(t, columns, sink);
  }
  EXPECT_EQ(started, static_cast<int>(file->tables().size()) + 1);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// A reader whose parent ends goes with it; one whose parent has already
// gone when it looks does not start reading.
TEST_F(ConfinementTest, TheReaderEndsWithItsParent) {
  int pid_pipe[2];
  ASSERT_EQ(::pipe(pid_pipe), 0);
  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    // The reader's parent: starts it (waiting, confined), says its id and
    // ends without waiting for it.
    ::close(pid_pipe[0]);
    ::setenv("CONFINED_READER_CALL", "wait", 1);
    platform::OpenError error;
    const platform::ReadOnlyFile file = platform::ReadOnlyFile::Open(file_.string(), error);
    platform::StartError start_error;
    std::unique_ptr<platform::ChildProcess> reader =
        platform::ChildProcess::Start(ARREVANCE_CONFINED_READER, file, {"0", "30", file_.string()}, {}, start_error);
    const long id = reader ? reader->id() : -1;
    (void)!::write(pid_pipe[1], &id, sizeof id);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it confine itself
    std::_Exit(0);
  }
  ::close(pid_pipe[1]);
  long reader = -1;
  ASSERT_EQ(::read(pid_pipe[0], &reader, sizeof reader), static_cast<ssize_t>(sizeof reader));
  ::close(pid_pipe[0]);
  ASSERT_GT(reader, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(parent, &status, 0), parent);
  // Gone, or a zombie waiting for whoever took it over to reap it.
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {
    const std::map<std::string, std::string> fields = StatusOf(reader);
    ended = fields.empty() || fields.at("State").rfind("Z", 0) == 0;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended) << "reader " << reader << " outlived its parent";
}

TEST_F(ConfinementTest, AReaderWhoseParentHasGoneDoesNotRead) {
  // The parent it was started by, by its own account, is not the one it has.
  const int status = Spawn(ARREVANCE_JET_READER, {std::string(platform::kParentProcessVariable) + "=" +
                                                  std::to_string(static_cast<long>(::getpid()) + 100000)});
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 66);
}

}  // namespace
}  // namespace arrevance::test_support
