#include "platform/child_process.h"

#include <windows.h>

#include <psapi.h>

#include <condition_variable>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sandbox.h"
#include "platform/win32/text.h"

namespace arrevance::platform {
namespace {

constexpr DWORD kPipeBytes = 1u << 20;
// A pipe's bytes read ahead of the caller stop at this much.
constexpr std::size_t kReadAheadBytes = 1u << 20;
// The status a killed child ends with.
constexpr UINT kKilledStatus = 0xC000013A;

void CloseIf(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// One argument as CommandLineToArgvW reads it back.
void AppendQuoted(const std::wstring& argument, std::wstring& line) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Bytes of one pipe, read ahead by a thread of their own (anonymous pipes
// cannot be waited on).
struct PipeBuffer {
  std::string bytes;
  bool ended = false;   // the writing side has closed (or the read failed)
  bool failed = false;  // the read failed
  bool closed = false;  // the caller has seen the end
};

class WindowsChild final : public ChildProcess {
 public:
  WindowsChild(HANDLE process, HANDLE job, DWORD id, HANDLE in, HANDLE out, HANDLE err, std::string gaps)
      : process_(process), job_(job), id_(id), in_(in), gaps_(std::move(gaps)) {
    out_thread_ = std::thread([this, out] { Pump(out, out_); });
    err_thread_ = std::thread([this, err] { Pump(err, err_); });
  }

  ~WindowsChild() override {
    Kill();
    Reap(true);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    // The child has ended, so both pipes end and the threads with them.
    out_thread_.join();
    err_thread_.join();
    CloseIf(in_);
    CloseIf(job_);
    CloseIf(process_);
  }

  bool WriteInput(const char* data, std::size_t size) override {
    while (size > 0 && in_ != nullptr) {
      const DWORD chunk = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(in_, data, chunk, &written, nullptr) || written == 0) return false;
      data += written;
      size -= written;
    }
    return size == 0;
  }

  void CloseInput() override { CloseIf(in_); }

  Readiness Wait(std::chrono::milliseconds timeout) override {
    std::unique_lock<std::mutex> lock(mutex_);
    Readiness ready;
    changed_.wait_for(lock, timeout, [&] {
      ready.output = Ready(out_);
      ready.errors = Ready(err_);
      return ready.output || ready.errors;
    });
    ready.output = Ready(out_);
    ready.errors = Ready(err_);
    return ready;
  }

  long ReadOutput(unsigned char* out, std::size_t size) override { return Take(out_, out, size); }
  long ReadErrors(unsigned char* out, std::size_t size) override { return Take(err_, out, size); }

  bool errors_open() const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return !err_.closed;
  }

  std::optional<std::uint64_t> ResidentBytes() const override {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process_, &counters, sizeof counters)) return std::nullopt;
    return static_cast<std::uint64_t>(counters.WorkingSetSize);
  }

  void Kill() override {
    // A child that has already ended by itself keeps its own end.
    if (end_ || WaitForSingleObject(process_, 0) != WAIT_TIMEOUT) return;
    if (TerminateProcess(process_, kKilledStatus)) killed_ = true;
  }

  std::optional<ChildEnd> Reap(bool block) override {
    if (end_) return end_;
    const DWORD waited = WaitForSingleObject(process_, block ? INFINITE : 0);
    if (waited == WAIT_TIMEOUT) return std::nullopt;
    DWORD status = 0;
    ChildEnd end;
    if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &status)) {
      // An exception (access violation, ...) ends a process with its
      // NTSTATUS, 0xC0000000 and above.
      end.exited = !killed_ && status < 0xC0000000u;
      end.status = status;
    }
    end_ = end;
    return end_;
  }

  long id() const override { return static_cast<long>(id_); }

  const std::string& confinement_gaps() const override { return gaps_; }

 private:
  static bool Ready(const PipeBuffer& pipe) { return !pipe.closed && (!pipe.bytes.empty() || pipe.ended); }

  void Pump(HANDLE handle, PipeBuffer& pipe) {
    char buffer[64 * 1024];
    for (;;) {
      DWORD n = 0;
      const BOOL ok = ReadFile(handle, buffer, sizeof buffer, &n, nullptr);
      const DWORD read_error = ok ? ERROR_SUCCESS : GetLastError();
      std::unique_lock<std::mutex> lock(mutex_);
      if (!ok || n == 0) {
        pipe.ended = true;
        pipe.failed = !ok && read_error != ERROR_BROKEN_PIPE;
        break;
      }
      pipe.bytes.append(buffer, n);
      changed_.notify_all();
      changed_.wait(lock, [&] { return stopping_ || pipe.bytes.size() < kReadAheadBytes; });
      if (stopping_) break;
    }
    changed_.notify_all();
    CloseHandle(handle);
  }

  long Take(PipeBuffer& pipe, unsigned char* out, std::size_t size) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (pipe.closed) return 0;
    if (!pipe.bytes.empty()) {
      const std::size_t n = std::min(size, pipe.bytes.size());
      pipe.bytes.copy(reinterpret_cast<char*>(out), n);
      pipe.bytes.erase(0, n);
      lock.unlock();
      changed_.notify_all();
      return static_cast<long>(n);
    }
    if (!pipe.ended) return -1;
    pipe.closed = true;
    return pipe.failed ? -2 : 0;
  }

  HANDLE process_;
  HANDLE job_;
  DWORD id_;
  HANDLE in_;  // the child's standard input, this side's end
  std::string gaps_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  PipeBuffer out_;
  PipeBuffer err_;
  bool stopping_ = false;
  bool killed_ = false;
  std::optional<ChildEnd> end_;
  std::thread out_thread_;
  std::thread err_thread_;
};

