#include "audio/tempo.h"

#include "audio/fft.h"

#include <algorithm>
#include <cmath>

namespace tracknook {
namespace {

constexpr double PRIOR_CENTRE_BPM = 120.0;
// Standard deviation of the log-normal prior: broad, so that it decides between tempo octaves
// whose peaks are about equally strong and leaves clearly stronger peaks alone.
constexpr double PRIOR_OCTAVES = 1.25;
constexpr double MAX_TEMPO_BPM = 320.0;
constexpr double MIN_TEMPO_BPM = 30.0;
// Windows of the tempogram are taken every few frames: neighbouring windows overlap almost
// wholly, so a denser grid changes the average very little and costs proportionally more.
constexpr int TEMPOGRAM_STEP = 4;

int fft_size_for(int length) {
  int size = 1;
  while (size < length)
    size *= 2;
  return size;
}

// The mean over time of the normalised windowed autocorrelation, for lags 0 .. max_lag.
std::vector<double> mean_autocorrelation(const std::vector<float>& envelope, int window,
                                         int max_lag) {
  const int n = static_cast<int>(envelope.size());
  const int half = window / 2;
  // Centred windows: the envelope is extended by half a window at each end with linear ramps
  // down to zero, so edge windows do not start with a step.
  std::vector<float> padded(static_cast<std::size_t>(n) + 2 * half, 0.0f);
  std::copy(envelope.begin(), envelope.end(), padded.begin() + half);
  for (int i = 0; i < half; ++i) {
    const float ramp = static_cast<float>(i) / half;
    padded[i] = envelope.front() * ramp;
    padded[padded.size() - 1 - i] = envelope.back() * ramp;
  }
  std::vector<float> hann(window);
  hann_window(hann.data(), window);

  RealFft fft(fft_size_for(window + max_lag + 1));
  std::vector<double> sum(max_lag + 1, 0.0);
  int used = 0;
  for (int t = 0; t < n; t += TEMPOGRAM_STEP) {
    float* in = fft.input();
    for (int i = 0; i < window; ++i)
      in[i] = padded[t + i] * hann[i];
    std::fill(in + window, in + fft.size(), 0.0f);
    fft.forward();
    std::complex<float>* spectrum = fft.output();
    for (int k = 0; k < fft.bins(); ++k)
      spectrum[k] = std::norm(spectrum[k]);
    fft.inverse();
    const float* acf = fft.input();
    const float peak = acf[0];
    if (!(peak > 0.0f)) continue;
    for (int lag = 0; lag <= max_lag; ++lag)
      sum[lag] += acf[lag] / peak;
    ++used;
  }
  if (used > 0)
    for (double& v : sum)
      v /= used;
  return sum;
}

}  // namespace

double estimate_tempo(const std::vector<float>& envelope, int rate, int hop,
                      double window_seconds) {
  if (envelope.empty()) return 0.0;
  const double frame_rate = static_cast<double>(rate) / hop;
  const int window = std::max(2, static_cast<int>(window_seconds * frame_rate));
  const int max_lag = std::min(window - 1, static_cast<int>(60.0 * frame_rate / MIN_TEMPO_BPM));
  const std::vector<double> acf = mean_autocorrelation(envelope, window, max_lag);

  auto bpm_of_lag = [&](double lag) { return 60.0 * frame_rate / lag; };
  // Candidates are the local maxima of the autocorrelation, each placed between whole lags by a
  // parabola through it and its neighbours; the prior only chooses among them, so that it never
  // drags a broad peak off its top towards the prior's centre.
  double best_lag = 0.0;
  double best_score = -INFINITY;
  for (int lag = 2; lag < max_lag; ++lag) {
    const double left = acf[lag - 1], centre = acf[lag], right = acf[lag + 1];
    if (!(centre > 0.0 && centre > left && centre >= right)) continue;
    const double curvature = left - 2.0 * centre + right;
    const double shift =
        curvature < 0.0 ? std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5) : 0.0;
    const double height = centre - 0.25 * (left - right) * shift;
    const double bpm = bpm_of_lag(lag + shift);
    if (bpm >= MAX_TEMPO_BPM) continue;
    const double octaves = std::log2(bpm / PRIOR_CENTRE_BPM) / PRIOR_OCTAVES;
    const double score = std::log(height) - 0.5 * octaves * octaves;
    if (score > best_score) {
      best_score = score;
      best_lag = lag + shift;
    }
  }
  return best_lag > 0.0 ? bpm_of_lag(best_lag) : 0.0;
}

int median_bpm(double first, double second) {
  return static_cast<int>(std::floor((first + second) / 2.0 + 0.5));
}

}  // namespace tracknook
