#include <sys/utsname.h>

#include <QSysInfo>

#include "core/version.h"

namespace tracknook {

QString current_architecture() {
  utsname info{};
  if (uname(&info) != 0) return QString();
  return architecture_alias(QString::fromLocal8Bit(info.machine));
}

QString current_os_version() {
#ifdef Q_OS_MACOS
  return QSysInfo::productVersion();
#else
  return QString();
#endif
}

}  // namespace tracknook
