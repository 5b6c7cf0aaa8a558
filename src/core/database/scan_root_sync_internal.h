// Pieces of scan-root synchronisation that tests reach directly.
#pragma once

#include <QString>
#include <optional>

#include "core/database/connection.h"
#include "core/database/scan_root_sync.h"
#include "core/database/sync_file_system.h"

namespace tracknook {

// The seven values of the user that a moved project takes over, in column order.
struct ProjectMetadata {
  QString tag;
  QString bpm;
  QString key_sig;
  long long favorite = 0;
  QString project_type;
  QString notes;
  QString analyzed_audio;
};

// The real file system.
const SyncFileSystem& system_file_system();

// sync_scan_root with the file-system calls supplied by the caller.
void sync_scan_root(Connection& conn, const QString& scan_root, const StopTest& interrupted,
                    const SyncFileSystem& file_system);

// The values of the newest row named item of DAW daw_type, anywhere in the catalogue, whose path
// no longer exists; none when every such row still exists or there is none.
std::optional<ProjectMetadata> _find_previous_metadata(
    Connection& conn, const QString& item, const QString& daw_type,
    const SyncFileSystem& file_system = system_file_system());

}  // namespace tracknook
