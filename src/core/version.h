// Version and platform constants, and what the update check reports about the running machine.
#pragma once

#include <QString>
#include <QStringList>

namespace tracknook {

inline const QString APP_VERSION = QStringLiteral("1.1.0");
inline const QString BUILD_VERSION = QStringLiteral("2");
inline const QString UPDATE_CHANNEL = QStringLiteral("stable");
inline const QString MIN_MACOS_VERSION = QStringLiteral("15.0");

// Windows has its own set; every other system (Linux included) takes the macOS values.
#ifdef Q_OS_WIN
inline constexpr bool IS_WINDOWS = true;
inline constexpr bool IS_MACOS = false;
inline const QString SUPPORTED_PLATFORM = QStringLiteral("windows");
inline const QStringList SUPPORTED_ARCHITECTURES = {QStringLiteral("x86_64")};
inline const QString MIN_OS_VERSION = QStringLiteral("10.0");
#else
inline constexpr bool IS_WINDOWS = false;
#ifdef Q_OS_MACOS
inline constexpr bool IS_MACOS = true;
#else
inline constexpr bool IS_MACOS = false;
#endif
inline const QString SUPPORTED_PLATFORM = QStringLiteral("macos");
inline const QStringList SUPPORTED_ARCHITECTURES = {QStringLiteral("arm64"),
                                                    QStringLiteral("x86_64")};
inline const QString MIN_OS_VERSION = QStringLiteral("15.0");
#endif

// "AMD64" and "x86-64" are reported as "x86_64"; any other name is returned unchanged.
QString architecture_alias(const QString& machine);

// The running machine's architecture name, aliases applied.
QString current_architecture();

// The operating system's dotted version; empty when the system reports none (not macOS).
QString current_os_version();

}  // namespace tracknook
