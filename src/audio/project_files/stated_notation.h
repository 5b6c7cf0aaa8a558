// The catalogue's notation for a tempo and key that a project file states.
#pragma once

#include <QString>
#include <optional>

#include "audio/project_files/project_file_error.h"

namespace tracknook {

// Tempo and key in the catalogue's notation ("128", "127.5"; "Eb Maj"); none when not stated.
struct StatedValues {
  std::optional<QString> bpm;
  std::optional<QString> key;
  bool empty() const { return !bpm && !key; }
  bool operator==(const StatedValues&) const = default;
};

// Tempi outside this range are no tempo any DAW can play: the file is taken as malformed.
inline constexpr double MIN_STATED_BPM = 5.0;
inline constexpr double MAX_STATED_BPM = 999.0;

// The BPM text of a stated tempo: a whole number when it is one after rounding to a tenth,
// otherwise one decimal. Throws ProjectFileError outside [MIN_STATED_BPM, MAX_STATED_BPM].
QString stated_bpm_text(double bpm);

// The catalogue's key text for a note name ("C", "F#", "Bb", "c♯") and a mode ("major",
// "minor", any case); none when either is not understood.
std::optional<QString> catalogue_key(const QString& note, const QString& mode);

}  // namespace tracknook
