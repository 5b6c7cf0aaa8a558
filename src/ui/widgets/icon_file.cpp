/*
 * Reads a shipped SVG icon through the resource path and returns empty bytes when the file is
 * unavailable or cannot be opened.
 */
#include "ui/widgets/icon_file.h"

#include <QFile>

#include "core/database/resource_path.h"

namespace tracknook {

QByteArray read_icon_svg(const QString& file_name) {
  const QString path = resource_path(QStringLiteral("assets/icons/") + file_name);
  if (!resource_available(path)) return {};
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) return file.readAll();
  qWarning("Icon not readable: %s", qPrintable(path));
  return {};
}

}  // namespace tracknook
