#pragma once

#include <QByteArray>
#include <QString>

namespace tracknook {

// The SVG text of a shipped icon ("assets/icons/<file_name>"); empty, with a warning, when the
// file cannot be read, so a missing icon leaves an empty button rather than a broken window.
QByteArray read_icon_svg(const QString& file_name);

}  // namespace tracknook
