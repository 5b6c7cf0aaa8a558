#include "core/database/resource_path.h"

#include <QCoreApplication>
#include <QDir>

namespace tracknook {
namespace {

QString resource_dir() {
#ifdef TRACKNOOK_PACKAGED
  // An installed build keeps icon.png and assets/ beside the executable, or in the app bundle.
  const QString executable_dir = QCoreApplication::applicationDirPath();
#ifdef Q_OS_MACOS
  return QDir(executable_dir + QStringLiteral("/../Resources")).absolutePath();
#else
  return executable_dir;
#endif
#else
  // A development run finds them relative to where it was started.
  return QDir::currentPath();
#endif
}

}  // namespace

QString resource_path(const QString& relative_path) {
  return QDir(resource_dir()).filePath(relative_path);
}

}  // namespace tracknook
