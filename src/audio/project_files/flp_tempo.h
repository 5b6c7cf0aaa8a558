// The tempo an FL Studio project states (its events: flp_events.h).
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <optional>

namespace tracknook {

// The tempo of current versions (BPM x 1000), else the whole BPM of older ones plus their
// thousandths; none when the project states neither. Throws ProjectFileError for a bad file,
// including any length that runs past the end of its chunk or of the file.
std::optional<double> flp_tempo(QIODevice& device);
std::optional<double> flp_tempo_from_bytes(QByteArrayView bytes);
std::optional<double> read_flp_tempo(const QString& path);

}  // namespace tracknook
