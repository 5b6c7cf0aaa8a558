#include "ui/platform/platform_tools.h"

#include <QFileInfo>
#include <QUrl>

#include "ui/platform/desktop_command.h"

namespace tracknook {

bool open_it(const QString& path) {
  return launch(open_command(CURRENT_DESKTOP, path));
}

bool reveal_in_finder(const QString& path) {
  const bool is_folder = CURRENT_DESKTOP == DesktopSystem::Windows && QFileInfo(path).isDir();
  return launch(reveal_command(CURRENT_DESKTOP, path, is_folder));
}

QString reveal_label() {
  return reveal_label_for(CURRENT_DESKTOP);
}

bool open_url(const QString& url) {
  // The addresses come from the program and from the update service: only web pages are opened,
  // never a local file or another program's scheme.
  const QUrl address(url, QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || address.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
    return false;
  return launch(url_command(url));
}

}  // namespace tracknook
