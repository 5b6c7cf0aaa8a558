// Telling whether two spellings of a path name the same place on disk.
#pragma once

#include <QString>

namespace tracknook {

// The absolute form of path with its existing part resolved (symbolic links, "." and "..",
// repeated or trailing separators); the part that does not exist yet is kept as written.
QString resolved_location(const QString& path);

// True when a and b name the same place, even when written differently or through a link.
bool same_location(const QString& a, const QString& b);

}  // namespace tracknook