// The handles that go to the child, each inheritable; closed here once it
// has them.
struct ChildHandles {
  HANDLE in_read = nullptr, in_write = nullptr;
  HANDLE out_read = nullptr, out_write = nullptr;
  HANDLE err_read = nullptr, err_write = nullptr;
  HANDLE file = nullptr;
  HANDLE parent = nullptr;  // this process, for the child to watch

  ~ChildHandles() {
    CloseIf(in_read);
    CloseIf(in_write);
    CloseIf(out_read);
    CloseIf(out_write);
    CloseIf(err_read);
    CloseIf(err_write);
    CloseIf(file);
    CloseIf(parent);
  }
};

// This process's environment, with the variable that names the child's
// parent (platform/sandbox.h) set to the handle it inherits, as a block
// for CreateProcess.
std::wstring ChildEnvironment(HANDLE parent) {
  const std::wstring name = win32::Widen(kParentProcessVariable) + L"=";
  std::wstring block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring text(entry);
      bool same = text.size() >= name.size();
      for (std::size_t i = 0; same && i < name.size(); ++i) {
        same = std::towupper(text[i]) == std::towupper(name[i]);
      }
      if (!same) block.append(text).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
  }
  block.append(name + std::to_wstring(reinterpret_cast<std::uintptr_t>(parent))).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

std::string LastErrorText(const char* what) {
  return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

// A token for the child: this process's own, with every privilege but the
// one to pass through folders removed, the administrators' group good only
// to deny access, and low integrity (it may not write to what this user
// normally can, nor reach this user's windows). nullptr, and why in reason,
// when the system will not make one.
HANDLE RestrictedToken(std::string& reason) {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT, &own)) {
    reason = LastErrorText("OpenProcessToken");
    return nullptr;
  }
  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                0, &administrators)) {
    reason = LastErrorText("AllocateAndInitializeSid");
    CloseHandle(own);
    return nullptr;
  }
  SID_AND_ATTRIBUTES deny_only[1] = {{administrators, 0}};
  HANDLE restricted = nullptr;
  const BOOL made =
      CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 1, deny_only, 0, nullptr, 0, nullptr, &restricted);
  if (!made) reason = LastErrorText("CreateRestrictedToken");
  FreeSid(administrators);
  CloseHandle(own);
  if (!made) return nullptr;
  SID_IDENTIFIER_AUTHORITY label_authority = SECURITY_MANDATORY_LABEL_AUTHORITY;
  PSID low = nullptr;
  if (!AllocateAndInitializeSid(&label_authority, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0, &low)) {
    reason = LastErrorText("AllocateAndInitializeSid");
    CloseHandle(restricted);
    return nullptr;
  }
  TOKEN_MANDATORY_LABEL label{};
  label.Label.Attributes = SE_GROUP_INTEGRITY;
  label.Label.Sid = low;
  const BOOL lowered = SetTokenInformation(restricted, TokenIntegrityLevel, &label, sizeof label + GetLengthSid(low));
  if (!lowered) reason = LastErrorText("SetTokenInformation(TokenIntegrityLevel)");
  FreeSid(low);
  if (!lowered) {
    CloseHandle(restricted);
    return nullptr;
  }
  return restricted;
}

// The job's hold on the desktop: none of it.
bool RestrictUserInterface(HANDLE job, std::string& reason) {
  JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
  ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
                           JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                           JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                           JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS | JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
  if (SetInformationJobObject(job, JobObjectBasicUIRestrictions, &ui, sizeof ui)) return true;
  reason = LastErrorText("SetInformationJobObject(JobObjectBasicUIRestrictions)");
  return false;
}

void AddGap(std::string& gaps, const std::string& gap) {
  if (!gaps.empty()) gaps += "; ";
  gaps += gap;
}

StartError ErrorOf(DWORD error) {
  switch (error) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_COMMITMENT_LIMIT: return StartError::kNoResources;
    default: return StartError::kCannotStart;
  }
}

}  // namespace

