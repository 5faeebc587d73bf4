/*
 * Runs one named probe inside the reader process and tells the outcome by exit code alone, so
 * whoever started the process needs no other channel. MakeCall tries the names in turn; a branch
 * that matches ends the process or sleeps for ever, so control reaches the last line only for a
 * name that none of them knows. Two probes inspect the process's own job and token, the others
 * attempt something and report whether it worked.
 */
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/reader/confined_reader_calls.h"

namespace arrevance::test_support {
namespace {

[[noreturn]] void End(bool made) { std::_Exit(made ? kCallMade : kCallRefused); }

}  // namespace

//   thread   starts a thread and joins it (the decoding threads' way)
//   spawn    starts a second process (the job allows one)
//   wait     waits for ever
//   job      looks at the job it is in: made when the job holds at most one
//            process and keeps it off the desktop
//   token    looks at its own token: made when it holds no privilege but
//            SeChangeNotifyPrivilege and has low integrity
void MakeCall(std::string_view name) {
  if (name == "job") {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
    BOOL in_job = FALSE;
    // Being in no job counts as refused, kept apart from a job whose limits cannot be read.
    if (!IsProcessInJob(GetCurrentProcess(), nullptr, &in_job) || !in_job) End(false);
    // A null job handle asks about the job the calling process is in.
    const bool got =
        QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr) &&
        QueryInformationJobObject(nullptr, JobObjectBasicUIRestrictions, &ui, sizeof ui, nullptr);
    if (!got) std::_Exit(kCallUnanswered);
    // The limit counts only while its flag is set; a flagged limit of 2 would give kCallRefused.
    const bool one = (limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_ACTIVE_PROCESS) &&
                     limits.BasicLimitInformation.ActiveProcessLimit == 1;
    const bool no_desktop = (ui.UIRestrictionsClass & JOB_OBJECT_UILIMIT_DESKTOP) &&
                            (ui.UIRestrictionsClass & JOB_OBJECT_UILIMIT_HANDLES) &&
                            (ui.UIRestrictionsClass & JOB_OBJECT_UILIMIT_READCLIPBOARD) &&
                            (ui.UIRestrictionsClass & JOB_OBJECT_UILIMIT_WRITECLIPBOARD);
    End(one && no_desktop);
  }
  if (name == "token") {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) std::_Exit(kCallBadRequest);
    DWORD size = 0;
    // With no buffer this call only reports the size needed, which the next one fills.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::string privileges(size, '\0');
    GetTokenInformation(token, TokenPrivileges, privileges.data(), size, &size);
    const auto* list = reinterpret_cast<const TOKEN_PRIVILEGES*>(privileges.data());
    LUID change_notify{};
    LookupPrivilegeValueW(nullptr, L"SeChangeNotifyPrivilege", &change_notify);
    // An empty privilege list passes, but a size of zero does not.
    bool only_change_notify = size > 0;
    for (DWORD i = 0; size > 0 && i < list->PrivilegeCount; ++i) {
      const LUID luid = list->Privileges[i].Luid;
      // Attributes are not looked at, so a disabled privilege counts as held too.
      if (luid.LowPart != change_notify.LowPart || luid.HighPart != change_notify.HighPart) {
        only_change_notify = false;
      }
    }
    GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    std::string label(size, '\0');
    bool low = false;
    if (size > 0 && GetTokenInformation(token, TokenIntegrityLevel, label.data(), size, &size)) {
      const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
      // The integrity level is the SID's last subauthority: with a count of 1, index 0.
      const DWORD rid = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
      low = rid <= SECURITY_MANDATORY_LOW_RID;
    }
    CloseHandle(token);
    End(only_change_notify && low);
  }
  if (name == "wait") {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (name == "thread") {
    bool ran = false;
    std::thread thread([&] { ran = true; });
    // Joining first makes the thread's write to ran visible here.
    thread.join();
    End(ran);
  }
  if (name == "spawn") {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    const std::wstring program = std::wstring(folder) + L"\\cmd.exe";
    // CreateProcessW may write to its command line, hence a modifiable string.
    std::wstring line = L"cmd.exe /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &info);
    if (started) {
      // Closing the handles does not end the new process, which is not waited for.
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
    }
    End(started != FALSE);
  }
  std::_Exit(kCallBadRequest);
}

}  // namespace arrevance::test_support
