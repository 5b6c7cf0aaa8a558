/*
 * Resolves resource file paths and reports missing ones. An installed build, chosen at compile
 * time, looks under a resource folder placed relative to the executable for each platform. A
 * development build looks in the working directory, then in the configured source directory.
 * resource_available checks that a file exists and writes one line to standard error the first
 * time each missing path is seen.
 */
#include "core/database/resource_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <cstdio>

#include "build_settings.h"

namespace tracknook {

QString packaged_resource_dir(const QString& executable_dir) {
#if defined(Q_OS_WIN)
  const QString relative = QStringLiteral(".");
#elif defined(Q_OS_MACOS)
  const QString relative = QStringLiteral("../Resources");
#else
  const QString relative = QStringLiteral("../share/tracknook");
#endif
  // cleanPath folds the "..": the executable folder /usr/bin with "../share/tracknook" gives
  // /usr/share/tracknook.
  return QDir::cleanPath(QDir(executable_dir).absoluteFilePath(relative));
}

QString development_resource_path(const QString& relative_path, const QString& working_dir,
                                  const QString& source_dir) {
  const QString in_working_dir = QDir(working_dir).absoluteFilePath(relative_path);
  if (QFileInfo::exists(in_working_dir)) return in_working_dir;
  const QString in_source_dir = QDir(source_dir).absoluteFilePath(relative_path);
  if (QFileInfo::exists(in_source_dir)) return in_source_dir;
  // When neither place holds the file, the working-directory path is returned, so a later report
  // names that one.
  return in_working_dir;
}

QString resource_path(const QString& relative_path) {
#ifdef TRACKNOOK_PACKAGED
  return QDir(packaged_resource_dir(QCoreApplication::applicationDirPath()))
      .absoluteFilePath(relative_path);
#else
  return development_resource_path(relative_path, QDir::currentPath(),
                                   QStringLiteral(TRACKNOOK_RESOURCE_SOURCE_DIR));
#endif
}

bool resource_available(const QString& path) {
  if (QFileInfo::exists(path)) return true;
  // Every button that shows an icon reads its file; one line per missing file is enough.
  static QMutex mutex;
  static QSet<QString> reported;
  const QMutexLocker lock(&mutex);
  if (!reported.contains(path)) {
    reported.insert(path);
    std::fprintf(stderr, "TrackNook: missing resource %s\n",
                 qPrintable(QDir::toNativeSeparators(path)));
    // Flushing makes the line appear at once.
    std::fflush(stderr);
  }
  return false;
}

}  // namespace tracknook
