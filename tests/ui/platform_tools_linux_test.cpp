// Revealing a project on a Linux desktop: the freedesktop file manager is asked over D-Bus to
// select it, and the containing folder opens when no file manager answers. Runs inside a private
// session bus with no services of its own (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QTest>

#include "ui/platform/desktop_command.h"
#include "ui/platform/platform_tools.h"

namespace tracknook::test {

// A stand-in for the desktop's file manager, on a connection of its own.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  QList<QStringList> shown;

 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString& startup_id) {
    Q_UNUSED(startup_id);
    shown.append(uris);
  }
};

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.FileManager1");

class LinuxRevealTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "needs a session bus: run under dbus-run-session";
    previous_ = set_desktop_launcher([this](const DesktopCommand& command) {
      if (command.kind == DesktopCommand::Kind::ShowItems) return platform_launch(command);
      opened.append(command);
      return true;
    });
  }
  void TearDown() override { set_desktop_launcher(previous_); }

  QList<DesktopCommand> opened;

 private:
  DesktopLauncher previous_;
};

TEST_F(LinuxRevealTest, FileManagerIsAskedToShowTheItemByItsAddress) {
  const QString connection_name = QStringLiteral("fake-file-manager");
  FakeFileManager file_manager;
  {
    QDBusConnection fake =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection_name);
    ASSERT_TRUE(fake.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &file_manager,
                                    QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(fake.registerService(SERVICE));

    reveal_in_finder(QStringLiteral("/music/My Songs/\"Take\" $(x).als"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !file_manager.shown.isEmpty(); }, 5000));
    ASSERT_EQ(file_manager.shown.size(), 1);
    EXPECT_EQ(file_manager.shown[0],
              QStringList({"file:///music/My%20Songs/%22Take%22%20$(x).als"}));
    QTest::qWait(50);
    EXPECT_TRUE(opened.isEmpty());
    fake.unregisterService(SERVICE);
    fake.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
  }
  QDBusConnection::disconnectFromBus(connection_name);
}

TEST_F(LinuxRevealTest, ContainingFolderOpensWhenNoFileManagerAnswers) {
  ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(SERVICE));
  reveal_in_finder(QStringLiteral("/music/My Songs/song.als"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], open_command(DesktopSystem::Linux, QStringLiteral("/music/My Songs")));
}

}  // namespace
}  // namespace tracknook::test

#include "platform_tools_linux_test.moc"
