#include "audio/waveform.h"

#include <algorithm>
#include <cmath>

#include "audio/pcm_stream.h"

namespace tracknook {
namespace {

// Low enough to decode fast, high enough that the peaks of ordinary music survive resampling.
constexpr int PEAK_RATE = 22050;
// Fine blocks per final stretch: folding whole blocks keeps the stretches within a quarter of
// each other in size.
constexpr int BLOCKS_PER_STRETCH = 4;

}  // namespace

WaveformPeaks _fold_peaks(const std::vector<float>& low, const std::vector<float>& high,
                          int count) {
  WaveformPeaks peaks;
  const std::size_t blocks = std::min(low.size(), high.size());
  const std::size_t stretches = std::min<std::size_t>(blocks, std::max(count, 1));
  for (std::size_t i = 0; i < stretches; ++i) {
    const std::size_t first = i * blocks / stretches;
    const std::size_t end = (i + 1) * blocks / stretches;
    peaks.low.push_back(*std::min_element(low.begin() + first, low.begin() + end));
    peaks.high.push_back(*std::max_element(high.begin() + first, high.begin() + end));
  }
  return peaks;
}

WaveformPeaks compute_peaks(const QString& file_path, int count) {
  constexpr int CHANNELS = 2;
  PcmDecoder decoder(file_path, 0.0, PEAK_RATE, CHANNELS);
  const double stated = decoder.duration_seconds();
  // Block size from the stated length; a file without one gets 10 ms blocks.
  const double expected_frames = stated > 0 ? stated * PEAK_RATE : 0;
  const auto block = static_cast<std::size_t>(
      std::max(1.0, expected_frames > 0 ? expected_frames / (count * BLOCKS_PER_STRETCH)
                                        : PEAK_RATE / 100.0));
  std::vector<float> low, high;
  std::size_t filled = 0;  // frames in the current block
  std::size_t frames = 0;
  for (;;) {
    const std::vector<float> samples = decoder.read(16384);
    if (samples.empty()) break;
    for (std::size_t at = 0; at < samples.size(); at += CHANNELS) {
      if (filled == 0) {
        low.push_back(1.0f);
        high.push_back(-1.0f);
      }
      for (int c = 0; c < CHANNELS; ++c) {
        low.back() = std::min(low.back(), samples[at + c]);
        high.back() = std::max(high.back(), samples[at + c]);
      }
      if (++filled == block) filled = 0;
    }
    frames += samples.size() / CHANNELS;
  }
  WaveformPeaks peaks = _fold_peaks(low, high, count);
  peaks.duration_seconds = static_cast<double>(frames) / PEAK_RATE;
  return peaks;
}

}  // namespace tracknook
