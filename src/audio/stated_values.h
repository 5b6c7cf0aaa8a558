// The tempo and key that a project file itself states, read in the analysis process.
#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

namespace tracknook {

// Tempo and key in the catalogue's notation ("128", "127.5"; "Eb Maj"); none when not stated.
struct StatedValues {
  std::optional<QString> bpm;
  std::optional<QString> key;
  bool empty() const { return !bpm && !key; }
  bool operator==(const StatedValues&) const = default;
};

// A project file that is truncated, oversized, malformed or states an impossible value.
class ProjectFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

// True for the project formats whose files state a tempo or key that can be read.
bool has_stated_values_reader(const QString& project_path);

// Reads the values a project states, choosing the reader by the project's extension. A project
// that no longer exists, or of a format without a reader, states nothing. Throws
// ProjectFileError for a bad file.
StatedValues read_stated_values(const QString& project_path);

// As read_stated_values, but never throws: a bad file states nothing and writes one
// "[!] Project File Error: ..." line on standard output.
StatedValues read_stated_values_reporting(const QString& project_path);

}  // namespace tracknook
