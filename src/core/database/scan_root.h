// Which stored paths lie under a scan root: the one rule that synchronisation and the folders
// dialog both use to find a root's rows, and the removal of a root.
#pragma once

#include <QStringView>
#include <string>
#include <vector>

#include "core/database/connection.h"
#include "core/database/sync_file_system.h"

namespace tracknook {

// True when path equals root, or begins with root followed by a separator, or root ends with a
// separator and path begins with root. Literal and case-sensitive: no character of root has a
// pattern meaning, and /m/ab is not under /m/a. separators defaults to this platform's.
bool is_under_scan_root(QStringView path, QStringView root,
                        QStringView separators = path_separators());

// The `path` of every `projects` row under root, exactly as stored (UTF-8), for deleting them
// by primary key. Reads one range of the primary key, with no pattern built from root.
std::vector<std::string> project_paths_under_root(Connection& conn, const QString& root);
// The distinct `project_path` values of `analysis_history` under root, exactly as stored.
std::vector<std::string> history_paths_under_root(Connection& conn, const QString& root);

// Forgets a scan root: its `scan_paths` row and the rows of the projects under it go, their
// values kept as departed so that the projects get them back if the root is added again. Their
// history stays.
void remove_scan_root(Connection& conn, const QString& root);

}  // namespace tracknook
