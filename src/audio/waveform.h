// The waveform of an audio file, computed in the analysis process.
#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "core/waveform_peaks.h"

namespace tracknook {

// Decodes the whole file and keeps the lowest and highest sample (over every channel) of
// `count` equal stretches; fewer stretches for a file shorter than `count` blocks of audio.
// Throws std::runtime_error when the file cannot be decoded.
WaveformPeaks compute_peaks(const QString& file_path, int count = WAVEFORM_PEAK_COUNT);

// Folds fine (low, high) blocks into at most `count` stretches of as equal a size as they allow.
WaveformPeaks _fold_peaks(const std::vector<float>& low, const std::vector<float>& high, int count);

}  // namespace tracknook
