// POSIX (Linux and macOS): pipes, posix_spawn, waitpid.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "audio/analysis_process_platform.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

extern char** environ;

// Whether posix_spawn itself can close every descriptor of the child but the ones it is handed.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#define TRACKNOOK_SPAWN_CLOSEFROM 1
#elif defined(__APPLE__)
#define TRACKNOOK_SPAWN_CLOEXEC_DEFAULT 1
#endif

namespace tracknook {
namespace {

// The descriptors at which the child finds its two pipe ends.
constexpr int CHILD_COMMAND_FD = 3;
constexpr int CHILD_RESULT_FD = 4;

[[noreturn]] void throw_errno(const char* what, int error) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

// A pipe whose two ends are closed on exec, so that no other child started meanwhile by another
// thread inherits them.
void make_pipe(int fds[2]) {
#ifdef __APPLE__
  if (::pipe(fds) != 0) throw_errno("Cannot create a pipe", errno);
  for (int i = 0; i < 2; ++i) {
    ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[i], F_SETNOSIGPIPE, 1);
  }
#else
  if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno("Cannot create a pipe", errno);
#endif
}

// A copy of `fd` at CHILD_RESULT_FD + 1 or above, so that moving the two ends to their fixed
// numbers in the child never overwrites one with the other.
PipeEnd above_fixed_numbers(PipeEnd fd) {
  const int copy = ::fcntl(static_cast<int>(fd.native()), F_DUPFD_CLOEXEC, CHILD_RESULT_FD + 1);
  if (copy < 0) throw_errno("Cannot prepare a pipe", errno);
  return PipeEnd(copy);
}

int status_to_exit_code(int status) {
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 0;
}

class SpawnSettings {
 public:
  SpawnSettings() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace

void PipeEnd::close() {
  if (native_ != INVALID) ::close(static_cast<int>(std::exchange(native_, INVALID)));
}

PipeWait _wait_readable(const PipeEnd& pipe, std::chrono::milliseconds timeout) {
  pollfd entry{static_cast<int>(pipe.native()), POLLIN, 0};
  const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  if (ready < 0) return errno == EINTR ? PipeWait::timed_out : PipeWait::failed;
  if (ready == 0) return PipeWait::timed_out;
  // POLLHUP without POLLIN is the end of the stream, which a read reports.
  if (entry.revents & (POLLIN | POLLHUP)) return PipeWait::readable;
  return PipeWait::failed;
}

std::ptrdiff_t _read_some(const PipeEnd& pipe, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(static_cast<int>(pipe.native()), buffer, size);
    if (count >= 0 || errno != EINTR) return count;
  }
}

bool _write_all(const PipeEnd& pipe, const char* data, std::size_t size) {
  const int fd = static_cast<int>(pipe.native());
  if (fd < 0) return false;
#ifndef __APPLE__
  // A write to a pipe whose reader is gone raises SIGPIPE in the writing thread, which would end
  // the whole program. Block it around the write and swallow the one this write raised.
  sigset_t pipe_signal;
  sigset_t previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE);
#endif
  bool ok = true;
  while (size > 0) {
    const ssize_t count = ::write(fd, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ok = false;
      break;
    }
    data += count;
    size -= static_cast<std::size_t>(count);
  }
#ifndef __APPLE__
  if (!ok && errno == EPIPE && !was_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
  return ok;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), job_(other.job_), exit_code_(other.exit_code_) {}

ChildProcess::~ChildProcess() {
  if (handle_ > 0 && !exit_code_) kill_and_reap();
}

std::int64_t ChildProcess::id() const {
  return handle_;
}

bool ChildProcess::is_alive() {
  if (exit_code_) return false;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(static_cast<pid_t>(handle_), &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return true;
  // Reaped now, or (ECHILD) by someone else: either way it has ended.
  exit_code_ = result > 0 ? status_to_exit_code(status) : 0;
  return false;
}

bool ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (is_alive()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void ChildProcess::terminate() {
  // Until reaped, the pid cannot belong to another process.
  if (!exit_code_) ::kill(static_cast<pid_t>(handle_), SIGTERM);
}

void ChildProcess::kill_and_reap() {
  if (exit_code_) return;
  ::kill(static_cast<pid_t>(handle_), SIGKILL);
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(static_cast<pid_t>(handle_), &status, 0);
  } while (result < 0 && errno == EINTR);
  exit_code_ = result > 0 ? status_to_exit_code(status) : 0;
}

SpawnedAnalysisProcess _spawn_analysis_process(const QString& program) {
  int command[2];
  int result[2];
  make_pipe(command);
  PipeEnd command_read(command[0]);
  PipeEnd command_write(command[1]);
  make_pipe(result);
  PipeEnd result_read(result[0]);
  PipeEnd result_write(result[1]);
  PipeEnd child_command = above_fixed_numbers(std::move(command_read));
  PipeEnd child_result = above_fixed_numbers(std::move(result_write));

  SpawnSettings spawn;
  auto& actions = spawn.actions;
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, static_cast<int>(child_command.native()),
                                     CHILD_COMMAND_FD);
  ::posix_spawn_file_actions_adddup2(&actions, static_cast<int>(child_result.native()),
                                     CHILD_RESULT_FD);
#if defined(TRACKNOOK_SPAWN_CLOSEFROM)
  ::posix_spawn_file_actions_addclosefrom_np(&actions, CHILD_RESULT_FD + 1);
#elif defined(TRACKNOOK_SPAWN_CLOEXEC_DEFAULT)
  ::posix_spawn_file_actions_addinherit_np(&actions, STDOUT_FILENO);
  ::posix_spawn_file_actions_addinherit_np(&actions, STDERR_FILENO);
#endif

  // The child starts with no blocked signals and default handling of the usual ones, whatever
  // this thread or program changed.
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD})
    sigaddset(&defaults, signal);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef TRACKNOOK_SPAWN_CLOEXEC_DEFAULT
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
  ::posix_spawnattr_setsigmask(&spawn.attributes, &no_signals);
  ::posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
  ::posix_spawnattr_setflags(&spawn.attributes, flags);

  const QByteArray path = QFile::encodeName(program);
  const std::string command_fd = std::to_string(CHILD_COMMAND_FD);
  const std::string result_fd = std::to_string(CHILD_RESULT_FD);
  const std::string parent_id = std::to_string(::getpid());
  char* argv[] = {
      const_cast<char*>(ANALYSIS_PROCESS_NAME), const_cast<char*>(ANALYSIS_PROCESS_MARKER),
      const_cast<char*>(command_fd.c_str()),    const_cast<char*>(result_fd.c_str()),
      const_cast<char*>(parent_id.c_str()),     nullptr};
  pid_t pid = 0;
  const int error =
      ::posix_spawn(&pid, path.constData(), &actions, &spawn.attributes, argv, environ);
  if (error != 0)
    throw_errno(("Cannot start the analysis process " + path.toStdString()).c_str(), error);

  // The child now holds the only copies of its two ends, so its death ends the result stream.
  return {ChildProcess(pid, 0), std::move(command_write), std::move(result_read)};
}

