// Bringing the catalogue's projects under one scan root in line with the disk. Runs on the
// caller's thread over the caller's connection; never commits or rolls back.
#pragma once

#include <QString>
#include <functional>

#include "core/database/connection.h"

namespace tracknook {

// Returns true when the work must stop; an empty test never stops.
using StopTest = std::function<bool()>;

// Walks scan_root, upserts every project seen, and when the walk ends without a stop deletes the
// rows (and their history) of projects under the root that were not seen, keeping their values as
// departed, then sets last_scan.
// A missing or unlistable root is left alone; rows under a folder that cannot be listed are kept.
void sync_scan_root(Connection& conn, const QString& scan_root, const StopTest& interrupted = {});

// The upsert of one sighting: file facts of a known path are updated and nothing else; a new
// path takes over the user's values of its own departed entry, or else of the same file moved: a
// vanished row or departed entry of the same name and DAW with the same modification time and
// size (size -1: not known). A project that merely shares a name takes over nothing.
void update_or_insert_project(Connection& conn, const QString& path, const QString& item,
                              const QString& daw_type, const QString& parent_name,
                              const QString& year, double mtime, long long size = -1);

}  // namespace tracknook
