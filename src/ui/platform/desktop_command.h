// What opening and revealing mean on each desktop, written as plain records, and the one place
// where such a record is carried out. Building the records is ordinary code on every system, so
// the Windows and macOS command lines are checked wherever the tests run; only carrying them out
// lives in the per-system files.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tracknook {

enum class DesktopSystem { Windows, MacOS, Linux };

// The system this build runs on (defined by the per-system file).
extern const DesktopSystem CURRENT_DESKTOP;

struct DesktopCommand {
  enum class Kind {
    ShellOpen,        // Windows shell "open" verb on arguments[0], as a double-click would
    RunProgram,       // program run with arguments, each one argument, no shell, waited for
    OpenWithHandler,  // the desktop's handler for the local file or folder arguments[0], detached
    ShowItems,        // the freedesktop file manager selecting arguments (file:// addresses)
    OpenUrl,          // the default browser on the address arguments[0]
  };
  Kind kind;
  QString program;
  QStringList arguments;

  bool operator==(const DesktopCommand&) const = default;
};

DesktopCommand open_command(DesktopSystem system, const QString& path);
// is_folder only matters on Windows, where a folder is opened rather than selected.
DesktopCommand reveal_command(DesktopSystem system, const QString& path, bool is_folder);
DesktopCommand url_command(const QString& url);
// The English text of the reveal entry in the right-click menu.
QString reveal_label_for(DesktopSystem system);

// A path in Windows' own form: forward slashes become backslashes, repeated separators collapse,
// "." segments go and ".." removes the segment before it; a drive or \\server\share prefix stays.
QString windows_lexical_path(const QString& path);
// The folder that holds path (its parent), for opening when a file manager cannot select it.
QString containing_folder(const QString& path);

// Carries out a command; returns false when nothing could be started for it.
using DesktopLauncher = std::function<bool(const DesktopCommand& command)>;
bool launch(const DesktopCommand& command);
// Replaces what launch() does (tests record commands instead of starting programs); an empty
// launcher restores the system's own. Returns the launcher that was in place.
DesktopLauncher set_desktop_launcher(DesktopLauncher launcher);
// The system's own way of carrying out a command (defined by the per-system file).
bool platform_launch(const DesktopCommand& command);

}  // namespace tracknook