QString _own_executable() {
#ifdef __linux__
  // Names this very program even when its file has been replaced or moved since it started.
  return QStringLiteral("/proc/self/exe");
#else
  return QCoreApplication::applicationFilePath();
#endif
}

QString _prepare_analysis_process(const AnalysisPipes& pipes) {
  for (const std::intptr_t fd : {pipes.request_read, pipes.reply_write}) {
    if (fd > INT_MAX || ::fcntl(static_cast<int>(fd), F_GETFD) < 0)
      return QStringLiteral("pipe end %1 was not handed over").arg(fd);
  }
#ifdef __linux__
  // The kernel ends this process when the thread that started it ends; a parent that died before
  // this call is no longer the parent.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(pipes.parent_id))
    return QStringLiteral("the parent process has ended");
#endif
#if !defined(TRACKNOOK_SPAWN_CLOSEFROM) && !defined(TRACKNOOK_SPAWN_CLOEXEC_DEFAULT)
  for (int fd = 3, end = static_cast<int>(::sysconf(_SC_OPEN_MAX)); fd < end; ++fd)
    if (fd != pipes.request_read && fd != pipes.reply_write) ::close(fd);
#endif
  // A parent that has gone makes the next reply fail with EPIPE instead of killing this process
  // before it closes its pipe ends.
  ::signal(SIGPIPE, SIG_IGN);
  return {};
}

}  // namespace tracknook
