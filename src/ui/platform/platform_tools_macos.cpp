// macOS: the "open" command opens files and folders and, with "-R", selects them in the Finder.
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "ui/platform/desktop_command.h"

namespace tracknook {

const DesktopSystem CURRENT_DESKTOP = DesktopSystem::MacOS;

bool platform_launch(const DesktopCommand& command) {
  switch (command.kind) {
    case DesktopCommand::Kind::RunProgram:
      // No shell: each argument reaches the program as it is. The exit status is not used.
      return QProcess::execute(command.program, command.arguments) != -2;
    case DesktopCommand::Kind::OpenUrl:
      return QDesktopServices::openUrl(QUrl(command.arguments.value(0)));
    case DesktopCommand::Kind::ShellOpen:
    case DesktopCommand::Kind::OpenWithHandler:
    case DesktopCommand::Kind::ShowItems:
      break;
  }
  return false;
}

}  // namespace tracknook
