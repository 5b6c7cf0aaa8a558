#pragma once

#include <QString>

namespace tracknook {

// Absolute path of a resource ("icon.png", "assets/icons/..."): beside the installed program, or,
// when running from a development tree, relative to the current working directory. Never checks
// that the file exists.
QString resource_path(const QString& relative_path);

}  // namespace tracknook
