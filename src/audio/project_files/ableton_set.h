// The tempo an Ableton Live set states: the manual value of the master (in newer versions main)
// track's tempo. Sets are gzip-compressed XML, or plain XML when kept so for version control.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <optional>

namespace tracknook {

// No real set comes near this much XML; more is taken for a compression bomb.
inline constexpr std::int64_t MAX_ABLETON_XML_BYTES = std::int64_t{256} << 20;

// Streams the set from `device` (gzip or plain XML) and stops at the master track's tempo.
// None when the set states no tempo; throws ProjectFileError for a bad set or once more than
// `max_xml_bytes` of XML have been read.
std::optional<double> ableton_tempo(QIODevice& device,
                                    std::int64_t max_xml_bytes = MAX_ABLETON_XML_BYTES);
std::optional<double> ableton_tempo_from_bytes(QByteArrayView bytes);
std::optional<double> read_ableton_tempo(const QString& path);

}  // namespace tracknook
