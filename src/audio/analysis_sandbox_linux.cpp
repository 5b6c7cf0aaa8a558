// Linux: no new privileges, Landlock (a file system that cannot be written) and a seccomp filter
// that lets through what decoding files and answering on the pipes need and refuses the rest.
#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "audio/analysis_sandbox.h"

namespace tracknook {
namespace {

QString system_error(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Landlock rights that appeared after the oldest headers this builds with; the kernel's ABI
// version tells which of them it knows.
constexpr std::uint64_t FS_TRUNCATE = 1ULL << 14;                // ABI 3
constexpr std::uint64_t NET_BIND_TCP = 1ULL << 0;                // ABI 4
constexpr std::uint64_t NET_CONNECT_TCP = 1ULL << 1;             // ABI 4
constexpr std::uint64_t SCOPE_ABSTRACT_UNIX_SOCKET = 1ULL << 0;  // ABI 6
constexpr std::uint64_t SCOPE_SIGNAL = 1ULL << 1;                // ABI 6

// The kernel's ruleset record at its ABI 6 size; an older kernel accepts it as long as the fields
// it does not know are zero.
struct RulesetAttributes {
  std::uint64_t handled_access_fs;
  std::uint64_t handled_access_net;
  std::uint64_t scoped;
};

// Every kind of change to the file system is handled and no rule grants any, so the process can
// still open files to read but cannot create, write, truncate, rename or remove anything.
QString make_file_system_read_only() {
  const long abi =
      ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1)
    return QStringLiteral("runs without Landlock (%1): the file system stays writable")
        .arg(system_error(errno));
  RulesetAttributes attributes{};
  attributes.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                                 LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                                 LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                                 LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                                 LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  if (abi >= 2) attributes.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) attributes.handled_access_fs |= FS_TRUNCATE;
  if (abi >= 4) attributes.handled_access_net = NET_BIND_TCP | NET_CONNECT_TCP;
  // Neither signals to processes outside the sandbox (the parent) nor abstract sockets.
  if (abi >= 6) attributes.scoped = SCOPE_ABSTRACT_UNIX_SOCKET | SCOPE_SIGNAL;
  const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0);
  if (ruleset < 0)
    return QStringLiteral("runs without Landlock (%1): the file system stays writable")
        .arg(system_error(errno));
  const long restricted = ::syscall(SYS_landlock_restrict_self, ruleset, 0);
  const int error = errno;
  ::close(static_cast<int>(ruleset));
  if (restricted != 0)
    return QStringLiteral("runs without Landlock (%1): the file system stays writable")
        .arg(system_error(error));
  return {};
}

struct FilterDeleter {
  void operator()(void* filter) const { seccomp_release(filter); }
};

