/*
 * Windows versions of the machine queries declared in version.h: the native processor
 * architecture, and the system's dotted version.
 */
#include <windows.h>

#include <QSysInfo>

#include "core/version.h"

namespace tracknook {

QString current_architecture() {
  SYSTEM_INFO info{};
  // The native call reports the machine's own processor even when a 32-bit process runs under
  // emulation.
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      // Goes through the alias so that it yields "x86_64", the one Windows entry in
      // SUPPORTED_ARCHITECTURES.
      return architecture_alias(QStringLiteral("AMD64"));
    case PROCESSOR_ARCHITECTURE_ARM64:
      return QStringLiteral("ARM64");
    case PROCESSOR_ARCHITECTURE_INTEL:
      return QStringLiteral("x86");
    default:
      // An unlisted processor falls back to the environment variable, which may be empty.
      return qEnvironmentVariable("PROCESSOR_ARCHITECTURE");
  }
}

QString current_os_version() {
  // kernelVersion() is "major.minor.build" as the system reports it.
  const QString version = QSysInfo::kernelVersion();
  if (!version.isEmpty()) return version;
  return QSysInfo::productVersion();
}

}  // namespace tracknook
