#include "core/file_location.h"

#include <QDir>
#include <QFileInfo>

#include "core/version.h"

namespace tracknook {

QString resolved_location(const QString& path) {
  QString head = QDir::cleanPath(QDir::current().absoluteFilePath(path));
  QString missing;
  // Walk up to the deepest part that exists; only that part can be resolved.
  while (!QFileInfo::exists(head)) {
    const QFileInfo info(head);
    const QString parent = info.path();
    if (parent == head) break;
    missing = missing.isEmpty() ? info.fileName() : info.fileName() + u'/' + missing;
    head = parent;
  }
  const QString canonical = QFileInfo(head).canonicalFilePath();
  const QString base = canonical.isEmpty() ? head : canonical;
  return missing.isEmpty() ? base : QDir::cleanPath(base + u'/' + missing);
}

bool same_location(const QString& a, const QString& b) {
  // The default file systems of Windows and macOS ignore letter case.
  const Qt::CaseSensitivity cs = IS_WINDOWS || IS_MACOS ? Qt::CaseInsensitive : Qt::CaseSensitive;
  return resolved_location(a).compare(resolved_location(b), cs) == 0;
}

}  // namespace tracknook
