// Where a project's sample is on this machine: at the path the project stored, or, when the
// project was moved or copied, at the same place relative to the project's folder (as the DAWs
// themselves look for the files of a moved project). Checks the disk: call it off the GUI thread.
#pragma once

#include <QString>
#include <functional>

namespace tracknook {

// Where a stored sample path points on this system, without looking at the disk: relative paths
// from the project's folder (the package for Logic); empty for paths with a DAW's placeholder
// ("%FLStudioUserData%\...") and, on other systems, for Windows drive and share paths.
QString resolve_sample_path(const QString& project_path, const QString& stored_path);

bool sample_file_exists(const QString& path);

enum class SampleState { found, missing, unknown };

struct SampleLocation {
  QString path;  // the file found; when missing, where the project says it is (may be empty)
  SampleState state = SampleState::missing;
  bool operator==(const SampleLocation&) const = default;
};

// The stored path when that file exists; otherwise the stored path's tail below the project's
// old folder, then its last few parts, under the project's folder now. A path in a DAW's own
// placeholder ("%FLStudioFactoryData%\...") names a folder only that DAW knows: unknown.
SampleLocation locate_sample(
    const QString& project_path, const QString& stored_path,
    const std::function<bool(const QString&)>& is_file = sample_file_exists);

}  // namespace tracknook
