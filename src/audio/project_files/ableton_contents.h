// What an Ableton Live set holds: the Live version, the plugins of its devices (VST, VST3 and
// Audio Units; Live's own devices are no plugins), the samples its clips and instruments refer to,
// the time signature and tempo of its main track, whether that tempo is automated, and the length
// of its arrangement. The set is streamed, gzip or plain XML, never held whole.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include "audio/project_files/ableton_set.h"
#include "audio/project_files/project_contents.h"

namespace tracknook {

// Throws ProjectFileError for a bad set or once more than `max_xml_bytes` of XML have been read.
ProjectContents ableton_contents(QIODevice& device,
                                 std::int64_t max_xml_bytes = MAX_ABLETON_XML_BYTES);
ProjectContents ableton_contents_from_bytes(QByteArrayView bytes);
ProjectContents read_ableton_contents(const QString& path);

// Live's time-signature number: numerator - 1 + 99 * log2(denominator); none when it is no
// signature (a denominator that is no power of two up to 64, a numerator outside 1-99).
std::optional<TimeSignature> ableton_time_signature(int value);

}  // namespace tracknook
