// A waveform in brief: the lowest and highest sample of each of a few hundred equal stretches of
// a file, enough to draw it at any width a window has, and the file's playing time.
#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace tracknook {

// How many stretches a file's waveform is cut into.
inline constexpr int WAVEFORM_PEAK_COUNT = 1000;

struct WaveformPeaks {
  std::vector<float> low;   // per stretch, in [-1, 1]
  std::vector<float> high;  // per stretch, in [-1, 1], never below low
  double duration_seconds = 0;
  bool operator==(const WaveformPeaks&) const = default;
};

// The pairs as 16-bit little-endian integers, low then high for each stretch: the stored form.
QByteArray encode_peak_pairs(const WaveformPeaks& peaks);
// The pairs of encode_peak_pairs (duration left 0); none when the bytes are not whole pairs.
std::optional<WaveformPeaks> decode_peak_pairs(QByteArrayView bytes);

}  // namespace tracknook
