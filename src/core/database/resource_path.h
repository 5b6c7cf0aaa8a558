#pragma once

#include <QString>

namespace tracknook {

// Absolute path of a resource ("icon.png", "assets/icons/..."). An installed build looks in its
// resource folder (see `packaged_resource_dir`); a development build looks in the working
// directory and, when the file is not there, in the source tree it was built from. Never checks
// more than that: callers decide what a missing file means.
QString resource_path(const QString& relative_path);

// Resource folder of an installed build whose executable lives in `executable_dir`: the folder
// itself on Windows, the bundle's Contents/Resources on macOS, and <prefix>/share/tracknook for
// the <prefix>/bin/tracknook layout of other systems.
QString packaged_resource_dir(const QString& executable_dir);

// Development lookup: `working_dir` when it holds the file, else `source_dir` when that does,
// else the working-directory path.
QString development_resource_path(const QString& relative_path, const QString& working_dir,
                                  const QString& source_dir);

// Whether the resource at `path` exists; a missing one is reported once per path as one line on
// standard error.
bool resource_available(const QString& path);

}  // namespace tracknook
