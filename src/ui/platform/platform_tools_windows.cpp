// Windows: the shell opens files and folders with their default action, and explorer selects a
// file with "/select,".
#include <windows.h>

#include <shellapi.h>

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>
#include <string>

#include "ui/platform/desktop_command.h"

namespace tracknook {

const DesktopSystem CURRENT_DESKTOP = DesktopSystem::Windows;

bool platform_launch(const DesktopCommand& command) {
  switch (command.kind) {
    case DesktopCommand::Kind::ShellOpen: {
      // Returns at once; a missing file or an unassociated type is the shell's to report.
      const std::wstring target =
          QDir::toNativeSeparators(command.arguments.value(0)).toStdWString();
      ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      return true;
    }
    case DesktopCommand::Kind::RunProgram:
      // No shell: QProcess quotes each argument for the program's own command-line parsing.
      return QProcess::execute(command.program, command.arguments) != -2;
    case DesktopCommand::Kind::OpenUrl:
      return QDesktopServices::openUrl(QUrl(command.arguments.value(0)));
    case DesktopCommand::Kind::OpenWithHandler:
    case DesktopCommand::Kind::ShowItems:
      break;
  }
  return false;
}

}  // namespace tracknook
