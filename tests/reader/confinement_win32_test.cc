// The reader's confinement on Windows: the parent starts it in a job that
// holds one process and keeps it off the desktop, under a restricted token
// (no privileges, low integrity); the reader built for the tests
// (confined_reader_hooks.cc) looks at its own job and token and tries to
// start a second process. Wine keeps a job's settings but enforces none of
// its limits, and keeps no integrity levels: there those cases say so and
// skip.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/read_only_file.h"
#include "platform/system.h"
#include "tests/errors/log_test_support.h"
#include "tests/fuzz/seed_databases.h"
#include "tests/reader/confined_reader_calls.h"

namespace arrevance::test_support {
namespace {

namespace fs = std::filesystem;

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class ConfinementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_.path() / "property.mdb";
    fuzz::WritePropertySeed(file_);
  }
  void TearDown() override { (void)platform::SetEnvironment("CONFINED_READER_CALL", std::nullopt); }

  struct Run {
    std::uint32_t status = 0;
    std::string gaps;
  };

  // Runs the reader built for the tests on the file's catalog with
  // CONFINED_READER_CALL=call; its exit status.
  Run RunReader(const std::string& call) {
    EXPECT_TRUE(platform::SetEnvironment("CONFINED_READER_CALL", call));
    platform::OpenError open_error;
    const platform::ReadOnlyFile file = platform::ReadOnlyFile::Open(file_.string(), open_error);
    platform::StartError error;
    std::unique_ptr<platform::ChildProcess> child =
        platform::ChildProcess::Start(ARREVANCE_CONFINED_READER, file, {"0", "30", file_.string()}, {}, error);
    EXPECT_TRUE(child != nullptr);
    if (!child) return {};
    // It is sent no request: the call is made before it reads one, and
    // should it not end there, the end of its input ends it.
    child->CloseInput();
    const std::optional<platform::ChildEnd> end = child->Reap(true);
    EXPECT_TRUE(end && end->exited);
    return {end ? end->status : 0, child->confinement_gaps()};
  }

  TempFolder folder_;
  fs::path file_;
};

TEST_F(ConfinementTest, TheReaderKeepsItsThreads) {
  EXPECT_EQ(RunReader("thread").status, static_cast<std::uint32_t>(kCallMade));
}

TEST_F(ConfinementTest, TheReaderIsInAJobOfOneProcessWithoutTheDesktop) {
  const Run run = RunReader("job");
  if (UnderWine() && run.status == static_cast<std::uint32_t>(kCallUnanswered)) {
    GTEST_SKIP() << "Wine does not tell a process the limits of its own job (gaps: "
                 << (run.gaps.empty() ? "none" : run.gaps) << ")";
  }
  EXPECT_EQ(run.status, static_cast<std::uint32_t>(kCallMade)) << run.gaps;
}

TEST_F(ConfinementTest, TheReaderCannotStartAnotherProcess) {
  const Run run = RunReader("spawn");
  if (UnderWine() && run.status == static_cast<std::uint32_t>(kCallMade)) {
    GTEST_SKIP() << "Wine does not enforce a job's limit on its processes";
  }
  EXPECT_EQ(run.status, static_cast<std::uint32_t>(kCallRefused));
}

TEST_F(ConfinementTest, TheReaderRunsWithARestrictedToken) {
  const Run run = RunReader("token");
  if (UnderWine()) {
    // Whatever Wine makes of the token, the reader still starts and says why
    // where a step was refused.
    std::cout << "under Wine: token check " << run.status << ", gaps: " << (run.gaps.empty() ? "none" : run.gaps)
              << "\n";
    EXPECT_TRUE(run.status == static_cast<std::uint32_t>(kCallMade) ||
                run.status == static_cast<std::uint32_t>(kCallRefused));
    return;
  }
  EXPECT_EQ(run.gaps, "");
  EXPECT_EQ(run.status, static_cast<std::uint32_t>(kCallMade));
}

// A reader whose parent ends goes with it, started as the program starts
// it and started bare (in no job, so that only its own watch of its parent
// can end it; Wine does not always end a job's processes with its owner).
TEST_F(ConfinementTest, TheReaderEndsWithItsParent) {
  for (const wchar_t* how : {L"", L" bare"}) {
    SCOPED_TRACE(*how == L'\0' ? "as the program starts it" : "bare");
    const fs::path id_file = folder_.path() / (std::wstring(L"reader") + (*how == L'\0' ? L"" : L"-bare") + L".id");
    std::wstring line = L"\"" + fs::path(ARREVANCE_READER_PARENT).wstring() + L"\" \"" +
                        fs::path(ARREVANCE_CONFINED_READER).wstring() + L"\" \"" + file_.wstring() + L"\" \"" +
                        id_file.wstring() + L"\"" + how;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION parent{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &parent));
    CloseHandle(parent.hThread);
    DWORD reader_id = 0;
    for (int i = 0; i < 600 && reader_id == 0; ++i) {
      std::ifstream(id_file) >> reader_id;
      if (reader_id == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    HANDLE reader = reader_id == 0 ? nullptr : OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, reader_id);
    TerminateProcess(parent.hProcess, 1);
    WaitForSingleObject(parent.hProcess, INFINITE);
    CloseHandle(parent.hProcess);
    ASSERT_NE(reader, nullptr) << "the parent did not start its reader";
    // Bounded, but far beyond the moment it takes: the end is what is shown.
    const DWORD waited = WaitForSingleObject(reader, 60'000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(reader, 1);
    CloseHandle(reader);
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "the reader outlived its parent";
  }
}

}  // namespace
}  // namespace arrevance::test_support
