// Windows: anonymous pipes, CreateProcessW with an explicit list of inherited handles, and a job
// object that kills the child once the parent's handle to it closes, including when the parent
// dies, and caps its memory and process count.
#include <windows.h>

#include <QDir>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/analysis_containment.h"
#include "audio/analysis_process_platform.h"

namespace tracknook {
namespace {

HANDLE as_handle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}
std::intptr_t as_value(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

[[noreturn]] void throw_last_error(const std::string& what) {
  throw std::runtime_error(what + " (error " + std::to_string(GetLastError()) + ")");
}

class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (handle_) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, nullptr); }

 private:
  HANDLE handle_;
};

// A job that kills its processes when its last handle closes, caps the analysis process's
// committed memory (a runaway allocation fails there, not on the machine), lets it start no
// further process and keeps a crash from waiting on an error dialog.
HANDLE make_analysis_job() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) throw_last_error("Cannot create a job object");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_PROCESS_MEMORY |
      JOB_OBJECT_LIMIT_ACTIVE_PROCESS | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  limits.BasicLimitInformation.ActiveProcessLimit = 1;
  limits.ProcessMemoryLimit = static_cast<SIZE_T>(ANALYSIS_ADDRESS_SPACE_LIMIT);
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    throw_last_error("Cannot set up a job object");
  }
  return job;
}

bool is_inheritable(HANDLE handle) {
  DWORD flags = 0;
  return handle && handle != INVALID_HANDLE_VALUE && GetHandleInformation(handle, &flags) &&
         (flags & HANDLE_FLAG_INHERIT);
}

}  // namespace

void PipeEnd::close() {
  if (native_ != INVALID) CloseHandle(as_handle(std::exchange(native_, INVALID)));
}

PipeWait _wait_readable(const PipeEnd& pipe, std::chrono::milliseconds timeout) {
  // Anonymous pipes cannot be waited on; peek in short steps instead.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(as_handle(pipe.native()), nullptr, 0, nullptr, &available, nullptr))
      return GetLastError() == ERROR_BROKEN_PIPE ? PipeWait::readable : PipeWait::failed;
    if (available > 0) return PipeWait::readable;
    if (GetTickCount64() >= deadline) return PipeWait::timed_out;
    Sleep(10);
  }
}

std::ptrdiff_t _read_some(const PipeEnd& pipe, char* buffer, std::size_t size) {
  DWORD count = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!ReadFile(as_handle(pipe.native()), buffer, wanted, &count, nullptr))
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  return static_cast<std::ptrdiff_t>(count);
}

bool _write_all(const PipeEnd& pipe, const char* data, std::size_t size) {
  if (!pipe.is_open()) return false;
  while (size > 0) {
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!WriteFile(as_handle(pipe.native()), data, chunk, &count, nullptr) || count == 0)
      return false;
    data += count;
    size -= count;
  }
  return true;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      job_(std::exchange(other.job_, 0)),
      exit_code_(other.exit_code_) {}

ChildProcess::~ChildProcess() {
  if (handle_ == -1) return;
  if (!exit_code_) kill_and_reap();
  CloseHandle(as_handle(handle_));
  if (job_) CloseHandle(as_handle(job_));
}

std::int64_t ChildProcess::id() const {
  return GetProcessId(as_handle(handle_));
}

bool ChildProcess::is_alive() {
  if (exit_code_) return false;
  if (WaitForSingleObject(as_handle(handle_), 0) == WAIT_TIMEOUT) return true;
  DWORD code = 0;
  GetExitCodeProcess(as_handle(handle_), &code);
  exit_code_ = static_cast<int>(code);
  return false;
}

bool ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  if (exit_code_) return true;
  WaitForSingleObject(as_handle(handle_), static_cast<DWORD>(timeout.count()));
  return !is_alive();
}

void ChildProcess::terminate() {
  if (!exit_code_) TerminateProcess(as_handle(handle_), 1);
}

void ChildProcess::kill_and_reap() {
  if (exit_code_) return;
  TerminateProcess(as_handle(handle_), 1);
  WaitForSingleObject(as_handle(handle_), INFINITE);
  is_alive();
}

SpawnedAnalysisProcess _spawn_analysis_process(const QString& program) {
  SECURITY_ATTRIBUTES not_inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  HANDLE ends[4];
  if (!CreatePipe(&ends[0], &ends[1], &not_inherited, 0)) throw_last_error("Cannot create a pipe");
  PipeEnd command_read(as_value(ends[0]));
  PipeEnd command_write(as_value(ends[1]));
  if (!CreatePipe(&ends[2], &ends[3], &not_inherited, 0)) throw_last_error("Cannot create a pipe");
  PipeEnd result_read(as_value(ends[2]));
  PipeEnd result_write(as_value(ends[3]));

  // Only the child's two ends become inheritable, and the handle list gives the child those
  // (and the standard output and error streams) and nothing else.
  std::vector<HANDLE> inherited{ends[0], ends[3]};
  for (HANDLE handle : inherited)
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(which);
    if (!is_inheritable(handle)) continue;
    (which == STD_OUTPUT_HANDLE ? startup.StartupInfo.hStdOutput : startup.StartupInfo.hStdError) =
        handle;
    if (std::find(inherited.begin(), inherited.end(), handle) == inherited.end())
      inherited.push_back(handle);
  }
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
    throw_last_error("Cannot prepare the analysis process");
  const bool listed =
      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  startup.lpAttributeList = attributes;

  OwnedHandle job(make_analysis_job());
  std::wstring command_line =
      QStringLiteral("%1 %2 %3 %4 %5")
          .arg(QLatin1String(ANALYSIS_PROCESS_NAME), QLatin1String(ANALYSIS_PROCESS_MARKER))
          .arg(command_read.native())
          .arg(result_write.native())
          .arg(GetCurrentProcessId())
          .toStdWString();
  const std::wstring application = QDir::toNativeSeparators(program).toStdWString();
  PROCESS_INFORMATION process{};
  // Suspended until it belongs to the job, so it cannot outlive the parent even for a moment.
  const bool started =
      listed && CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                               CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                               nullptr, nullptr, &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(attributes);
  if (!started) throw_last_error("Cannot start the analysis process " + program.toStdString());
  OwnedHandle thread(process.hThread);
  OwnedHandle child(process.hProcess);
  if (!AssignProcessToJobObject(job.get(), child.get())) {
    TerminateProcess(child.get(), 1);
    throw_last_error("Cannot place the analysis process in its job");
  }
  ResumeThread(thread.get());
  // The child now holds the only copies of its two ends, so its death ends the result stream.
  return {ChildProcess(as_value(child.release()), as_value(job.release())),
          std::move(command_write), std::move(result_read)};
}

QString _own_executable() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return QString::fromStdWString(path);
}

QString _prepare_analysis_process(const AnalysisPipes& pipes) {
  // The job object ends this process with its parent; the parent id is not needed here.
  for (const std::intptr_t handle : {pipes.request_read, pipes.reply_write}) {
    DWORD flags = 0;
    if (!GetHandleInformation(as_handle(handle), &flags))
      return QStringLiteral("pipe end %1 was not handed over").arg(handle);
  }
  return {};
}

}  // namespace tracknook
