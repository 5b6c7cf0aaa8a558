// Linux desktops: files and folders open with the desktop's handler (xdg-open or the portal,
// started detached), and the file manager is asked over D-Bus to select an item.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QUrl>

#include "ui/platform/desktop_command.h"

namespace tracknook {

const DesktopSystem CURRENT_DESKTOP = DesktopSystem::Linux;

namespace {

// A file manager that has not answered by then is taken as absent.
constexpr int SHOW_ITEMS_TIMEOUT_MS = 5000;

void open_containing_folder(const QStringList& uris) {
  if (uris.isEmpty()) return;
  launch(open_command(DesktopSystem::Linux, containing_folder(QUrl(uris.first()).toLocalFile())));
}

// org.freedesktop.FileManager1.ShowItems, answered asynchronously so the window never waits; no
// answer (no session bus, no file manager, an error) opens the containing folder instead.
void show_items(const QStringList& uris) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    open_containing_folder(uris);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << uris << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, SHOW_ITEMS_TIMEOUT_MS));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [uris](QDBusPendingCallWatcher* finished) {
                     if (finished->isError()) open_containing_folder(uris);
                     finished->deleteLater();
                   });
}

}  // namespace

bool platform_launch(const DesktopCommand& command) {
  switch (command.kind) {
    case DesktopCommand::Kind::OpenWithHandler:
      return QDesktopServices::openUrl(QUrl::fromLocalFile(command.arguments.value(0)));
    case DesktopCommand::Kind::ShowItems:
      show_items(command.arguments);
      return true;
    case DesktopCommand::Kind::OpenUrl:
      return QDesktopServices::openUrl(QUrl(command.arguments.value(0)));
    case DesktopCommand::Kind::ShellOpen:
    case DesktopCommand::Kind::RunProgram:
      break;
  }
  return false;
}

}  // namespace tracknook
