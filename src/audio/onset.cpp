#include "audio/onset.h"

#include "audio/fft.h"

#include <algorithm>
#include <cmath>

namespace tracknook {
namespace {

// Slaney's mel scale: linear below 1 kHz, logarithmic above.
constexpr double MEL_LINEAR_STEP = 200.0 / 3.0;
constexpr double MEL_BREAK_HZ = 1000.0;
constexpr double MEL_BREAK = MEL_BREAK_HZ / MEL_LINEAR_STEP;
const double MEL_LOG_STEP = std::log(6.4) / 27.0;

double hz_to_mel(double hz) {
  return hz < MEL_BREAK_HZ ? hz / MEL_LINEAR_STEP
                           : MEL_BREAK + std::log(hz / MEL_BREAK_HZ) / MEL_LOG_STEP;
}

double mel_to_hz(double mel) {
  return mel < MEL_BREAK ? mel * MEL_LINEAR_STEP
                         : MEL_BREAK_HZ * std::exp(MEL_LOG_STEP * (mel - MEL_BREAK));
}

// The flux is taken on log(1 + COMPRESSION * power / loudest power): logarithmic for all but the
// quietest sounds, like loudness, yet milder than decibels, so an accented beat keeps more of its
// lead over softer notes between beats. Relative to the loudest value, it ignores the level.
constexpr float COMPRESSION = 1000.0f;

// log(1 + x) for the compression above. log1p's extra precision for tiny x lies far below any rise
// that counts, and log is several times faster: this runs for every band of every frame.
float compressed(float x) {
  return std::log(1.0f + x);
}

struct MelBand {
  int first_bin = 0;
  std::vector<float> weights;  // from first_bin upward
};

// Slaney-style triangular mel bands of equal area over an FFT of fft_size at rate.
std::vector<MelBand> mel_filter_bank(int rate, int fft_size, int bands) {
  const int bins = fft_size / 2 + 1;
  const double top = hz_to_mel(rate / 2.0);
  std::vector<double> edges(bands + 2);
  for (int i = 0; i < bands + 2; ++i)
    edges[i] = mel_to_hz(top * i / (bands + 1));
  std::vector<MelBand> bank(bands);
  for (int b = 0; b < bands; ++b) {
    const double low = edges[b], centre = edges[b + 1], high = edges[b + 2];
    const double norm = 2.0 / (high - low);  // equal area per band
    MelBand& band = bank[b];
    band.first_bin = -1;
    for (int k = 0; k < bins; ++k) {
      const double hz = static_cast<double>(k) * rate / fft_size;
      const double w =
          std::max(0.0, std::min((hz - low) / (centre - low), (high - hz) / (high - centre)));
      if (w <= 0.0) {
        if (band.first_bin >= 0) break;
        continue;
      }
      if (band.first_bin < 0) band.first_bin = k;
      band.weights.resize(k - band.first_bin + 1, 0.0f);
      band.weights.back() = static_cast<float>(w * norm);
    }
    if (band.first_bin < 0) band.first_bin = 0;
  }
  return bank;
}

// The mean over mel bands of each band's rise from the previous frame, in power compressed
// relative to loudest; 0 for the first frame and for falls. Frame by frame, so the bands of a
// frame lie side by side.
std::vector<float> mean_rises(const std::vector<float>& mel, float loudest) {
  const std::size_t frames = mel.size() / ONSET_MEL_BANDS;
  std::vector<float> out(frames, 0.0f);
  if (frames == 0) return out;
  const float scale = COMPRESSION / loudest;
  std::vector<float> previous(ONSET_MEL_BANDS), current(ONSET_MEL_BANDS);
  for (int i = 0; i < ONSET_MEL_BANDS; ++i)
    previous[i] = compressed(scale * mel[i]);
  for (std::size_t t = 1; t < frames; ++t) {
    const float* row = &mel[t * ONSET_MEL_BANDS];
    for (int i = 0; i < ONSET_MEL_BANDS; ++i)
      current[i] = compressed(scale * row[i]);
    float sum = 0.0f;
    for (int i = 0; i < ONSET_MEL_BANDS; ++i)
      sum += std::max(0.0f, current[i] - previous[i]);
    out[t] = sum / static_cast<float>(ONSET_MEL_BANDS);
    std::swap(previous, current);
  }
  return out;
}

}  // namespace

std::vector<float> onset_strength(const std::vector<float>& signal, int rate) {
  const int n = static_cast<int>(signal.size());
  if (n == 0) return {};
  const int frames = 1 + n / ONSET_HOP;
  const int half = ONSET_FFT_SIZE / 2;
  const std::vector<MelBand> bank = mel_filter_bank(rate, ONSET_FFT_SIZE, ONSET_MEL_BANDS);

  RealFft fft(ONSET_FFT_SIZE);
  std::vector<float> window(ONSET_FFT_SIZE);
  hann_window(window.data(), ONSET_FFT_SIZE);
  std::vector<float> power(fft.bins());
  std::vector<float> mel(static_cast<std::size_t>(frames) * ONSET_MEL_BANDS);

  float loudest = 0.0f;
  for (int t = 0; t < frames; ++t) {
    // Frames are centred: frame t covers samples t*hop - half ... t*hop + half, zeros outside.
    const int start = t * ONSET_HOP - half;
    float* in = fft.input();
    if (start >= 0 && start + ONSET_FFT_SIZE <= n) {
      const float* x = signal.data() + start;
      for (int i = 0; i < ONSET_FFT_SIZE; ++i)
        in[i] = x[i] * window[i];
    } else {
      for (int i = 0; i < ONSET_FFT_SIZE; ++i) {
        const int s = start + i;
        in[i] = (s >= 0 && s < n) ? signal[s] * window[i] : 0.0f;
      }
    }
    fft.forward();
    const std::complex<float>* spectrum = fft.output();
    for (int k = 0; k < fft.bins(); ++k)
      power[k] = std::norm(spectrum[k]);
    float* row = &mel[static_cast<std::size_t>(t) * ONSET_MEL_BANDS];
    for (int b = 0; b < ONSET_MEL_BANDS; ++b) {
      const MelBand& band = bank[b];
      float sum = 0.0f;
      for (std::size_t j = 0; j < band.weights.size(); ++j)
        sum += band.weights[j] * power[band.first_bin + j];
      row[b] = sum;
      loudest = std::max(loudest, sum);
    }
  }
  if (!(loudest > 0.0f)) return std::vector<float>(frames, 0.0f);
  // Compressed relative to the loudest band, so that a loud beat keeps its lead.
  return mean_rises(mel, loudest);
}

}  // namespace tracknook
