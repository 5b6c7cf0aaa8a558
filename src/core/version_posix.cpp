#include <sys/utsname.h>

#include <QOperatingSystemVersion>

#include "core/version.h"

namespace tracknook {

QString current_architecture() {
  utsname info{};
  if (uname(&info) != 0) return QString();
  return architecture_alias(QString::fromLocal8Bit(info.machine));
}

QString current_os_version() {
#ifdef Q_OS_MACOS
  // The product version as the system writes it ("14.6.1", "15.0"): QSysInfo::productVersion()
  // drops the third group, which the minimum-OS test of the update check compares.
  const QOperatingSystemVersion version = QOperatingSystemVersion::current();
  QString text = QStringLiteral("%1.%2").arg(version.majorVersion()).arg(version.minorVersion());
  if (version.microVersion() > 0) text += u'.' + QString::number(version.microVersion());
  return text;
#else
  return QString();
#endif
}

}  // namespace tracknook
