// Choosing the exported audio file that stands for a project, or none when in doubt.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tracknook {

// A file counts as audio when its lower-cased name ends with one of these.
inline const QStringList AUDIO_EXTENSIONS = {
    QStringLiteral(".wav"),  QStringLiteral(".mp3"), QStringLiteral(".flac"),
    QStringLiteral(".aiff"), QStringLiteral(".aif"), QStringLiteral(".m4a"),
};

// Words of one export-marker group, tried in order; a smaller priority is better.
struct ExportMarkerGroup {
  QStringList words;
  int priority;
};

inline const std::vector<ExportMarkerGroup> EXPORT_MARKER_GROUPS = {
    {{QStringLiteral("mastering"), QStringLiteral("mastered"), QStringLiteral("master")}, 0},
    {{QStringLiteral("mixing"), QStringLiteral("mixed"), QStringLiteral("mix")}, 1},
    {{QStringLiteral("mmo")}, 2},
    {{QStringLiteral("mmm")}, 3},
    {{QStringLiteral("demo")}, 5},
};

// Marker score of a file named after the project that carries no export marker: after "mmm",
// before "demo".
inline constexpr int NO_MARKER_SCORE = 4;

// Raised when a file that a listing has just named can no longer be read (it was deleted or
// replaced meanwhile): the project has no answer this time, and the caller may go on.
class AudioFileVanished : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Full path of the audio file chosen for the project (a file, or a package folder for Logic), or
// none. daw_type is the project's DAW key as stored in the catalogue, possibly empty. Lists the
// folders afresh on every call; throws AudioFileVanished only when a file vanishes between
// listing and reading its modification time.
std::optional<QString> find_best_audio(const QString& project_path, const QString& daw_type = {});

}  // namespace tracknook
