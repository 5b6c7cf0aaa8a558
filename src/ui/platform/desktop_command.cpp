/*
 * Builds, for a given target system, a DesktopCommand record that opens a path, reveals it in a
 * file manager or opens an address, and carries records out through launch. The builders only
 * produce values, so a command for any system can be built on any system. launch passes the record
 * to the launcher installed with set_desktop_launcher when one is set, and to platform_launch
 * otherwise. windows_lexical_path rewrites a path to backslash form purely as text, reading no
 * file system, for explorer's select argument.
 */
#include "ui/platform/desktop_command.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <utility>

namespace tracknook {

namespace {

// A function-local static holds the replaceable launcher. It starts empty, which makes launch use
// platform_launch.
DesktopLauncher& replaced_launcher() {
  static DesktopLauncher launcher;
  return launcher;
}

DesktopCommand run_program(const QString& program, const QStringList& arguments) {
  return {DesktopCommand::Kind::RunProgram, program, arguments};
}

}  // namespace

DesktopCommand open_command(DesktopSystem system, const QString& path) {
  switch (system) {
    case DesktopSystem::Windows:
      // Windows opens through the shell's open verb, so no program is named and the path is the
      // only argument.
      return {DesktopCommand::Kind::ShellOpen, {}, {path}};
    case DesktopSystem::MacOS:
      return run_program(QStringLiteral("open"), {path});
    case DesktopSystem::Linux:
      break;
  }
  // On Linux a program called "open" may be another tool entirely (openvt runs its argument on
  // a console), so the desktop's own handler opens the file instead.
  return {DesktopCommand::Kind::OpenWithHandler, {}, {path}};
}

DesktopCommand reveal_command(DesktopSystem system, const QString& path, bool is_folder) {
  switch (system) {
    case DesktopSystem::Windows:
      // A folder is opened itself rather than selected in its parent.
      if (is_folder) return {DesktopCommand::Kind::ShellOpen, {}, {path}};
      // explorer reads "/select," and the path as one argument; it wants backslashes.
      return run_program(QStringLiteral("explorer"),
                         {QStringLiteral("/select,") + windows_lexical_path(path)});
    case DesktopSystem::MacOS:
      return run_program(QStringLiteral("open"), {QStringLiteral("-R"), path});
    case DesktopSystem::Linux:
      break;
  }
  const QString absolute = QFileInfo(path).absoluteFilePath();
  return {DesktopCommand::Kind::ShowItems,
          {},
          {QString::fromUtf8(QUrl::fromLocalFile(absolute).toEncoded())}};
}

DesktopCommand url_command(const QString& url) {
  return {DesktopCommand::Kind::OpenUrl, {}, {url}};
}

QString reveal_label_for(DesktopSystem system) {
  switch (system) {
    case DesktopSystem::Windows:
      return QStringLiteral("Reveal in Explorer");
    case DesktopSystem::MacOS:
      return QStringLiteral("Reveal in Finder");
    case DesktopSystem::Linux:
      break;
  }
  return QStringLiteral("Show in File Manager");
}

QString windows_lexical_path(const QString& path) {
  QString text = path;
  text.replace(u'/', u'\\');

  QString prefix;
  qsizetype rest = 0;
  if (text.startsWith(QStringLiteral("\\\\"))) {
    // \\server\share stays whole; only what follows it is normalised.
    const qsizetype server_end = text.indexOf(u'\\', 2);
    if (server_end > 2) {
      qsizetype share_end = text.indexOf(u'\\', server_end + 1);
      if (share_end < 0) share_end = text.size();
      if (share_end > server_end + 1) {
        prefix = text.left(share_end);
        rest = share_end;
      }
    }
  } else if (text.size() >= 2 && text[1] == u':' && text[0].isLetter()) {
    prefix = text.left(2);
    rest = 2;
  }
  // A path is rooted when a separator directly follows the prefix, or opens the text when there is
  // no prefix. So "C:\a" is rooted and "C:a" is not.
  const bool rooted = rest < text.size() && text[rest] == u'\\';

  QStringList segments;
  for (const QString& segment : text.mid(rest).split(u'\\', Qt::SkipEmptyParts)) {
    if (segment == u".") continue;
    if (segment == u"..") {
      // A ".." removes the preceding ordinary segment. At the root of a rooted path it is dropped,
      // so "C:\..\a" gives "C:\a", while "..\..\a" keeps both.
      if (!segments.isEmpty() && segments.last() != u"..")
        segments.removeLast();
      else if (!rooted)
        segments << segment;  // a relative path keeps what climbs above its start
      continue;
    }
    segments << segment;
  }
  const QString result =
      prefix + (rooted ? QStringLiteral("\\") : QString()) + segments.join(u'\\');
  // An empty result, as from "a\..", becomes ".".
  return result.isEmpty() ? QStringLiteral(".") : result;
}

QString containing_folder(const QString& path) {
  // cleanPath removes a trailing separator first, so "/p/q/" gives "/p" rather than "/p/q".
  return QFileInfo(QDir::cleanPath(path)).path();
}

bool launch(const DesktopCommand& command) {
  const DesktopLauncher& launcher = replaced_launcher();
  // An empty std::function tests false, so with no launcher set the system's own is used.
  return launcher ? launcher(command) : platform_launch(command);
}

DesktopLauncher set_desktop_launcher(DesktopLauncher launcher) {
  // The previous launcher is returned so that a caller can put it back.
  return std::exchange(replaced_launcher(), std::move(launcher));
}

}  // namespace tracknook
