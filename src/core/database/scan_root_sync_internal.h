// Pieces of scan-root synchronisation that tests reach directly.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/database/connection.h"
#include "core/database/departed_projects.h"
#include "core/database/scan_root_sync.h"
#include "core/database/sync_file_system.h"

namespace tracknook {

// What the roots of one run share: the stored paths of rows whose values a new row took over
// during the run. Such a row is not kept as departed when its root's walk deletes it, since its
// values live on in the new row.
struct SyncRunState {
  std::unordered_set<std::string> taken_over;
};

// The real file system.
const SyncFileSystem& system_file_system();

// sync_scan_root with the file-system calls supplied by the caller, as one root of a run.
void sync_scan_root(Connection& conn, const QString& scan_root, const StopTest& interrupted,
                    const SyncFileSystem& file_system, SyncRunState& run);
void sync_scan_root(Connection& conn, const QString& scan_root, const StopTest& interrupted,
                    const SyncFileSystem& file_system);

// The values of the newest row named item of DAW daw_type, anywhere in the catalogue, recorded
// with the file facts seen now and whose path no longer exists; none when there is none.
std::optional<ProjectMetadata> _find_previous_metadata(
    Connection& conn, const QString& item, const QString& daw_type, const FileFacts& facts,
    const SyncFileSystem& file_system = system_file_system());

}  // namespace tracknook
