// A stand-in for the analysis process: the real start and request loop, with an analysis that
// misbehaves on marked file names. Any other file is analysed as ("120", its base name). Project
// files are read by the real readers, except that a project named with "segv" crashes them.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "audio/analysis_process.h"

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

[[noreturn]] void hang() {
  for (;;)
    ::pause();
}

AnalysisResult fake_analyze(const QString& path) {
  std::printf("[*] Analyzing Audio: %s\n", qPrintable(path));
  const QString name = QFileInfo(path).fileName();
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

}  // namespace

int main(int argc, char** argv) {
  return tracknook::run_analysis_process(argc, argv, fake_analyze, fake_read_project);
}
