// Choosing the exported audio file that stands for a project, or none when in doubt.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tracknook {

// Full path of the audio file chosen for the project (a file, or a package folder for Logic), or
// none. daw_type is the project's DAW key as stored in the catalogue, possibly empty.
std::optional<QString> find_best_audio(const QString& project_path, const QString& daw_type = {});

}  // namespace tracknook
