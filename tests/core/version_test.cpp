/*
 * Tests how build and platform facts are reported and how resource files are found. Architecture
 * names are normalised, systems other than Windows and macOS report the macOS values, and on macOS
 * the OS version must match sw_vers. The resource tests create files in temporary folders and move
 * the working directory with a scoped guard. They expect a lookup to prefer a copy in the working
 * directory, then the source tree, and to use the install layout in packaged builds. A missing
 * resource must be reported on standard error only once across repeated checks.
 */
#include "core/version.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "build_settings.h"
#include "core/config.h"
#include "core/database/resource_path.h"

namespace tracknook {
namespace {

// Only "AMD64" and "x86-64" map to x86_64 in these cases; lowercase "amd64" comes back unchanged,
// so the match depends on letter case.
TEST(Version, AliasesArchitectureNames) {
  EXPECT_EQ(architecture_alias("AMD64"), "x86_64");
  EXPECT_EQ(architecture_alias("x86-64"), "x86_64");
  EXPECT_EQ(architecture_alias("arm64"), "arm64");
  EXPECT_EQ(architecture_alias("amd64"), "amd64");
  EXPECT_FALSE(current_architecture().isEmpty());
}

TEST(Version, OtherSystemsTakeTheMacValues) {
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
  EXPECT_EQ(SUPPORTED_PLATFORM, "macos");
  EXPECT_EQ(SUPPORTED_ARCHITECTURES, QStringList({"arm64", "x86_64"}));
  EXPECT_EQ(MIN_OS_VERSION, "15.0");
  EXPECT_TRUE(current_os_version().isEmpty());
#endif
}

TEST(Version, MacReportsTheWholeProductVersion) {
#ifdef Q_OS_MACOS
  QProcess sw_vers;
  sw_vers.start("sw_vers", {"-productVersion"});
  ASSERT_TRUE(sw_vers.waitForFinished());
  // The sw_vers output is trimmed because it ends with a newline; the full product version must
  // come back, not a shortened one.
  EXPECT_EQ(current_os_version(), QString::fromUtf8(sw_vers.readAllStandardOutput()).trimmed());
#endif
}

TEST(Config, DeploymentSettingsComeFromTheBuild) {
  EXPECT_FALSE(PUBLIC_SERVICE_BASE_URL.endsWith('/'));
  EXPECT_FALSE(ALLOWED_DOWNLOAD_HOST_SUFFIXES.isEmpty());
  EXPECT_EQ(TRACKNOOK_CONFIG.legacy_database_sources.size(), 3u);
}

// Changes the working directory for one test and restores it afterwards.
class WorkingDirectory {
 public:
  // The current path is saved before the switch, so the destructor restores it even when an
  // assertion ends the test early.
  explicit WorkingDirectory(const QString& path) : before_(QDir::currentPath()) {
    EXPECT_TRUE(QDir::setCurrent(path));
  }
  ~WorkingDirectory() { QDir::setCurrent(before_); }

 private:
  QString before_;
};

// The parent folders are created first, because QFile does not create them; the file is left
// empty.
void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(ResourcePath, DevelopmentLookupPrefersTheWorkingDirectoryThenTheSourceTree) {
  const QString icon = QStringLiteral("assets/icons/translate.svg");
  struct Case {
    bool in_working_dir;
    bool in_source_dir;
    bool expect_working_dir;
  };
  // There are four cases. If both copies exist the working directory wins, and if neither exists
  // the working-directory path is still the answer.
  for (const Case& c : {Case{true, true, true}, Case{true, false, true}, Case{false, true, false},
                        Case{false, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.in_working_dir << c.in_source_dir);
    // Fresh folders for each case keep a file made in one case out of the next.
    QTemporaryDir work;
    QTemporaryDir source;
    if (c.in_working_dir) touch(QDir(work.path()).filePath(icon));
    if (c.in_source_dir) touch(QDir(source.path()).filePath(icon));
    const QString expected =
        QDir(c.expect_working_dir ? work.path() : source.path()).filePath(icon);
    EXPECT_EQ(development_resource_path(icon, work.path(), source.path()), expected);
  }
}

TEST(ResourcePath, FindsTheResourcesFromAForeignWorkingFolder) {
  QTemporaryDir elsewhere;
  const WorkingDirectory cd(elsewhere.path());
  for (const char* name :
       {"icon.png", "assets/icons/translate.svg", "assets/icons/update--rotate-cw.svg",
        "assets/icons/update--circle-arrow-up.svg"}) {
    SCOPED_TRACE(name);
    const QString path = resource_path(QString::fromUtf8(name));
    EXPECT_TRUE(QFileInfo(path).isAbsolute());
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
#ifdef TRACKNOOK_PACKAGED
    EXPECT_TRUE(path.startsWith(packaged_resource_dir(QCoreApplication::applicationDirPath())));
#else
    // An unpackaged build must find the resources somewhere other than the foreign working folder
    // it runs from.
    EXPECT_FALSE(path.startsWith(elsewhere.path()));
#endif
  }
}

TEST(ResourcePath, UsesTheWorkingDirectoryCopyWhenThereIsOne) {
#ifndef TRACKNOOK_PACKAGED
  QTemporaryDir work;
  touch(QDir(work.path()).filePath("icon.png"));
  const WorkingDirectory cd(work.path());
  EXPECT_EQ(resource_path("icon.png"), QDir(work.path()).filePath("icon.png"));
#endif
}

TEST(ResourcePath, PackagedBuildsLookInTheirInstallLayout) {
#if defined(Q_OS_WIN)
  EXPECT_EQ(packaged_resource_dir("C:/Program Files/TrackNook"), "C:/Program Files/TrackNook");
#elif defined(Q_OS_MACOS)
  EXPECT_EQ(packaged_resource_dir("/Applications/TrackNook.app/Contents/MacOS"),
            "/Applications/TrackNook.app/Contents/Resources");
#else
  EXPECT_EQ(packaged_resource_dir("/usr/bin"), "/usr/share/tracknook");
  // A trailing slash on the binary folder still leads to the sibling share/tracknook folder.
  EXPECT_EQ(packaged_resource_dir("/opt/unpacked/usr/bin/"), "/opt/unpacked/usr/share/tracknook");
#endif
}

TEST(ResourcePath, AMissingResourceIsReportedOnceOnStandardError) {
  QTemporaryDir dir;
  const QString missing = QDir(dir.path()).filePath("assets/icons/gone.svg");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(resource_available(missing));
  EXPECT_FALSE(resource_available(missing));
  const std::string err = testing::internal::GetCapturedStderr();
  // One newline across two calls shows that the second call for the same path prints nothing.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("missing resource"), std::string::npos) << err;
  EXPECT_NE(err.find("gone.svg"), std::string::npos) << err;

  // Once the file exists the same path reports as available.
  touch(missing);
  EXPECT_TRUE(resource_available(missing));
}

}  // namespace
}  // namespace tracknook
