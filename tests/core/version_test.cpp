#include "core/version.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "core/config.h"
#include "core/database/resource_path.h"

namespace tracknook {
namespace {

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
  EXPECT_EQ(current_os_version(), QString::fromUtf8(sw_vers.readAllStandardOutput()).trimmed());
#endif
}

TEST(Config, DeploymentSettingsComeFromTheBuild) {
  EXPECT_FALSE(PUBLIC_SERVICE_BASE_URL.endsWith('/'));
  EXPECT_FALSE(ALLOWED_DOWNLOAD_HOST_SUFFIXES.isEmpty());
  EXPECT_EQ(TRACKNOOK_CONFIG.legacy_database_sources.size(), 3u);
}

TEST(ResourcePath, DevelopmentRunsResolveAgainstTheWorkingDirectory) {
  QTemporaryDir dir;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  EXPECT_EQ(resource_path("assets/icons/translate.svg"),
            QDir(dir.path()).filePath("assets/icons/translate.svg"));
  QDir::setCurrent(before);
}

}  // namespace
}  // namespace tracknook