// One try at starting the child.
static std::unique_ptr<ChildProcess> StartOnce(const std::filesystem::path& program, const ReadOnlyFile& file,
                                               const std::vector<std::string>& arguments, const ChildLimits& limits,
                                               StartError& error) {
  error = StartError::kNoResources;
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  ChildHandles h;
  // The child's ends are inheritable, ours are not.
  if (!CreatePipe(&h.in_read, &h.in_write, &inherit, 0) ||
      !CreatePipe(&h.out_read, &h.out_write, &inherit, kPipeBytes) ||
      !CreatePipe(&h.err_read, &h.err_write, &inherit, 0) ||
      !SetHandleInformation(h.in_write, HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(h.out_read, HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(h.err_read, HANDLE_FLAG_INHERIT, 0)) {
    return nullptr;
  }
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(file.native()), GetCurrentProcess(), &h.file, 0,
                       TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  // A handle the child can wait on for this process's end, and nothing more.
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &h.parent, SYNCHRONIZE, TRUE,
                       0)) {
    return nullptr;
  }

  // Only these five handles are inherited, whatever else this process has
  // open and inheritable.
  HANDLE inherited[5] = {h.in_read, h.out_write, h.err_write, h.file, h.parent};
  SIZE_T list_bytes = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_bytes);
  std::string list_storage(list_bytes, '\0');
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &list_bytes)) return nullptr;
  struct ListDeleter {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~ListDeleter() { DeleteProcThreadAttributeList(list); }
  } list_deleter{list};
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr,
                                 nullptr)) {
    return nullptr;
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = h.in_read;
  startup.StartupInfo.hStdOutput = h.out_write;
  startup.StartupInfo.hStdError = h.err_write;
  startup.lpAttributeList = list;

  std::wstring line;
  AppendQuoted(program.native(), line);
  AppendQuoted(std::to_wstring(reinterpret_cast<std::uintptr_t>(h.file)), line);
  for (const std::string& argument : arguments) AppendQuoted(win32::Widen(argument), line);

  // A job that ends the child with this process, kills it on an unhandled
  // exception (no dialog), holds no process but the child, keeps it off
  // the desktop and caps its memory and processor time.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job_limits{};
  job_limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                                JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                                                JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
  job_limits.BasicLimitInformation.ActiveProcessLimit = 1;
  if (limits.address_space_bytes > 0) {
    job_limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    job_limits.ProcessMemoryLimit = static_cast<SIZE_T>(limits.address_space_bytes);
  }
  if (limits.cpu_seconds > 0) {
    job_limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_TIME;
    job_limits.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
        static_cast<LONGLONG>(limits.cpu_seconds) * 10'000'000;
  }
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &job_limits, sizeof job_limits)) {
    CloseHandle(job);
    return nullptr;
  }
  // What the system will not restrict is said (confinement_gaps), and the
  // child runs without it.
  std::string gaps;
  std::string reason;
  if (!RestrictUserInterface(job, reason)) AddGap(gaps, reason);
  HANDLE token = RestrictedToken(reason);
  if (token == nullptr) AddGap(gaps, "no restricted token: " + reason);

  // Without a dialog should the child fault before it sets this itself.
  const UINT previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  PROCESS_INFORMATION info{};
  // Detached: no console, so no console host started beside it; its
  // standard handles are its pipes.
  constexpr DWORD kFlags =
      CREATE_SUSPENDED | DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  std::wstring environment = ChildEnvironment(h.parent);
  BOOL started = FALSE;
  if (token != nullptr) {
    started = CreateProcessAsUserW(token, program.c_str(), line.data(), nullptr, nullptr, TRUE, kFlags,
                                   environment.data(), nullptr, &startup.StartupInfo, &info);
    if (!started) AddGap(gaps, LastErrorText("CreateProcessAsUserW with the restricted token"));
    CloseHandle(token);
  }
  if (!started) {
    started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, kFlags, environment.data(), nullptr,
                             &startup.StartupInfo, &info);
  }
  const DWORD start_error = GetLastError();
  SetErrorMode(previous_mode);
  if (!started) {
    CloseHandle(job);
    error = ErrorOf(start_error);
    return nullptr;
  }
  if (!AssignProcessToJobObject(job, info.hProcess)) {
    TerminateProcess(info.hProcess, kKilledStatus);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    CloseHandle(job);
    return nullptr;
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  // The child has its ends now; this process keeps only its own.
  CloseIf(h.in_read);
  CloseIf(h.out_write);
  CloseIf(h.err_write);
  CloseIf(h.file);
  CloseIf(h.parent);
  HANDLE in = h.in_write;
  HANDLE out = h.out_read;
  HANDLE err = h.err_read;
  h.in_write = nullptr;
  h.out_read = nullptr;
  h.err_read = nullptr;
  error = StartError::kNone;
  return std::make_unique<WindowsChild>(info.hProcess, job, info.dwProcessId, in, out, err, std::move(gaps));
}

// A program that is there is tried a few times: under load a process start
// now and then fails for a moment (seen under Wine, beside many others).
std::unique_ptr<ChildProcess> ChildProcess::Start(const std::filesystem::path& program, const ReadOnlyFile& file,
                                                  const std::vector<std::string>& arguments, const ChildLimits& limits,
                                                  StartError& error) {
  constexpr int kTries = 3;
  for (int attempt = 1;; ++attempt) {
    std::unique_ptr<ChildProcess> child = StartOnce(program, file, arguments, limits, error);
    std::error_code missing;
    if (child || attempt == kTries || !std::filesystem::exists(program, missing)) return child;
    Sleep(static_cast<DWORD>(50 * attempt));
  }
}

}  // namespace arrevance::platform
