/*
 * Converts waveform peaks to and from their stored bytes, four per stretch. Each sample is a
 * signed 16-bit integer, scaled by 32767 and written low byte first. Encoding clamps each sample
 * and pairs the two vectors only as far as the shorter one reaches. Decoding puts the smaller
 * value of each pair into low.
 */
#include "core/waveform_peaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tracknook {
namespace {

void append_sample(QByteArray& out, float value) {
  // 0.5 gives lround(16383.5) = 16384, and -1 gives -32767, so -32768 is never written. On
  // decoding, 16384 reads back as about 0.50002.
  const auto scaled =
      static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
  const auto bits = static_cast<std::uint16_t>(scaled);
  out.append(static_cast<char>(bits & 0xFF));
  out.append(static_cast<char>(bits >> 8));
}

float sample_at(QByteArrayView bytes, qsizetype at) {
  const auto bits = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
  return static_cast<std::int16_t>(bits) / 32767.0f;
}

}  // namespace

QByteArray encode_peak_pairs(const WaveformPeaks& peaks) {
  QByteArray out;
  // Entries beyond the shorter vector's length are dropped.
  const std::size_t count = std::min(peaks.low.size(), peaks.high.size());
  out.reserve(static_cast<qsizetype>(count * 4));
  for (std::size_t i = 0; i < count; ++i) {
    append_sample(out, peaks.low[i]);
    append_sample(out, peaks.high[i]);
  }
  return out;
}

std::optional<WaveformPeaks> decode_peak_pairs(QByteArrayView bytes) {
  // Empty input is a whole number of pairs and yields empty peaks, not none.
  if (bytes.size() % 4 != 0) return std::nullopt;
  WaveformPeaks peaks;
  const qsizetype count = bytes.size() / 4;
  peaks.low.reserve(count);
  peaks.high.reserve(count);
  for (qsizetype i = 0; i < count; ++i) {
    const float low = sample_at(bytes, i * 4);
    const float high = sample_at(bytes, i * 4 + 2);
    peaks.low.push_back(std::min(low, high));
    peaks.high.push_back(std::max(low, high));
  }
  return peaks;
}

}  // namespace tracknook
