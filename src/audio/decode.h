// Reading audio files through FFmpeg: duration, and a mono window resampled to a fixed rate.
#pragma once

#include <QString>
#include <vector>

namespace tracknook {

// Playing time of the file in seconds. Throws std::runtime_error when the file cannot be opened
// as audio.
double audio_duration(const QString& file_path);

// The samples from offset_seconds onward, at most length_seconds of them (fewer when the file
// ends sooner), every channel averaged into one and resampled to rate. The start is sample
// accurate: decoding seeks near the offset and drops what lies before it by timestamps, so a long
// file costs no more than a short one. Encoder delay and padding are trimmed where the container
// states them. Throws std::runtime_error on any failure.
std::vector<float> decode_audio(const QString& file_path, double offset_seconds,
                                double length_seconds, int rate);

}  // namespace tracknook
