// A stand-in for the analysis process: the real start, containment and request loop, with an
// analysis that misbehaves or probes its box on marked file names. A path with something to read
// (a file with content, a FIFO) is analysed for real; any other as ("120", its base name).
// Project files are read by the real readers, except that a project named with "segv" crashes
// them. Built twice: without the sandbox (fake_analysis_child, whose held- files need a
// grandchild) and with it (sandboxed_analysis_child).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/analysis_process.h"

extern char** environ;

namespace {

using tracknook::AnalysisResult;

// Where the child finds the write end of the result pipe.
constexpr int RESULT_FD = 4;

void write_raw(const QByteArray& bytes) {
  if (::write(RESULT_FD, bytes.constData(), static_cast<size_t>(bytes.size())) < 0) std::_Exit(9);
}

// The descriptors open in this process, as "0 1 2 ...".
QString open_descriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return QStringLiteral("unknown");
  std::set<int> fds;
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') fds.insert(std::atoi(entry->d_name));
  fds.erase(::dirfd(dir));
  ::closedir(dir);
  QStringList names;
  for (int fd : fds)
    names << QString::number(fd);
  return names.join(' ');
}

// Reserves memory in 64 MiB blocks until the allocator refuses (std::bad_alloc ends the process),
// giving up at 16 GiB so that a missing cap fails the test instead of burdening the machine.
QString allocate_without_bound() {
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 256; ++i)
    blocks.emplace_back(new char[64u << 20]);
  return QStringLiteral("no cap");
}

// Tries what the sandbox must refuse, and what decoding still needs, next to `path`: each as
// "name:done" or "name:refused".
QString probe_sandbox(const QString& path) {
  const QString dir = QFileInfo(path).path();
  const QByteArray existing = QFile::encodeName(dir + QStringLiteral("/existing"));
  QStringList results;
  const auto report = [&](const char* name, bool done) {
    results << QLatin1String(name) + (done ? QLatin1String(":done") : QLatin1String(":refused"));
  };
  for (const int family : {AF_INET, AF_UNIX}) {
    const int fd = ::socket(family, SOCK_STREAM, 0);
    report(family == AF_INET ? "inet-socket" : "unix-socket", fd >= 0);
    if (fd >= 0) ::close(fd);
  }
  const pid_t forked = ::fork();
  if (forked == 0) std::_Exit(0);
  if (forked > 0) ::waitpid(forked, nullptr, 0);
  report("fork", forked >= 0);
  pid_t spawned = 0;
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  const bool spawn_done = ::posix_spawn(&spawned, program, nullptr, nullptr, argv, environ) == 0;
  if (spawn_done) ::waitpid(spawned, nullptr, 0);
  report("spawn", spawn_done);
  const int created = ::open(QFile::encodeName(dir + QStringLiteral("/created")).constData(),
                             O_WRONLY | O_CREAT, 0644);
  report("create", created >= 0);
  const int written = ::open(existing.constData(), O_RDWR);
  report("open-to-write", written >= 0);
  report("mkdir", ::mkdir(QFile::encodeName(dir + QStringLiteral("/made")).constData(), 0755) == 0);
  report("remove", ::unlink(existing.constData()) == 0);
  report("signal-parent", ::kill(::getppid(), 0) == 0);
  char byte = 0;
  const int read_only = ::open(existing.constData(), O_RDONLY);
  report("read", read_only >= 0 && ::read(read_only, &byte, 1) == 1);
  bool thread_ran = false;
  try {
    std::thread([&] { thread_ran = true; }).join();
  } catch (const std::system_error&) {
  }
  report("thread", thread_ran);
  for (const int fd : {created, written, read_only})
    if (fd >= 0) ::close(fd);
  return results.join(' ');
}

// The limits in force: "core:<bytes> address-space:<MiB> cpu-left:<seconds>".
QString report_limits() {
  rlimit core{}, address_space{}, cpu{};
  ::getrlimit(RLIMIT_CORE, &core);
  ::getrlimit(RLIMIT_AS, &address_space);
  ::getrlimit(RLIMIT_CPU, &cpu);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto used = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
  return QStringLiteral("core:%1 address-space:%2 cpu-left:%3")
      .arg(core.rlim_cur)
      .arg(address_space.rlim_cur >> 20)
      .arg(static_cast<long long>(cpu.rlim_cur) - used);
}

[[noreturn]] void hang() {
  for (;;)
    ::pause();
}

AnalysisResult fake_analyze(const QString& path) {
  if (const QFileInfo file(path); file.exists() && (!file.isFile() || file.size() > 0))
    return tracknook::analyze_audio(path);
  std::printf("[*] Analyzing Audio: %s\n", qPrintable(path));
  const QString name = QFileInfo(path).fileName();
  if (name == QLatin1String("probe-sandbox")) return {QStringLiteral("120"), probe_sandbox(path)};
  if (name == QLatin1String("probe-limits")) return {QStringLiteral("120"), report_limits()};
  if (name == QLatin1String("probe-exec")) {
    char program[] = "/nonexistent/program";
    char* argv[] = {program, nullptr};
    ::execve(program, argv, environ);
    return {QStringLiteral("120"), QStringLiteral("exec returned")};
  }
  if (name.contains(QLatin1String("alloc")))
    return {QStringLiteral("120"), allocate_without_bound()};
  // A grandchild keeps the result pipe open for a second, so that only the liveness test can
  // notice this process's death.
  if (name.startsWith(QLatin1String("held-")) && ::fork() == 0) {
    ::sleep(1);
    std::_Exit(0);
  }
  if (name.contains(QLatin1String("segv"))) ::raise(SIGSEGV);
  if (name.contains(QLatin1String("abort"))) std::abort();
  if (name.contains(QLatin1String("exit"))) std::_Exit(3);
  if (name.contains(QLatin1String("stubborn"))) ::signal(SIGTERM, SIG_IGN);
  if (name.contains(QLatin1String("hang"))) hang();
  if (name.contains(QLatin1String("partial"))) {
    write_raw(QByteArray("\x20\x00", 2));  // half a length prefix, then nothing
    hang();
  }
  if (name.contains(QLatin1String("garbage"))) {
    // A whole frame that holds one text instead of two; the real reply follows it.
    write_raw(QByteArray("\x06\x00\x00\x00R\x01\x00\x00\x00x", 10));
  }
  if (name == QLatin1String("list-descriptors")) return {QStringLiteral("120"), open_descriptors()};
  return {QStringLiteral("120"), QFileInfo(path).completeBaseName()};
}

tracknook::StatedValues fake_read_project(const QString& path) {
  if (QFileInfo(path).fileName().contains(QLatin1String("segv"))) ::raise(SIGSEGV);
  return tracknook::read_stated_values_reporting(path);
}

// Contents requests crash or hang on the same marked names as audio.
tracknook::ProjectContents fake_read_contents(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  if (name.contains(QLatin1String("segv"))) ::raise(SIGSEGV);
  if (name.contains(QLatin1String("hang"))) hang();
  return tracknook::read_project_contents_reporting(path);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef FAKE_CHILD_SANDBOXED
  const auto sandbox = tracknook::SandboxMode::enter;
#else
  const auto sandbox = tracknook::SandboxMode::skip;
#endif
  return tracknook::run_analysis_process(argc, argv, fake_analyze, fake_read_project, sandbox,
                                         fake_read_contents);
}
