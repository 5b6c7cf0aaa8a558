// Checks what the user types as a project's BPM or key, and turns it into the catalogue's
// notation: tempi as plain decimals ("128", "127.5"), keys as the analyser writes them ("Gb Min").
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace tracknook {

// The tempo range a typed BPM must lie in: slower than 20 a beat lasts over three seconds, and
// faster than 400 even the fastest styles are felt at half that; outside is a typing slip.
inline constexpr double MIN_TYPED_BPM = 20.0;
inline constexpr double MAX_TYPED_BPM = 400.0;

struct ValueInput {
  std::optional<QString> value;  // the text to store; none when the input is refused
  QString error;                 // the English message (a translation key) when refused
  QVariantMap error_values;      // its placeholders
};

// Empty input (or "-") clears the tempo to "-". Accepts "128", "127.5", "127,5" and "128 BPM".
ValueInput parse_bpm_input(const QString& typed);

// Empty input (or "-") clears the key to "-". Accepts the 24 keys in the usual spellings:
// "F#m", "f# minor", "Gb Min", "F♯ minor", "Bb", "B flat major", "Cmaj", "A min".
ValueInput parse_key_input(const QString& typed);

// The 24 keys as the analyser writes them, majors then minors from C.
QStringList key_names();

}  // namespace tracknook