// What decoding and the pipes need, found by tracing the process over real and corrupt files of
// every supported format. Anything else fails with EPERM, so a library that tries something
// unexpected reports an error for the one file; the calls that only an attack would make
// (running a program, reading or writing another process's memory) end the process at once.
int add_rules(scmp_filter_ctx filter) {
  int failed = 0;
  const auto rule = [&](std::uint32_t action, int call, unsigned count = 0,
                        scmp_arg_cmp condition = {}, scmp_arg_cmp second = {}) {
    const int result = count == 0   ? seccomp_rule_add(filter, action, call, 0)
                       : count == 1 ? seccomp_rule_add(filter, action, call, 1, condition)
                                    : seccomp_rule_add(filter, action, call, 2, condition, second);
    if (result < 0) failed = result;
  };
  const auto allow = [&](int call) { rule(SCMP_ACT_ALLOW, call); };

  for (int call : {
           // files, opened to read only (below), and the pipes
           SCMP_SYS(read),
           SCMP_SYS(readv),
           SCMP_SYS(pread64),
           SCMP_SYS(preadv),
           SCMP_SYS(write),
           SCMP_SYS(writev),
           SCMP_SYS(lseek),
           SCMP_SYS(close),
           SCMP_SYS(close_range),
           SCMP_SYS(fstat),
           SCMP_SYS(newfstatat),
           SCMP_SYS(statx),
           SCMP_SYS(fstatfs),
           SCMP_SYS(statfs),
           SCMP_SYS(faccessat),
           SCMP_SYS(faccessat2),
           SCMP_SYS(readlinkat),
           SCMP_SYS(getdents64),
           SCMP_SYS(getcwd),
           SCMP_SYS(fcntl),
           SCMP_SYS(dup),
           SCMP_SYS(dup3),
           SCMP_SYS(poll),
           SCMP_SYS(ppoll),
           // memory
           SCMP_SYS(brk),
           SCMP_SYS(mmap),
           SCMP_SYS(munmap),
           SCMP_SYS(mremap),
           SCMP_SYS(mprotect),
           SCMP_SYS(madvise),
           // threads, time, identity
           SCMP_SYS(futex),
           SCMP_SYS(set_robust_list),
           SCMP_SYS(rseq),
           SCMP_SYS(sched_yield),
           SCMP_SYS(sched_getaffinity),
           SCMP_SYS(nanosleep),
           SCMP_SYS(clock_nanosleep),
           SCMP_SYS(clock_gettime),
           SCMP_SYS(clock_getres),
           SCMP_SYS(gettimeofday),
           SCMP_SYS(getpid),
           SCMP_SYS(gettid),
           SCMP_SYS(getppid),
           SCMP_SYS(getuid),
           SCMP_SYS(geteuid),
           SCMP_SYS(getgid),
           SCMP_SYS(getegid),
           SCMP_SYS(getrandom),
           SCMP_SYS(getrusage),
           SCMP_SYS(sysinfo),
           SCMP_SYS(uname),
           // signals and the end
           SCMP_SYS(rt_sigaction),
           SCMP_SYS(rt_sigprocmask),
           SCMP_SYS(rt_sigreturn),
           SCMP_SYS(rt_sigpending),
           SCMP_SYS(rt_sigtimedwait),
           SCMP_SYS(sigaltstack),
           SCMP_SYS(restart_syscall),
           SCMP_SYS(exit),
           SCMP_SYS(exit_group),
#ifdef __NR_stat
           SCMP_SYS(stat),
           SCMP_SYS(lstat),
           SCMP_SYS(access),
           SCMP_SYS(readlink),
           SCMP_SYS(dup2),
           SCMP_SYS(time),
#endif
       })
    allow(call);

  // Files open to read only: no write access, no creation, no truncation.
  const scmp_datum_t WRITING = O_ACCMODE | O_CREAT | O_TRUNC;
  rule(SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, WRITING, 0));
#ifdef __NR_open
  rule(SCMP_ACT_ALLOW, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, WRITING, 0));
#endif
  // isatty() for the standard streams and the bytes waiting in a pipe; no other device control
  // (TIOCSTI on an inherited terminal would type commands into the user's shell).
  rule(SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, TCGETS));
  rule(SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, FIONREAD));
  // Threads may start, processes may not. clone3 hides its flags from the filter, so it answers
  // "not implemented" and the C library falls back to clone.
  rule(SCMP_ACT_ALLOW, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
  rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
  // Signals only to itself (raise and abort).
  const auto self = static_cast<scmp_datum_t>(::getpid());
  rule(SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_EQ, self));
  rule(SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, self));
  // Its own limits: read any, renew the CPU-time budget; the other caps cannot be raised.
  rule(SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0));
  rule(SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0),
       SCMP_A1(SCMP_CMP_EQ, RLIMIT_CPU));
  rule(SCMP_ACT_ALLOW, SCMP_SYS(getrlimit));

  for (int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(ptrace),
                   SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev)})
    rule(SCMP_ACT_KILL_PROCESS, call);
  return failed;
}

QString filter_system_calls() {
  const std::unique_ptr<void, FilterDeleter> filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
  if (!filter) return QStringLiteral("runs without a system-call filter (cannot build it)");
  if (const int failed = add_rules(filter.get()); failed < 0)
    return QStringLiteral("runs without a system-call filter (%1)").arg(system_error(-failed));
  if (const int loaded = seccomp_load(filter.get()); loaded < 0)
    return QStringLiteral("runs without a system-call filter (%1)").arg(system_error(-loaded));
  return {};
}

}  // namespace

QStringList _enter_sandbox(bool filter) {
  QStringList missing;
  // Also what lets an unprivileged process install Landlock rules and a seccomp filter.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    missing
        << QStringLiteral("runs without the no-new-privileges flag (%1)").arg(system_error(errno));
  if (QString error = make_file_system_read_only(); !error.isEmpty()) missing << error;
  if (!filter)
    missing << QStringLiteral("runs without a system-call filter (sanitizer build)");
  else if (QString error = filter_system_calls(); !error.isEmpty())
    missing << error;
  return missing;
}

}  // namespace tracknook
